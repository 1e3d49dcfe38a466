// The cards' requests to the web API (`/api/integrations/<provider>` and its sub-paths), over
// the service client's `webApi`, which adds the session's bearer and asks for no caching. Every
// answer must be a JSON object; anything else fails as not one.

import { failWith, succeed, type ServiceClient, type ServiceResult } from "../service/index";
import { kNotAnObjectCode } from "./refusals";
import type { Provider } from "./texts";

export interface NotionWorkspace {
  workspaceId: string;
  workspaceName: string;
  reconnectRequired: boolean;
}
export interface SlackWorkspace {
  teamId: string;
  teamName: string;
  userId: string;
  reconnectRequired: boolean;
}
export interface ConnectionList<W> {
  configured: boolean;
  workspaces: W[];
}
export interface NotionPage {
  id: string;
  title: string;
  url: string;
}
export interface NotionPreview {
  previewId: string;
  title: string;
  markdown: string;
  canSave: boolean;
  limitation: string | null;
}
export interface SlackPreview {
  previewId: string;
  title: string;
  messageCount: number;
  markdown: string;
  truncated: boolean;
}

type Json = Record<string, unknown>;
const str = (value: unknown, fallback = "") => (typeof value === "string" ? value : fallback);
const isObject = (value: unknown): value is Json =>
  value !== null && typeof value === "object" && !Array.isArray(value);
const reconnect = (w: Json) =>
  w.reconnectRequired === true || w.needsReconnect === true || w.reconnect_required === true;

export const integrationPath = (provider: Provider, sub = "") =>
  `/api/integrations/${provider}${sub}`;

async function call(
  client: ServiceClient,
  provider: Provider,
  sub: string,
  method: "GET" | "POST" | "DELETE",
  body?: unknown,
): Promise<ServiceResult<Json>> {
  const answer = await client.webApi<unknown>(integrationPath(provider, sub), { method, body });
  if (!answer.ok) return answer;
  if (!isObject(answer.value))
    return failWith(0, kNotAnObjectCode, "The answer was not a JSON object");
  return succeed(answer.value);
}

const map = <T>(result: ServiceResult<Json>, read: (value: Json) => T): ServiceResult<T> =>
  result.ok ? succeed(read(result.value)) : result;

export function loadNotion(client: ServiceClient) {
  return call(client, "notion", "", "GET").then((r) =>
    map(r, (v): ConnectionList<NotionWorkspace> => ({
      configured: v.configured !== false,
      workspaces: (Array.isArray(v.workspaces) ? v.workspaces : []).filter(isObject).map((w) => ({
        workspaceId: str(w.workspaceId),
        workspaceName: str(w.workspaceName, str(w.workspaceId)),
        reconnectRequired: reconnect(w),
      })),
    })),
  );
}

export function loadSlack(client: ServiceClient) {
  return call(client, "slack", "", "GET").then((r) =>
    map(r, (v): ConnectionList<SlackWorkspace> => ({
      configured: v.configured !== false,
      workspaces: (Array.isArray(v.workspaces) ? v.workspaces : []).filter(isObject).map((w) => ({
        teamId: str(w.teamId),
        teamName: str(w.teamName, str(w.teamId)),
        userId: str(w.userId),
        reconnectRequired: reconnect(w),
      })),
    })),
  );
}

/** The provider's authorization address; anything else is refused, so the page goes nowhere else. */
export const kAuthorizeUrls: Record<Provider, string> = {
  notion: "https://api.notion.com/v1/oauth/authorize",
  slack: "https://slack.com/oauth/v2/authorize",
};

export function startConnection(
  client: ServiceClient,
  provider: Provider,
): Promise<ServiceResult<string | null>> {
  return call(client, provider, "/start", "POST", {}).then((r) =>
    map(r, (v) => {
      const url = str(v.url);
      const expected = kAuthorizeUrls[provider];
      return url === expected || url.startsWith(`${expected}?`) ? url : null;
    }),
  );
}

export function disconnect(client: ServiceClient, provider: Provider, id: string) {
  const body = provider === "notion" ? { workspaceId: id } : { teamId: id };
  return call(client, provider, "", "DELETE", body).then((r) =>
    map(r, (v) => ({ providerRevoked: v.providerRevoked !== false })),
  );
}

export function searchNotion(
  client: ServiceClient,
  workspaceId: string,
  query: string,
  cursor: string | null,
) {
  return call(client, "notion", "/search", "POST", {
    workspaceId,
    query: query.slice(0, 80),
    cursor,
  }).then((r) =>
    map(r, (v) => ({
      pages: (Array.isArray(v.pages) ? v.pages : [])
        .filter(isObject)
        .map((p): NotionPage => ({ id: str(p.id), title: str(p.title), url: str(p.url) })),
      nextCursor: typeof v.nextCursor === "string" && v.nextCursor ? v.nextCursor : null,
    })),
  );
}

export function previewNotion(client: ServiceClient, workspaceId: string, page: string) {
  return call(client, "notion", "/preview", "POST", { workspaceId, page }).then((r) =>
    map(r, (v): NotionPreview => {
      const p = isObject(v.preview) ? v.preview : {};
      return {
        previewId: str(p.previewId),
        title: str(p.title),
        markdown: str(p.markdown),
        canSave: p.canSave !== false,
        limitation: typeof p.limitation === "string" && p.limitation ? p.limitation : null,
      };
    }),
  );
}

export function previewSlack(
  client: ServiceClient,
  teamId: string,
  url: string,
  includeThread: boolean,
) {
  return call(client, "slack", "/preview", "POST", { teamId, url, includeThread }).then((r) =>
    map(r, (v): SlackPreview => {
      const p = isObject(v.preview) ? v.preview : {};
      return {
        previewId: str(p.previewId),
        title: str(p.title),
        messageCount: typeof p.messageCount === "number" ? p.messageCount : 0,
        markdown: str(p.markdown),
        truncated: p.truncated === true,
      };
    }),
  );
}

export interface SaveTarget {
  workspaceId: string;
  /** null: the workspace's root. */
  folderId: string | null;
}

export function saveImport(
  client: ServiceClient,
  provider: Provider,
  previewId: string,
  sourceId: string,
  target: SaveTarget,
) {
  const body =
    provider === "notion"
      ? { previewId, notionWorkspaceId: sourceId, ...target }
      : { previewId, teamId: sourceId, ...target };
  return call(client, provider, "/save", "POST", body).then((r) =>
    map(r, (v) => ({ noteUrl: str(v.noteUrl) })),
  );
}
