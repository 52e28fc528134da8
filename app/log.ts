// The application's logger and its guarded calls. Errors never stop sound
// or drawing: every call into a view, overlay, chart, card or hook goes
// through `guard` or `call`, which log and carry on. Only the first eight
// errors reach the console; later ones are counted and dropped.

const LIMIT = 8;
const logged: string[] = [];
let dropped = 0;

function describe(err: unknown): string {
  if (err instanceof Error) return err.stack && err.stack.includes(err.message) ? err.stack : `${err.name}: ${err.message}`;
  try {
    return String(err);
  } catch {
    return 'unprintable error';
  }
}

export function warn(err: unknown): void {
  if (logged.length >= LIMIT) {
    dropped++;
    return;
  }
  logged.push(describe(err));
  try {
    console.warn('Ondaleum:', err);
  } catch {
    // a console that throws must not turn logging into a failure
  }
}

/** What the logger has written, oldest first (at most eight), and how many it dropped. */
export function logMessages(): { messages: string[]; dropped: number } {
  return { messages: logged.slice(), dropped };
}

/** Calls fn; an exception is logged and yields undefined. */
export function guard<A extends unknown[], R>(fn: (...args: A) => R, ...args: A): R | undefined {
  try {
    return fn(...args);
  } catch (err) {
    warn(err);
    return undefined;
  }
}

// Entry points of other parts of the page, registered by their modules when
// they load. A missing entry point makes its effect a no-op, so each part can
// run before the ones it calls exist.
type Fn = (...args: never[]) => unknown;
const entries = new Map<string, Fn>();

/** Registers (or, with null, removes) the entry point `name`. */
export function provide(name: string, fn: Fn | null): void {
  if (typeof fn === 'function') entries.set(name, fn);
  else entries.delete(name);
}

export function has(name: string): boolean {
  return entries.has(name);
}

/** Calls the entry point `name` when present, guarded; its result or undefined. */
export function call(name: string, ...args: unknown[]): unknown {
  const fn = entries.get(name) as ((...a: unknown[]) => unknown) | undefined;
  if (!fn) return undefined;
  try {
    return fn(...args);
  } catch (err) {
    warn(err);
    return undefined;
  }
}

/** The entry point itself, for callers that must know whether it exists (e.g. feature functions). */
export function entry<F extends Fn>(name: string): F | undefined {
  return entries.get(name) as F | undefined;
}
