"use client";

// The account's round badge: the first letter of the signed-in address's local part, else
// "Account". Its open action is the caller's.

export const kAccountLabel = "Account";

export function accountInitial(email: string | null | undefined): string | null {
  const local = email?.split("@")[0]?.trim() ?? "";
  const first = Array.from(local)[0];
  return first ? first.toUpperCase() : null;
}

export function AccountBadge({
  email = null,
  onOpen,
}: {
  email?: string | null;
  onOpen?: () => void;
}) {
  const initial = accountInitial(email);
  const content = (
    <span className={initial ? "account-badge account-badge-round" : "account-badge"}>
      {initial ?? kAccountLabel}
    </span>
  );
  if (!onOpen) return content;
  return (
    <button
      type="button"
      className="account-badge-button"
      aria-label={kAccountLabel}
      onClick={onOpen}
    >
      {content}
    </button>
  );
}
