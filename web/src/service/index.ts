// The online-service client's public surface. It reads no page globals: the page's binding
// (storage, locks, crypto, the boot record, where the web API lives) is made by the account's
// `pageServiceClient()`, above the layout that owns the web API's address rule.

export type { ServiceClient, ServiceClientDeps } from "./client";
export type {
  AuthEvent,
  AuthListener,
  LinkType,
  OAuthAuthorization,
  ServiceAuth,
  WebLocks,
} from "./auth";
export type {
  Filter,
  FilterOp,
  Order,
  Row,
  RpcOptions,
  SelectQuery,
  SelectedRows,
  Table,
} from "./data";
export type { ServiceError, ServiceResult } from "./errors";
export type { ServiceSession, ServiceUser } from "./session-store";
export type { ServiceSettings, SettingsOutcome } from "./settings";
export type { Latest, LatestWins } from "./latest-wins";
export type { SerialCycle } from "./serial-cycle";
export { createServiceClient } from "./client";
export { builtServiceSettings, checkServiceSettings, loadServiceSettings } from "./settings";
export { isUnconfigured } from "./unconfigured";
export { serialCycle } from "./serial-cycle";
export { latestWins } from "./latest-wins";
export { kDeviceRefusedText, kDeviceSignInText } from "./device-request";
export { kNetworkErrorCode, kNoSessionCode } from "./errors";
export type { ApiUrlResolver } from "./web-api";
export type { RawServiceSettings } from "./settings";
export { failWith, succeed } from "./errors";
