// The sections of the settings pages, their aliases, and how an address names one. Every name
// has a page of its own (`/app/settings/<name>`); an alias's page shows its section and puts the
// section's own address in the window, keeping the fragment.

export type SettingsSectionId = "account" | "ai" | "connections" | "appearance" | "about";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
  group: string;
}

export const kSettingsGroup = "Settings";
export const kSettingsBase = "/app/settings";

/** In the order the list of sections shows them. */
export const kSettingsSections: readonly SettingsSection[] = [
  { id: "account", label: "Account", group: kSettingsGroup },
  { id: "ai", label: "AI", group: kSettingsGroup },
  { id: "connections", label: "Connections", group: kSettingsGroup },
  { id: "appearance", label: "Appearance", group: kSettingsGroup },
  { id: "about", label: "About", group: kSettingsGroup },
];

export const kSettingsAliases: Readonly<Record<string, SettingsSectionId>> = {
  byok: "connections",
  api: "connections",
  editor: "appearance",
  data: "account",
};

/** Every name that has a page: the sections, then the aliases. */
export const kSettingsPageNames: readonly string[] = [
  ...kSettingsSections.map((section) => section.id),
  ...Object.keys(kSettingsAliases),
];

/** What `/app/settings` shows on a wide window. */
export const kSettingsDefaultSection: SettingsSectionId = "account";

export type SectionResolution =
  | { kind: "index" }
  | { kind: "section"; id: SettingsSectionId; alias: string | null }
  | { kind: "unknown"; name: string };

export const sectionHref = (id: SettingsSectionId) => `${kSettingsBase}/${id}`;

export function settingsSection(id: SettingsSectionId): SettingsSection {
  return kSettingsSections.find((section) => section.id === id)!;
}

function isSectionId(name: string): name is SettingsSectionId {
  return kSettingsSections.some((section) => section.id === name);
}

/** A section name (or none, for `/app/settings` itself) resolved through the aliases. */
export function resolveSection(name: string | null): SectionResolution {
  if (name === null || name === "") return { kind: "index" };
  if (isSectionId(name)) return { kind: "section", id: name, alias: null };
  if (Object.hasOwn(kSettingsAliases, name))
    return { kind: "section", id: kSettingsAliases[name]!, alias: name };
  return { kind: "unknown", name };
}

/**
 * The section name of a settings address: null when the path is not under `/app/settings`,
 * "" for `/app/settings` itself. The exported page's own name ("about.html") counts as its route.
 */
export function sectionNameOfPath(pathname: string): string | null {
  let path = pathname.replace(/[?#].*$/, "");
  if (path.length > 1 && path.endsWith("/")) path = path.slice(0, -1);
  if (path.endsWith(".html")) path = path.slice(0, -".html".length);
  if (path === kSettingsBase) return "";
  if (!path.startsWith(`${kSettingsBase}/`)) return null;
  const rest = path.slice(kSettingsBase.length + 1);
  if (rest.includes("/")) return rest;
  try {
    return decodeURIComponent(rest);
  } catch {
    return rest;
  }
}

/**
 * The address an alias's page puts in the window: the section's own path and the address's
 * fragment; null when the address already is the section's own (or names none).
 */
export function canonicalSettingsAddress(pathname: string, hash: string): string | null {
  const resolution = resolveSection(sectionNameOfPath(pathname));
  if (resolution.kind !== "section" || resolution.alias === null) return null;
  return sectionHref(resolution.id) + hash;
}
