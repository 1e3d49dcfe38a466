import { ConnectionsSection } from "@/components/connections/ConnectionsSection";

export default function SettingsConnections() {
  return <ConnectionsSection />;
}
