"use client";

// A sign-in page that cannot go on: what went wrong, and the way back to sign in.

import { kBackToSignInLabel } from "@/src/account";
import { AuthCard } from "./AuthCard";

export function RefusalCard({ heading, message }: { heading: string; message: string }) {
  return (
    <AuthCard heading={heading}>
      <p role="alert">{message}</p>
      <p>
        <a className="auth-button" href="/auth">
          {kBackToSignInLabel}
        </a>
      </p>
    </AuthCard>
  );
}
