// The checks of the window `main-1`, which the window `main` opens while it holds a lock: the
// storage both windows share, this window's own session storage, the lock as seen from here,
// and the page event the window `main` sends to every window once it heard from this one.

import { listenNative, windowLabel } from "../../../web/src/native";
import { config, runAndReport, waitUntil } from "./harness";

const kWaitMs = 15000;

void runAndReport(async (results) => {
  const cfg = await config();
  // Listening first: the window `main` sends the event only after this window has written.
  const claims: unknown[] = [];
  const stopClaims = await listenNative("orvane4:open-claimed", (event) => claims.push(event.payload));

  results.label = windowLabel();
  results.sharedRead = localStorage.getItem("orvane4:e2e-shared");
  results.sessionRead = sessionStorage.getItem("orvane4:e2e-session");
  const lockName = "orvane4:e2e-window-lock";
  results.lockWhileMainHolds = await navigator.locks.request(lockName, { ifAvailable: true }, (lock) =>
    lock === null ? "unavailable" : "granted",
  );
  // Queued behind the window `main`, which lets go once it has seen this window's write.
  const granted = navigator.locks.request(lockName, () => "granted after main let go");
  localStorage.setItem("orvane4:e2e-from-second", cfg.sharedValue);
  results.lockAfterMainLetGo = await granted;
  await waitUntil(() => claims.length > 0, kWaitMs);
  stopClaims();
  results.claims = claims;
});
