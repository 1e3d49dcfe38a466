"use client";

// A view that fails while rendering is replaced by a notice; the editor and the rest of the
// window stay as they are.

import Link from "next/link";
import { Component, type ReactNode } from "react";

export const kViewStoppedTexts = {
  title: "This view stopped",
  body: "Your notes are safe — nothing was written. You can reload this view or go somewhere else.",
  reload: "Reload this view",
  back: "Back to notes",
} as const;

export const referenceLine = (digest: string | undefined) =>
  digest ? `Reference · ${digest}` : null;

interface State {
  error: (Error & { digest?: string }) | null;
}

export class ViewBoundary extends Component<{ children: ReactNode; resetKey: string }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: Error): State {
    return { error };
  }

  componentDidCatch(error: Error) {
    console.error("[view] a view stopped:", error);
  }

  componentDidUpdate(previous: { resetKey: string }) {
    if (previous.resetKey !== this.props.resetKey && this.state.error)
      this.setState({ error: null });
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const reference = referenceLine(error.digest);
    return (
      <div className="view-stopped" role="alert">
        <h2>{kViewStoppedTexts.title}</h2>
        <p>{kViewStoppedTexts.body}</p>
        {reference && <p className="reference">{reference}</p>}
        <button type="button" onClick={() => this.setState({ error: null })}>
          {kViewStoppedTexts.reload}
        </button>
        <Link prefetch={false} href="/app">
          {kViewStoppedTexts.back}
        </Link>
      </div>
    );
  }
}
