// Where an account store keeps itself. The notes, their pending versions and nothing else large
// live in IndexedDB (`orvane4:cloud`, one record per note); window storage keeps only the small
// keys under the store's prefix, and `:changes`, a counter every write moves, tells other
// windows to read the records again.

export const kCloudDatabase = "orvane4:cloud";
export const kActiveUidKey = "orvane4:cloud:active-uid";

export type StoreScope = "all" | "account";

/** `orvane4:cloud:<uid>`, with `:account` for a store of account notes only. */
export const cloudPrefix = (uid: string, scope: StoreScope) =>
  `orvane4:cloud:${uid}${scope === "account" ? ":account" : ""}`;

export const cloudKeys = (prefix: string) => ({
  cursor: `${prefix}:cursor`,
  dirty: `${prefix}:dirty`,
  reconciliations: `${prefix}:reconciliations`,
  rejected: `${prefix}:rejected`,
  changes: `${prefix}:changes`,
});
