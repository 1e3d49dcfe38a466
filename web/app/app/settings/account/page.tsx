import { EmptyView } from "@/components/layout/EmptyView";

export default function SettingsAccount() {
  return <EmptyView title="Settings" />;
}
