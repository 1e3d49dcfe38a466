// What the Account section's "Notifications" switch reads and changes. The AI-run notification
// controller fills it in; until then the switch has nothing behind it and stays off and disabled.

export type NotificationSwitchState =
  { kind: "loading" } | { kind: "ready"; enabled: boolean } | { kind: "load-failed" };

export interface NotificationSwitch {
  /** The same object until the state changes (a React store snapshot). */
  state(): NotificationSwitchState;
  /** Resolves true when the change was kept; false when it could not be made. */
  set(on: boolean): Promise<boolean>;
  subscribe(listener: () => void): () => void;
}

const kNotLoaded: NotificationSwitchState = { kind: "loading" };

/** The switch before any controller exists: never loads, never changes. */
export const kNoNotificationController: NotificationSwitch = {
  state: () => kNotLoaded,
  set: async () => false,
  subscribe: () => () => undefined,
};
