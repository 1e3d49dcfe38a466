import { describe, expect, it } from "vitest";
import {
  checkServiceSettings,
  kServiceConfigPath,
  loadServiceSettings,
  type SettingsSources,
} from "./settings";
import { jsonAnswer } from "./testing/windows";

const kBuilt = "https://orvane.example";
const good = { serviceUrl: "http://127.0.0.1:5433/", publishableKey: "pk-0123456789abcdef" };

function sources(over: Partial<SettingsSources> & { asked?: string[] } = {}): SettingsSources {
  const asked = over.asked ?? [];
  return {
    boot: () => undefined,
    build: () => ({}),
    nativeShell: false,
    pageOrigin: "https://notes.example",
    builtWebsiteOrigin: kBuilt,
    fetch: async (input) => {
      asked.push(String(input));
      return jsonAnswer(404, { error: "not_found" });
    },
    ...over,
  };
}

describe("service settings", () => {
  it.each([
    [undefined, { kind: "none" }],
    [{}, { kind: "none" }],
    [{ serviceUrl: " ", publishableKey: "" }, { kind: "none" }],
    [{ serviceUrl: "http://127.0.0.1:5433" }, { kind: "unusable" }],
    [{ publishableKey: "pk" }, { kind: "unusable" }],
    [{ ...good, serviceUrl: "ftp://127.0.0.1" }, { kind: "unusable" }],
    [{ ...good, serviceUrl: "javascript:alert(1)" }, { kind: "unusable" }],
    [{ ...good, websiteOrigin: "file:///etc" }, { kind: "unusable" }],
    [
      good,
      {
        kind: "ready",
        settings: {
          serviceUrl: "http://127.0.0.1:5433",
          publishableKey: "pk-0123456789abcdef",
          websiteOrigin: kBuilt,
          googleClientId: null,
        },
      },
    ],
  ])("%j is %j", (raw, expected) => {
    expect(checkServiceSettings(raw, kBuilt)).toMatchObject(expected);
  });

  it("takes the boot record first, then the build settings, then the website's own answer", async () => {
    const boot = { ...good, websiteOrigin: "http://127.0.0.1:5434/ignored-path" };
    const fromBoot = await loadServiceSettings(
      sources({ boot: () => boot, build: () => ({ ...good, serviceUrl: "http://built.test" }) }),
    );
    expect(fromBoot).toMatchObject({
      kind: "ready",
      settings: { serviceUrl: "http://127.0.0.1:5433", websiteOrigin: "http://127.0.0.1:5434" },
    });
    const fromBuild = await loadServiceSettings(
      sources({ boot: () => null, build: () => ({ ...good, serviceUrl: "http://built.test" }) }),
    );
    expect(fromBuild).toMatchObject({
      kind: "ready",
      settings: { serviceUrl: "http://built.test" },
    });

    const asked: string[] = [];
    const fromSite = await loadServiceSettings(
      sources({
        asked,
        fetch: async (input) => {
          asked.push(String(input));
          return jsonAnswer(200, { ...good, googleClientId: "g-client" });
        },
      }),
    );
    expect(asked).toEqual([`https://notes.example${kServiceConfigPath}`]);
    // The website serves the web API itself unless the answer names another origin.
    expect(fromSite).toMatchObject({
      kind: "ready",
      settings: { websiteOrigin: "https://notes.example", googleClientId: "g-client" },
    });
  });

  it("asks the website only in a browser, and tells a site without the endpoint from one that cannot be reached", async () => {
    const asked: string[] = [];
    expect(await loadServiceSettings(sources({ asked, nativeShell: true }))).toEqual({
      kind: "none",
    });
    expect(await loadServiceSettings(sources({ asked, pageOrigin: null }))).toEqual({
      kind: "none",
    });
    expect(asked).toEqual([]);
    expect(await loadServiceSettings(sources({ asked }))).toEqual({ kind: "none" });
    const down = await loadServiceSettings(
      sources({
        fetch: async () => {
          throw new TypeError("Failed to fetch");
        },
      }),
    );
    expect(down).toEqual({ kind: "unusable", reason: "Failed to fetch" });
  });
});
