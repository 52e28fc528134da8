// The application's logger. Errors never stop sound or drawing: every call
// into a view, overlay, chart, card or hook is guarded, and a failure is
// logged and the caller carries on. Only the first eight errors reach the
// console; later ones are counted and dropped.

const LIMIT = 8;

export interface Logger {
  warn(err: unknown): void;
  /** Calls fn; an exception is logged and yields undefined. */
  guard<A extends unknown[], R>(fn: (...args: A) => R, ...args: A): R | undefined;
  /** What was written, oldest first (at most eight), and how many were dropped. */
  messages(): { messages: string[]; dropped: number };
}

function describe(err: unknown): string {
  if (err instanceof Error) return err.stack && err.stack.includes(err.message) ? err.stack : `${err.name}: ${err.message}`;
  try {
    return String(err);
  } catch {
    return 'unprintable error';
  }
}

/** A logger whose console lines start with `prefix` ("Ondaleum:", "Ondaleum track:"). */
export function createLogger(prefix: string): Logger {
  const logged: string[] = [];
  let dropped = 0;

  function warn(err: unknown): void {
    if (logged.length >= LIMIT) {
      dropped++;
      return;
    }
    logged.push(describe(err));
    try {
      console.warn(prefix, err);
    } catch {
      // a console that throws must not turn logging into a failure
    }
  }

  return {
    warn,
    guard(fn, ...args) {
      try {
        return fn(...args);
      } catch (err) {
        warn(err);
        return undefined;
      }
    },
    messages: () => ({ messages: logged.slice(), dropped }),
  };
}
