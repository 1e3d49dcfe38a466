// Settings › Account and Settings › Connections over a real service client in the browser's own
// storage, locks and crypto. The page test names the service, where the page runs and the
// section in `window.__settingsHarness` before the script runs (no service: cloud-off), and
// signs in through `window.__signIn`.

import { createRoot } from "react-dom/client";
import { ConnectionsSection } from "@/components/connections/ConnectionsSection";
import { AccountSection } from "@/components/settings/account/AccountSection";
import { hex, type AccountContext } from "@/src/account/context";
import { signIn } from "@/src/account/operations";
import { createServiceClient } from "@/src/service/client";
import type { ServiceSettings } from "@/src/service/settings";
import { systemClock } from "@/src/native/clock";
import "@/app/globals.css";

declare global {
  interface Window {
    __settingsHarness?: {
      settings: ServiceSettings | null;
      section: "account" | "connections";
      nativeShell?: boolean;
      exportReady?: boolean;
    };
    __signIn?: (email: string, password: string) => Promise<string>;
    __exportsOpened?: number;
  }
}

const setup = window.__settingsHarness ?? { settings: null, section: "account" };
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
  nativeShell: setup.nativeShell ?? false,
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

window.__exportsOpened = 0;
window.__signIn = async (email, password) => {
  const result = await signIn(context, email, password);
  return result.ok ? result.value.kind : result.message;
};

createRoot(document.getElementById("root")!).render(
  setup.section === "account" ? (
    <AccountSection
      context={context}
      exportEverything={setup.exportReady ? () => (window.__exportsOpened! += 1) : null}
      supportAddress="help@orvane.test"
    />
  ) : (
    <ConnectionsSection context={context} />
  ),
);
