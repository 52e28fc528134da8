// One owner for everything that outlives a call: event listeners, observers,
// timers, animation frames, subscriptions. Whatever a part of the page sets
// up goes through an owner, and `dispose` releases it in reverse order, so a
// view switched away or a dialog closed leaves nothing behind. Owners nest:
// a child is disposed with its parent.

type Release = () => void;

export interface Owner {
  /** Adds a listener and keeps the means to remove it. */
  listen<K extends keyof HTMLElementEventMap>(
    target: HTMLElement, type: K, fn: (e: HTMLElementEventMap[K]) => void, opts?: AddEventListenerOptions): void;
  listen(target: EventTarget, type: string, fn: (e: Event) => void, opts?: AddEventListenerOptions): void;
  /** Keeps an observer (resize, intersection, mutation) until disposal. */
  observe<T extends { disconnect(): void }>(observer: T): T;
  /** A timer, cleared on disposal. */
  timeout(fn: () => void, ms: number): void;
  /** An animation frame, cancelled on disposal unless it already ran. */
  frame(fn: (ts: number) => void): void;
  /** Any other release to run on disposal (a store subscription, a media query). */
  adopt(release: Release): void;
  /** A nested owner disposed with this one (or on its own before). */
  child(): Owner;
  /**
   * Releases everything, newest first; a child also leaves its parent. The
   * owner may be used again afterwards (a child then holds on its own).
   */
  dispose(): void;
  /** How many things are held, children included (for tests and diagnostics). */
  readonly size: number;
}

export function createOwner(onError: (err: unknown) => void = () => {}, detach?: () => void): Owner {
  const held: Release[] = [];
  const children = new Set<Owner>();

  function hold(release: Release): Release {
    held.push(release);
    return () => {
      const i = held.lastIndexOf(release);
      if (i >= 0) held.splice(i, 1);
    };
  }

  const owner: Owner = {
    listen(target: EventTarget, type: string, fn: (e: never) => void, opts?: AddEventListenerOptions) {
      const l = fn as unknown as EventListener;
      target.addEventListener(type, l, opts);
      hold(() => target.removeEventListener(type, l, opts));
    },
    observe(observer) {
      hold(() => observer.disconnect());
      return observer;
    },
    timeout(fn, ms) {
      let drop: Release = () => {};
      const id = setTimeout(() => {
        drop();
        fn();
      }, ms);
      drop = hold(() => clearTimeout(id));
    },
    frame(fn) {
      let drop: Release = () => {};
      const id = requestAnimationFrame((ts) => {
        drop();
        fn(ts);
      });
      drop = hold(() => cancelAnimationFrame(id));
    },
    adopt(release) {
      hold(release);
    },
    child() {
      let drop: Release = () => {};
      // Disposed on its own, the child also leaves this owner.
      const c = createOwner(onError, () => {
        children.delete(c);
        drop();
      });
      children.add(c);
      drop = hold(() => c.dispose());
      return c;
    },
    dispose() {
      while (held.length) {
        const release = held.pop()!;
        try {
          release();
        } catch (err) {
          onError(err);
        }
      }
      detach?.();
    },
    get size() {
      let n = held.length - children.size;
      for (const c of children) n += c.size;
      return n;
    },
  };
  return owner;
}
