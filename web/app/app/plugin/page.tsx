import { PluginView } from "@/components/layout/PluginView";

export default function Plugin() {
  return <PluginView />;
}
