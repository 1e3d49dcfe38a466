// How long a message stays in the window's status line before it clears itself.

export const kStatusHoldMs = 5_000;
/** A message with an action button stays longer: the user may still be reaching for it. */
export const kActionHoldMs = 12_000;
