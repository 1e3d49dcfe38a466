// The window's routes: which path is the editor, which view a path shows, the links of routed
// things (notes, chat threads) and the graph's focus and depth. Paths are compared without their
// query, fragment and one trailing slash; the exported page's own name ("/index.html",
// "/app/notes.html") counts as the route it was exported for.

export type ViewId =
  | "blank"
  | "notes"
  | "objects"
  | "projects"
  | "timeline"
  | "calendar"
  | "graph"
  | "search"
  | "dashboard"
  | "chat"
  | "review"
  | "settings";

export interface ViewEntry {
  id: ViewId;
  label: string;
  href: string;
  match: readonly string[];
  badge?: "review";
}

/** In the order of lookup. */
export const kViewEntries: readonly ViewEntry[] = [
  { id: "blank", label: "Blank Note", href: "/app", match: ["/app/note"] },
  { id: "notes", label: "Notes", href: "/app/notes", match: ["/app/notes"] },
  { id: "objects", label: "Objects", href: "/app/objects", match: ["/app/objects"] },
  { id: "projects", label: "Projects", href: "/app/projects", match: ["/app/projects"] },
  { id: "timeline", label: "Timeline", href: "/app/timeline", match: ["/app/timeline"] },
  { id: "calendar", label: "Calendar", href: "/app/calendar", match: ["/app/calendar"] },
  { id: "graph", label: "Graph", href: "/app/graph", match: ["/app/graph"] },
  { id: "search", label: "Search", href: "/app/search", match: ["/app/search"] },
  { id: "dashboard", label: "Home", href: "/app/dashboard", match: ["/app/dashboard"] },
  { id: "chat", label: "Chat", href: "/app/chat", match: ["/app/chat"] },
  { id: "review", label: "Review", href: "/app/review", match: ["/app/review"], badge: "review" },
  { id: "settings", label: "Settings", href: "/app/settings/account", match: ["/app/settings"] },
];

/** The sidebar's views, top to bottom; a gap follows the fourth row. */
export const kSidebarViews: readonly ViewId[] = [
  "dashboard",
  "chat",
  "review",
  "objects",
  "timeline",
  "calendar",
  "graph",
];
export const kSidebarGapAfter = 4;

export const kProductName = "Orvane";
export const kPluginTitle = "Extension";

export function viewEntry(id: ViewId): ViewEntry {
  return kViewEntries.find((entry) => entry.id === id)!;
}

/** The path alone: no query, no fragment, one trailing slash dropped, ".html" pages as routes. */
export function routePath(address: string): string {
  let path = address;
  const cut = path.search(/[?#]/);
  if (cut >= 0) path = path.slice(0, cut);
  if (path.length > 1 && path.endsWith("/")) path = path.slice(0, -1);
  if (path === "/index.html" || path === "/index") return "/";
  if (path.endsWith(".html")) path = path.slice(0, -".html".length);
  return path === "" ? "/" : path;
}

export function isEditorRoute(address: string): boolean {
  const path = routePath(address);
  return path === "/app" || path === "/app/note" || path === "/";
}

/** Where the page at `address` sends itself at start: `/` on a phone goes to `/app`; else nowhere. */
export function startRedirect(address: string, phone: boolean): string | null {
  return phone && routePath(address) === "/" ? "/app" : null;
}

export function isCaptureRoute(address: string): boolean {
  return routePath(address) === "/app/capture";
}

export function isPluginRoute(address: string): boolean {
  return routePath(address) === "/app/plugin";
}

/** The view a path shows: blank for `/app`, else the first entry (past blank) whose prefix holds it. */
export function viewOfPath(address: string): ViewId {
  const path = routePath(address);
  if (path === "/app") return "blank";
  for (const entry of kViewEntries) {
    if (entry.id === "blank") continue;
    if (entry.match.some((prefix) => path === prefix || path.startsWith(`${prefix}/`)))
      return entry.id;
  }
  return "blank";
}

/** The title of the top bar off the editor route. */
export function pageTitleOf(address: string): string {
  if (isPluginRoute(address)) return kPluginTitle;
  const path = routePath(address);
  const view = viewOfPath(address);
  if (view === "blank" && path !== "/app" && path !== "/app/note" && path !== "/")
    return kProductName;
  return viewEntry(view).label;
}

export type RoutedKind = "note" | "chat" | "objects" | "projects" | "review" | "plugin";
const kRoutedPaths: Readonly<Record<RoutedKind, string>> = {
  note: "/app/note",
  chat: "/app/chat",
  objects: "/app/objects",
  projects: "/app/projects",
  review: "/app/review",
  plugin: "/app/plugin",
};

/**
 * The link of a routed thing: its path with the id under `id`, then the other keys of `query`
 * (never a second `id`), then the fragment.
 */
export function routedLink(
  kind: RoutedKind,
  id: string,
  query?: string | URLSearchParams,
  fragment?: string,
): string {
  const params = new URLSearchParams();
  params.set("id", id);
  const extra = typeof query === "string" ? new URLSearchParams(query) : query;
  extra?.forEach((value, key) => {
    if (key !== "id") params.append(key, value);
  });
  const hash = fragment ? (fragment.startsWith("#") ? fragment : `#${fragment}`) : "";
  return `${kRoutedPaths[kind]}?${params.toString()}${hash}`;
}

export const noteLink = (id: string, query?: string | URLSearchParams, fragment?: string) =>
  routedLink("note", id, query, fragment);

/** The routed id of an address on that kind's path, or null. */
export function routedId(
  kind: RoutedKind,
  address: string,
  base = "orvane://localhost",
): string | null {
  let url: URL;
  try {
    url = new URL(address, base);
  } catch {
    return null;
  }
  if (routePath(url.pathname) !== kRoutedPaths[kind]) return null;
  return url.searchParams.get("id");
}

export interface GraphFocus {
  kind: "note" | "atom" | "object";
  id: string;
}

export function graphFocus(text: string | null | undefined): GraphFocus | null {
  if (!text) return null;
  const colon = text.indexOf(":");
  if (colon <= 0) return null;
  const kind = text.slice(0, colon);
  const id = text.slice(colon + 1);
  if ((kind !== "note" && kind !== "atom" && kind !== "object") || id === "") return null;
  return { kind, id };
}

export function graphDepth(text: string | null | undefined): 1 | 2 | 3 {
  if (text === "1") return 1;
  if (text === "3") return 3;
  return 2;
}

/**
 * The fragment `href` moves to when it names the page at `current` (same path and query), else
 * null. A move within the page goes through the browser's own fragment navigation, which tells
 * the page (`hashchange`); the router's push changes the address without telling it.
 */
export function samePageFragment(current: string, href: string): string | null {
  let from: URL;
  let to: URL;
  try {
    from = new URL(current);
    to = new URL(href, current);
  } catch {
    return null;
  }
  if (to.hash === "" || to.protocol !== from.protocol || to.host !== from.host) return null;
  if (to.search !== from.search) return null;
  return routePath(to.pathname) === routePath(from.pathname) ? to.hash : null;
}
