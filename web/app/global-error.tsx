"use client";

import { FrameError } from "@/components/layout/ErrorScreens";

export default function GlobalError({
  error,
  reset,
}: {
  error: Error & { digest?: string };
  reset: () => void;
}) {
  return (
    <html lang="en">
      <body>
        <FrameError error={error} reset={reset} />
      </body>
    </html>
  );
}
