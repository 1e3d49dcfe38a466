"use client";

// The page error (a failure outside any view) and the frame's own failure, which replaces the
// whole document.

import { referenceLine } from "./ViewBoundary";

export const kPageErrorTexts = {
  title: "Something went wrong",
  body: "An unexpected error occurred. You can try again or head back home.",
  retry: "Try again",
  home: "Back to Orvane",
} as const;

export const kFrameErrorTexts = {
  title: "Orvane is recovering",
  body: "An unexpected error stopped the app. Your local notes are safe — they live in your own folder (vault) or on this device.",
  retry: "Try again",
  home: "Back home",
} as const;

interface ErrorScreenProps {
  error: Error & { digest?: string };
  reset(): void;
}

function Screen({
  texts,
  error,
  reset,
}: ErrorScreenProps & { texts: typeof kPageErrorTexts | typeof kFrameErrorTexts }) {
  const reference = referenceLine(error.digest);
  return (
    <div className="error-screen" role="alert">
      <h1>{texts.title}</h1>
      <p>{texts.body}</p>
      {reference && <p className="reference">{reference}</p>}
      <button type="button" onClick={reset}>
        {texts.retry}
      </button>
      <a href="/">{texts.home}</a>
    </div>
  );
}

export const PageError = (props: ErrorScreenProps) => <Screen texts={kPageErrorTexts} {...props} />;
export const FrameError = (props: ErrorScreenProps) => (
  <Screen texts={kFrameErrorTexts} {...props} />
);
