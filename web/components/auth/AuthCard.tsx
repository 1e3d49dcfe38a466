"use client";

// The frame of the sign-in pages, which stand outside the application's layout: one card in the
// middle of the page with its heading.

import type { ReactNode } from "react";
import "./auth-pages.css";

export function AuthCard({
  heading,
  children,
  footer,
}: {
  heading: string;
  children?: ReactNode;
  footer?: ReactNode;
}) {
  return (
    <main className="auth-page">
      <section className="auth-card" aria-labelledby="auth-heading">
        <h1 id="auth-heading">{heading}</h1>
        {children}
      </section>
      {footer}
    </main>
  );
}
