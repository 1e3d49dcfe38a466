// The reset page's texts and its check of the new password.

export const kResetHeading = "Reset password";
export const kResetCheckingText = "Checking your link…";
export const kResetNoServiceText = "Cloud sync is not configured on this deployment.";
export const kChooseNewHeading = "Choose a new password";
export const kChooseNewLead = "You’ll use this to sign in from now on.";
export const kNewPasswordLabel = "New password";
export const kRepeatPasswordLabel = "Repeat password";
export const kTooShortText = "Use at least 6 characters.";
export const kMismatchText = "Those don't match.";
export const kSaveLabel = "Save password";
export const kSavingLabel = "Saving…";
export const kPasswordUpdatedHeading = "Password updated";
export const kTakingToNotesText = "Taking you to your notes…";
export const kResetExpiredText = "This reset link expired before you finished. Request a new one.";
export const kPasswordRefusedText = "Could not set that password. Try a different one.";
export const kAfterResetDelayMs = 1_200;

/** Why the two fields cannot be saved yet, or null. */
export function newPasswordProblem(password: string, repeat: string): string | null {
  if (password.length < 6) return kTooShortText;
  if (password !== repeat) return kMismatchText;
  return null;
}

export function updatePasswordErrorText(message: string): string {
  const lower = message.toLowerCase();
  return ["session", "jwt", "expired"].some((word) => lower.includes(word))
    ? kResetExpiredText
    : kPasswordRefusedText;
}
