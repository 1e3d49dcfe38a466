// The sign-in page's texts and its small decisions: the mode from the address, the return path,
// what a sign-up that awaits confirmation says, and which failures offer the resend block.

import type { SignUpOutcome } from "./operations";

export type AuthMode = "signin" | "signup";

export const kAuthCheckingHeading = "Account";
export const kAuthCheckingText = "Checking your session…";
export const kAuthCloudOffHeading = "Cloud sync is not configured.";
export const kAuthCloudOffText =
  "Notes stay on this device. There is nothing to sign in to right now.";
export const kBackToEditorLabel = "Back to the editor";
export const kOpeningNotesHeading = "Opening your notes";
export const kOpeningNotesText = "Taking you to your workspace…";
export const kSignInTitle = "Welcome back";
export const kSignInLeadText = "Your notes and connections are right where you left them.";
export const kSignUpTitle = "Make room for your next idea";
export const kSignUpLeadText = "A free workspace for your notes, connections, and next questions.";
export const kSignUpPasswordPlaceholder = "At least 6 characters";
export const kSignUpPasswordHelp = "Use at least 6 characters.";
export const kMinPasswordLength = 6;
export const kSignUpNote =
  "Optional email updates are off. After signing in, you can choose a second-day reminder in Settings › Profile. Security and billing mail is separate.";
export const kNoAccountQuestion = "No account?";
export const kCreateOneLabel = "Create one";
export const kHaveAccountQuestion = "Already have an account?";
export const kSignInSwitchLabel = "Sign in";
export const kBackToHomeLabel = "Back to home";
export const kSignInSubmit = "Sign in";
export const kSignUpSubmit = "Create account";
export const kSigningIn = "Signing in…";
export const kCreatingAccount = "Creating account…";
export const confirmationSentText = (email: string) =>
  `We sent a confirmation link to ${email}. Check your inbox and spam folder, then sign in.`;
export const kMaybeExistsText =
  "An account may already exist for this email. Sign in or use Forgot password to recover access.";
export const kForgotLabel = "Forgot password?";
export const kEmailFirstText = "Enter your email first, then tap this again.";
export const kSendingResetText = "Sending reset link…";
export const kResetSentText = "If that email has an account, a reset link is on its way.";
export const kResetRequestFailedLog = "[auth] password reset request failed:";
export const kGoogleLabel = "Continue with Google";
export const kOpeningGoogle = "Opening Google…";
export const kGoogleNotAvailableText = "Google login is not available right now.";
export const kCouldNotStartLoginText = "Could not start login. Try again.";
export const kTermsLabel = "Terms";
export const kPrivacyLabel = "Privacy";
export const kTermsPath = "/terms";
export const kPrivacyPath = "/privacy";

export function authModeOf(query: URLSearchParams): AuthMode {
  return query.get("mode") === "signup" ? "signup" : "signin";
}

/** What a sign-up that left the user signed out says, with the address remembered. */
export function signUpNotice(outcome: SignUpOutcome, email: string): string {
  return outcome.confirmation === "ambiguous" ? kMaybeExistsText : confirmationSentText(email);
}

/** Failures after which the page offers to send the confirmation link again. */
export function offersResend(message: string, code?: string): boolean {
  const lower = message.toLowerCase();
  return (
    lower.includes("email not confirmed") ||
    lower.includes("already registered") ||
    code === "email_not_confirmed" ||
    code === "user_already_exists" ||
    lower.includes("user_already_exists")
  );
}

/** A failed start of Google's sign-in, in the page's words. */
export function googleStartErrorText(mapped: string | null, message: string): string {
  if (mapped !== null) return mapped;
  return message.toLowerCase().includes("provider is not enabled")
    ? kGoogleNotAvailableText
    : kCouldNotStartLoginText;
}
