// The `sign_up` event for the page's tag function, once per new account on this device. No page
// of ours loads one; a page that does gets the event.

import { safely, type AccountContext } from "./context";

export const kSignUpMarkerPrefix = "orvane.ga.sign-up.";

export function reportSignUp(
  context: Pick<AccountContext, "gtag" | "storage">,
  userId: string,
): boolean {
  const gtag = context.gtag();
  if (typeof gtag !== "function") return false;
  const storage = context.storage();
  const marker = kSignUpMarkerPrefix + userId;
  if (safely(() => storage?.getItem(marker) ?? null, null) !== null) return false;
  safely(() => storage?.setItem(marker, "1"), undefined);
  safely(() => gtag("event", "sign_up", { method: "email" }), undefined);
  return true;
}
