"use client";

// Every page at start: where this visit came from, kept for the account at its first sign-in.
// The browser's requests not to be tracked are honoured inside `captureFirstTouch`.

import { useEffect } from "react";
import { captureFirstTouch, pageAccountContext, pagePrivacySignals } from "@/src/account";

export function FirstVisit() {
  useEffect(() => {
    void pageAccountContext().then((context) =>
      captureFirstTouch({
        storage: context.storage(),
        href: window.location.href,
        referrer: document.referrer,
        websiteOrigin: context.websiteOrigin,
        now: context.now(),
        privacy: pagePrivacySignals(),
      }),
    );
  }, []);
  return null;
}
