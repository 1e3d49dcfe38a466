// The settings' plain side: the sections and how an address names one, the editor's look, the
// AI preferences with their account copy, and the automation status.
export * from "./sections";
export * from "./editor-prefs";
export * from "./ai-prefs";
export * from "./ai-merge";
export * from "./ai-preferences";
export * from "./automation-status";
export * from "./automation-triggers";
export * from "./answer";
export * from "./texts";
export * from "./shortcuts-table";
export * from "./version";
// The Account section, API & MCP and the account's own AI keys: their service calls and texts.
export * from "./online-call";
export * from "./account-calls";
export * from "./account-texts";
export * from "./api-access-calls";
export * from "./api-access-texts";
export * from "./ai-key-calls";
export * from "./ai-key-texts";
export * from "./notification-switch";
