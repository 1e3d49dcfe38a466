import { EmptyView } from "@/components/layout/EmptyView";

export default function SettingsView() {
  return <EmptyView title="Settings" />;
}
