import { EmptyView } from "@/components/layout/EmptyView";

export default function SettingsAbout() {
  return <EmptyView title="Settings" />;
}
