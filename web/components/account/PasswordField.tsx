"use client";

// A password input with its "Show"/"Hide" toggle, shared by the account sheet and the sign-in
// page; the caller's label wraps it.

import { useState } from "react";
import {
  kHideLabel,
  kHidePasswordLabel,
  kShowLabel,
  kShowPasswordLabel,
} from "@/src/account/sheet";

export function PasswordField({
  className,
  value,
  onChange,
  disabled,
  placeholder,
  autoComplete,
  minLength,
}: {
  className: string;
  value: string;
  onChange(value: string): void;
  disabled: boolean;
  placeholder: string;
  autoComplete: "current-password" | "new-password";
  minLength?: number;
}) {
  const [shown, setShown] = useState(false);
  return (
    <span className={className}>
      <input
        type={shown ? "text" : "password"}
        autoComplete={autoComplete}
        placeholder={placeholder}
        minLength={minLength}
        required
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      />
      <button
        type="button"
        aria-label={shown ? kHidePasswordLabel : kShowPasswordLabel}
        onClick={() => setShown((on) => !on)}
      >
        {shown ? kHideLabel : kShowLabel}
      </button>
    </span>
  );
}
