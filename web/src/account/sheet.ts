// The in-window account sheet's texts and the website addresses it opens. Creating an account
// and resetting a password happen on the website, in the system browser.

export const kSheetHeading = "Account";
export const kCheckingSessionText = "Checking your session…";
export const kSheetCloudOffText = "Cloud sync is not configured in this build.";
export const kSheetCloudOffDetail =
  "Your notes stay on this device. There is nothing to sign in to.";
export const kBackToNotesLabel = "Back to your notes";
export const kSignedInAsText = "Signed in as";
export const kUnknownEmailText = "unknown email";
export const kOpenNotesLabel = "Open your notes";
export const kSignOutLabel = "Sign out";
export const kSigningOutLabel = "Signing out…";
export const kSignOutFailedText = "Sign out failed. Try again.";
export const kSignInHeading = "Sign in";
export const kSignInLead = "Your notes, connections and answers follow your account.";
export const kEmailLabel = "Email";
export const kPasswordLabel = "Password";
export const kPasswordPlaceholder = "Enter your password";
export const kShowLabel = "Show";
export const kHideLabel = "Hide";
export const kShowPasswordLabel = "Show password";
export const kHidePasswordLabel = "Hide password";
export const kSignInButton = "Sign in";
export const kSigningInLabel = "Signing in…";
export const kNoAccountText = "No account yet?";
export const kCreateOnWebLabel = "Create one on the web";
export const kFinishInBrowserText =
  "Finish creating your account in the browser, then come back and sign in here.";
export const kForgotPasswordLabel = "Forgot password?";
export const kResetInBrowserText = "Reset your password in the browser, then sign in here.";
export const kSheetCheckFailedText = "Could not check your session. Try signing in again.";

export type WebsiteErrand = "create" | "reset";

export function websiteErrandUrl(errand: WebsiteErrand, websiteOrigin: string): string {
  return errand === "create" ? `${websiteOrigin}/auth?mode=signup` : `${websiteOrigin}/auth`;
}

export function errandOpenedText(errand: WebsiteErrand): string {
  return errand === "create" ? kFinishInBrowserText : kResetInBrowserText;
}

/** When the system browser cannot be opened: the website by its address, to visit by hand. */
export function errandFailedText(errand: WebsiteErrand, websiteOrigin: string): string {
  return errand === "create"
    ? `Could not open the browser. Visit ${websiteOrigin} to create an account.`
    : `Could not open the browser. Visit ${websiteOrigin} to reset your password.`;
}
