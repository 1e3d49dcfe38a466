// The one way a plain module tells its readers it changed: a set of listeners, and a value
// behind it for the stores that hold one. Listeners run in the order they subscribed; one added
// or removed while a change is told takes effect from the next change.

export interface Listeners {
  /** Adds a listener; the answer removes it. */
  add(listener: () => void): () => void;
  /** Calls every listener. */
  notify(): void;
  clear(): void;
}

export function createListeners(): Listeners {
  const listeners = new Set<() => void>();
  return {
    add(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    notify() {
      for (const listener of Array.from(listeners)) listener();
    },
    clear: () => listeners.clear(),
  };
}

export interface Store<T> {
  get(): T;
  /** Replaces the value and tells the listeners; the same value tells nobody. */
  set(next: T): void;
  /** A new value made of the old one and the changed fields. */
  update(patch: Partial<T>): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let value = initial;
  const listeners = createListeners();
  const set = (next: T) => {
    if (next === value) return;
    value = next;
    listeners.notify();
  };
  return {
    get: () => value,
    set,
    update: (patch) => set({ ...value, ...patch }),
    subscribe: listeners.add,
  };
}
