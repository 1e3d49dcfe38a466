"use client";

// Settings › Account until that section is built: the badge that opens the account sheet.

import { AccountBadge } from "@/components/layout/AccountBadge";
import { useAccountSheet } from "./AccountSheetHost";

export function AccountEntry() {
  const account = useAccountSheet();
  return (
    <div className="account-entry">
      <AccountBadge email={account.email} onOpen={account.open} />
      {account.email && <span className="account-entry-email">{account.email}</span>}
    </div>
  );
}
