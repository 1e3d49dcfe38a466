import { AccountEntry } from "@/components/account/AccountEntry";

export default function SettingsAccount() {
  return <AccountEntry />;
}
