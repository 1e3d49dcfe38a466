"use client";

// `/auth`: sign-in and sign-up with e-mail and password, the confirmation link sent again, the
// reset link asked for, and Google where the page may start it. The return path is kept before
// anything is sent, so the page the user came from opens once signed in.

import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import {
  authModeOf,
  getAuthState,
  googleStartErrorText,
  invitationTarget,
  kAuthCheckingHeading,
  kAuthCheckingText,
  kAuthCloudOffHeading,
  kAuthCloudOffText,
  kAuthUnmappedLog,
  kBackToEditorLabel,
  kBackToHomeLabel,
  kCreateOneLabel,
  kCreatingAccount,
  kDefaultNextPath,
  kEmailFirstText,
  kEmailLabel,
  kForgotLabel,
  kGoogleLabel,
  kHaveAccountQuestion,
  kMinPasswordLength,
  kNoAccountQuestion,
  kOpeningGoogle,
  kOpeningNotesHeading,
  kOpeningNotesText,
  kPasswordLabel,
  kPasswordPlaceholder,
  kPrivacyLabel,
  kPrivacyPath,
  kResetRequestFailedLog,
  kResetSentText,
  kSendingResetText,
  kSignInLeadText,
  kSignInSubmit,
  kSignInSwitchLabel,
  kSignInTitle,
  kSigningIn,
  kSignUpLeadText,
  kSignUpNote,
  kSignUpPasswordHelp,
  kSignUpPasswordPlaceholder,
  kSignUpSubmit,
  kSignUpTitle,
  kSomethingWentWrongText,
  kTermsLabel,
  kTermsPath,
  offersResend,
  requestPasswordReset,
  sanitizeNextPath,
  saveReturnPath,
  signIn,
  signInErrorText,
  signInWithGoogle,
  signUp,
  signUpNotice,
  takeReturnPath,
  type AccountContext,
  type AuthMode,
} from "@/src/account";
import { PasswordField } from "@/components/account/PasswordField";
import { AuthCard } from "./AuthCard";
import { ResendBlock } from "./ResendBlock";
import { usePageAccount } from "./use-page-account";

type Phase = "checking" | "cloud-off" | "opening" | "form";

/** Where a signed-in visitor goes: `next`, or for `/app` a kept return path when one is valid. */
function destination(context: AccountContext, next: string): string {
  // Taken either way: a kept path is for this one return only.
  const kept = takeReturnPath(context.storage(), window.location.origin, context.now());
  return next !== kDefaultNextPath ? next : (kept ?? kDefaultNextPath);
}

export function AuthPage() {
  const context = usePageAccount();
  const [phase, setPhase] = useState<Phase>("checking");
  const [mode, setMode] = useState<AuthMode>("signin");
  const [next, setNext] = useState(kDefaultNextPath);
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState<"submit" | "reset" | "google" | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [resend, setResend] = useState<{ email: string; startedAt: number | null } | null>(null);
  const left = useRef(false);

  const leave = useCallback((path: string) => {
    if (left.current) return;
    left.current = true;
    setPhase("opening");
    window.location.replace(path);
  }, []);

  useEffect(() => {
    if (!context) return;
    const invitation = invitationTarget(window.location.href, {
      inShell: context.nativeShell || context.phoneShell,
    });
    if (invitation) {
      window.location.replace(invitation);
      return;
    }
    const query = new URLSearchParams(window.location.search);
    const wanted = sanitizeNextPath(query.get("next") ?? kDefaultNextPath, window.location.origin);
    setMode(authModeOf(query));
    setNext(wanted);
    let live = true;
    void getAuthState(context).then((state) => {
      if (!live) return;
      if (state.ok && state.value.kind === "cloud-off") setPhase("cloud-off");
      else if (state.ok && state.value.kind === "signed-in") leave(destination(context, wanted));
      else setPhase("form");
    });
    return () => {
      live = false;
    };
  }, [context, leave]);

  const submit = useCallback(
    async (event: FormEvent) => {
      event.preventDefault();
      if (!context || busy) return;
      setBusy("submit");
      setMessage(null);
      saveReturnPath(context.storage(), next, window.location.origin, context.now());
      if (mode === "signin") {
        const result = await signIn(context, email, password);
        setBusy(null);
        if (result.ok && result.value.kind === "signed-in") {
          leave(destination(context, next));
          return;
        }
        if (result.ok) return;
        setMessage(signInErrorText(result.message, kAuthUnmappedLog, context.log));
        if (offersResend(result.message, result.code))
          setResend((held) => ({ email: email.trim(), startedAt: held?.startedAt ?? null }));
        return;
      }
      const result = await signUp(context, email, password);
      setBusy(null);
      if (!result.ok) {
        setMessage(signInErrorText(result.message, kAuthUnmappedLog, context.log));
        if (offersResend(result.message, result.code))
          setResend({ email: email.trim(), startedAt: null });
        return;
      }
      if (result.value.state.kind === "signed-in") {
        leave(destination(context, next));
        return;
      }
      setResend({ email: email.trim(), startedAt: context.now() });
      setMode("signin");
      setPassword("");
      setMessage(signUpNotice(result.value, email.trim()));
    },
    [busy, context, email, leave, mode, next, password],
  );

  const forgot = useCallback(async () => {
    if (!context || busy) return;
    if (email.trim() === "") {
      setMessage(kEmailFirstText);
      return;
    }
    setBusy("reset");
    setMessage(kSendingResetText);
    const result = await requestPasswordReset(context, email);
    if (!result.ok) context.log(kResetRequestFailedLog, result.message);
    setBusy(null);
    setMessage(kResetSentText);
  }, [busy, context, email]);

  const google = useCallback(async () => {
    if (!context || busy) return;
    setBusy("google");
    setMessage(null);
    saveReturnPath(context.storage(), next, window.location.origin, context.now());
    const started = await signInWithGoogle(context);
    if (started.ok) {
      window.location.assign(started.value);
      return;
    }
    setBusy(null);
    const mapped = signInErrorText(started.message, kAuthUnmappedLog, () => undefined);
    setMessage(
      googleStartErrorText(mapped === kSomethingWentWrongText ? null : mapped, started.message),
    );
  }, [busy, context, next]);

  const footer = (
    <nav className="auth-footer" aria-label="Legal">
      <a href={kTermsPath}>{kTermsLabel}</a>
      <a href={kPrivacyPath}>{kPrivacyLabel}</a>
    </nav>
  );

  if (phase === "checking")
    return (
      <AuthCard heading={kAuthCheckingHeading} footer={footer}>
        <p className="auth-muted" role="status">
          {kAuthCheckingText}
        </p>
      </AuthCard>
    );
  if (phase === "cloud-off")
    return (
      <AuthCard heading={kAuthCloudOffHeading} footer={footer}>
        <p className="auth-muted">{kAuthCloudOffText}</p>
        <p>
          <a className="auth-button" href={kDefaultNextPath}>
            {kBackToEditorLabel}
          </a>
        </p>
      </AuthCard>
    );
  if (phase === "opening")
    return (
      <AuthCard heading={kOpeningNotesHeading} footer={footer}>
        <p className="auth-muted" role="status">
          {kOpeningNotesText}
        </p>
      </AuthCard>
    );

  const signingUp = mode === "signup";
  const googleOffered =
    !!context && !context.nativeShell && !!context.client?.settings.googleClientId;
  const switchMode = (to: AuthMode) => {
    setMode(to);
    setMessage(null);
  };
  return (
    <AuthCard heading={signingUp ? kSignUpTitle : kSignInTitle} footer={footer}>
      <p className="auth-muted">{signingUp ? kSignUpLeadText : kSignInLeadText}</p>
      <form onSubmit={(event) => void submit(event)}>
        <label>
          {kEmailLabel}
          <input
            type="email"
            autoComplete="email"
            required
            value={email}
            disabled={busy !== null}
            onChange={(event) => setEmail(event.target.value)}
          />
        </label>
        <label>
          {kPasswordLabel}
          <PasswordField
            className="auth-password"
            value={password}
            onChange={setPassword}
            disabled={busy !== null}
            placeholder={signingUp ? kSignUpPasswordPlaceholder : kPasswordPlaceholder}
            autoComplete={signingUp ? "new-password" : "current-password"}
            minLength={signingUp ? kMinPasswordLength : undefined}
          />
          {signingUp && <span className="auth-help">{kSignUpPasswordHelp}</span>}
        </label>
        {signingUp && <p className="auth-note">{kSignUpNote}</p>}
        <button type="submit" className="auth-primary" disabled={busy !== null}>
          {busy === "submit"
            ? signingUp
              ? kCreatingAccount
              : kSigningIn
            : signingUp
              ? kSignUpSubmit
              : kSignInSubmit}
        </button>
        {!signingUp && (
          <button
            type="button"
            className="auth-link"
            disabled={busy !== null}
            onClick={() => void forgot()}
          >
            {kForgotLabel}
          </button>
        )}
        {googleOffered && (
          <button type="button" disabled={busy !== null} onClick={() => void google()}>
            {busy === "google" ? kOpeningGoogle : kGoogleLabel}
          </button>
        )}
      </form>
      {message !== null && (
        <p role="status" className="auth-message">
          {message}
        </p>
      )}
      {resend && context && (
        <ResendBlock context={context} email={resend.email} startedAt={resend.startedAt} />
      )}
      <p className="auth-row">
        {signingUp ? kHaveAccountQuestion : kNoAccountQuestion}{" "}
        <button
          type="button"
          className="auth-link"
          onClick={() => switchMode(signingUp ? "signin" : "signup")}
        >
          {signingUp ? kSignInSwitchLabel : kCreateOneLabel}
        </button>
      </p>
      <p>
        <a href="/">{kBackToHomeLabel}</a>
      </p>
    </AuthCard>
  );
}
