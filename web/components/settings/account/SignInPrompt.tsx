"use client";

// What a block that needs the account shows without one: the sign-in prompt for "<what>", or,
// in a build without the online service, that the cloud is not available.

import type { AccountContext } from "@/src/account";
import { kAccountTexts, signInToUseText } from "@/src/settings";

export function SignInPrompt({ context, what }: { context: AccountContext; what: string }) {
  if (!context.client && !context.configured)
    return <p className="auth-muted">{kAccountTexts.localOnly}</p>;
  const next =
    typeof window === "undefined" ? "/app/settings" : window.location.pathname || "/app/settings";
  return (
    <p>
      {signInToUseText(what)}{" "}
      <a href={`/auth?next=${encodeURIComponent(next)}`}>{kAccountTexts.signIn}</a>
    </p>
  );
}
