// The account sheet over a real service client in the browser's own storage, locks and crypto.
// The page test names the service in `window.__accountHarness` before the script runs (none:
// cloud-off) and reads what the sheet asked the browser to open from `window.__opened`.

import { createRoot } from "react-dom/client";
import { AccountSheet } from "@/components/account/AccountSheet";
import { hex, type AccountContext } from "@/src/account/context";
import { createServiceClient } from "@/src/service/client";
import type { ServiceSettings } from "@/src/service/settings";
import { systemClock } from "@/src/native/clock";
import "@/app/globals.css";

declare global {
  interface Window {
    __accountHarness?: { settings: ServiceSettings | null; openWorks?: boolean };
    __opened?: string[];
    __closed?: number;
  }
}

const setup = window.__accountHarness ?? { settings: null };
window.__opened = [];
window.__closed = 0;
const settings = setup.settings;
const client = settings
  ? createServiceClient({
      settings,
      fetch: (...args) => fetch(...args),
      storage: () => window.localStorage,
      watchStorage: (listener) => {
        const handler = (event: StorageEvent) => listener(event.key);
        window.addEventListener("storage", handler);
        return () => window.removeEventListener("storage", handler);
      },
      locks: () => navigator.locks,
      crypto: window.crypto,
      clock: systemClock,
      now: () => Date.now(),
      // As in the desktop shell: the web API lives on the website.
      resolveApiUrl: (path) => new URL(path, settings.websiteOrigin).toString(),
    })
  : null;

const context: AccountContext = {
  client,
  configured: false,
  nativeShell: true,
  phoneShell: false,
  pageOrigin: window.location.origin,
  websiteOrigin: settings?.websiteOrigin ?? "https://orvane.example",
  storage: () => window.localStorage,
  sessionStorage: () => window.sessionStorage,
  now: () => Date.now(),
  randomBytes: (count) => crypto.getRandomValues(new Uint8Array(count)),
  sha256Hex: async (text) =>
    hex(new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)))),
  gtag: () => undefined,
  log: (...items) => console.warn(...items),
};

createRoot(document.getElementById("root")!).render(
  <AccountSheet
    context={context}
    openExternal={async (url) => {
      window.__opened!.push(url);
      return setup.openWorks !== false;
    }}
    onClose={() => (window.__closed! += 1)}
  />,
);
