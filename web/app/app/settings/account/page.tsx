import { AccountSection } from "@/components/settings/account/AccountSection";

export default function SettingsAccount() {
  return <AccountSection />;
}
