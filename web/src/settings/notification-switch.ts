// What the Account section's "Notifications" switch reads and changes. The AI-run notification
// controller fills it in; until then the switch has nothing behind it and stays off and disabled.

export type NotificationSwitchState =
  { kind: "loading" } | { kind: "ready"; enabled: boolean } | { kind: "load-failed" };

export interface NotificationSwitch {
  state(): NotificationSwitchState;
  /** Resolves true when the change was kept; false when it could not be made. */
  set(on: boolean): Promise<boolean>;
  subscribe(listener: () => void): () => void;
}

/** The switch before any controller exists: never loads, never changes. */
export const kNoNotificationController: NotificationSwitch = {
  state: () => ({ kind: "loading" }),
  set: async () => false,
  subscribe: () => () => undefined,
};
