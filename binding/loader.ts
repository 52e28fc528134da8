// Loads core.wasm, the standalone WebAssembly build of the numeric core, and
// gives the facades safe access to its memory. No Emscripten glue: the
// module's only imports are the memory-growth notice and WASI's proc_exit
// (reached only when the C++ side aborts).
//
// Typed-array views over module memory are re-created whenever the memory
// has grown (growth detaches the old ArrayBuffer), so a facade must take a
// view after its last call into the module, never keep one across calls.

import { ABI_VERSION } from './abi_version';

export { ABI_VERSION };

/** The exports every build of core.wasm carries; facades cast for their own. */
export interface CoreExports {
  readonly memory: WebAssembly.Memory;
  malloc(bytes: number): number;
  free(ptr: number): void;
  _initialize?: () => void;
  readonly [name: string]: unknown;
}

export type ModuleSource = BufferSource | WebAssembly.Module;

/** The page and core.wasm come from different builds. */
export class AbiMismatch extends Error {
  constructor(readonly page: number, readonly module: number | null) {
    super(
      `The lab's page and its sound analysis module (core.wasm) come from different builds ` +
        `(the page speaks version ${page}, the module ${module ?? 'none'}). Rebuild the lab so they match.`,
    );
    this.name = 'AbiMismatch';
  }
}

export class CoreAbort extends Error {
  constructor(code: number) {
    super(`core.wasm aborted (exit code ${code})`);
    this.name = 'CoreAbort';
  }
}

/** Where each field of a record lies (binding/records.hpp), in float64 from the record's start. */
export interface Layout<K extends string> {
  /** The record's length in float64 values (0 for a list of codes). */
  readonly size: number;
  readonly at: Readonly<Record<K, number>>;
}

/**
 * A list of codes (binding/records.hpp) as a map both ways between the page's
 * names and the module's codes.
 */
export interface Codes<P extends string> {
  /** The code of a page name; `fallback`'s for a name the list lacks. */
  code(name: string | undefined, fallback: P): number;
  /** The page name of a code, or undefined for a code outside the list. */
  name(code: number): P | undefined;
}

/** The module lacks a record or a field the page reads: they come from different builds. */
export class LayoutMismatch extends Error {
  constructor(what: string) {
    super(`The lab's sound analysis module (core.wasm) has no ${what}. Rebuild the lab so the page and the module match.`);
    this.name = 'LayoutMismatch';
  }
}

const utf8 = new TextDecoder('utf-8');
const utf8Out = new TextEncoder();

/** One instance of core.wasm with its memory helpers. */
export class WasmCore {
  readonly exports: CoreExports;
  private buffer: ArrayBuffer | null = null;
  private u8view = new Uint8Array(0);
  private u32view = new Uint32Array(0);
  private f32view = new Float32Array(0);
  private f64view = new Float64Array(0);
  private readonly scratchPtr = new Map<string, number>();
  private readonly scratchSize = new Map<string, number>();
  private layouts: Record<string, { size: number; at: Record<string, number> }> | null = null;

  constructor(instance: WebAssembly.Instance) {
    this.exports = instance.exports as unknown as CoreExports;
    // A module of another build would answer calls with other meanings:
    // refuse it before anything reads its memory.
    const version = typeof this.exports.ondaleum_abi_version === 'function'
      ? (this.exports.ondaleum_abi_version as () => number)()
      : null;
    if (version !== ABI_VERSION) throw new AbiMismatch(ABI_VERSION, version);
    // Static constructors (the consonance constants among them) run here.
    this.exports._initialize?.();
  }

  private refresh(): void {
    const b = this.exports.memory.buffer;
    if (b === this.buffer) return;
    this.buffer = b;
    this.u8view = new Uint8Array(b);
    this.u32view = new Uint32Array(b);
    this.f32view = new Float32Array(b);
    this.f64view = new Float64Array(b);
  }

  /** Views over the whole memory, current as of this call. */
  get u8(): Uint8Array { this.refresh(); return this.u8view; }
  get u32(): Uint32Array { this.refresh(); return this.u32view; }
  get f32(): Float32Array { this.refresh(); return this.f32view; }
  get f64(): Float64Array { this.refresh(); return this.f64view; }

  /** Allocates `bytes` (8-byte aligned); throws when the module is out of memory. */
  alloc(bytes: number): number {
    const ptr = this.exports.malloc(Math.max(8, bytes));
    if (!ptr) throw new RangeError(`core.wasm: cannot allocate ${bytes} bytes`);
    return ptr;
  }

  free(ptr: number): void {
    if (ptr) this.exports.free(ptr);
  }

  /**
   * A buffer of at least `bytes` kept under `name` and reused from call to
   * call, for per-frame work that must not allocate. Valid until the next
   * scratch() call with the same name.
   */
  scratch(name: string, bytes: number): number {
    const have = this.scratchSize.get(name) ?? -1;
    if (have >= bytes) return this.scratchPtr.get(name)!;
    const old = this.scratchPtr.get(name);
    if (old) this.exports.free(old);
    this.scratchPtr.delete(name);
    this.scratchSize.delete(name);
    const size = Math.max(64, bytes * 2 > 1 << 20 ? bytes : bytes * 2);
    const ptr = this.alloc(size);
    this.scratchPtr.set(name, ptr);
    this.scratchSize.set(name, size);
    return ptr;
  }

  /** Copies a typed array into module memory at ptr. */
  put(ptr: number, data: ArrayBufferView): void {
    this.refresh();
    const src = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    this.u8view.set(src, ptr);
  }

  /** UTF-8 text of `len` bytes at `ptr`. */
  text(ptr: number, len: number): string {
    this.refresh();
    return utf8.decode(this.u8view.subarray(ptr, ptr + len));
  }

  /** The text an export left in the module's text buffer, given the byte length it returned. */
  textOut(len: number): string {
    return this.text((this.exports.abi_text_ptr as () => number)(), len);
  }

  /**
   * The layout of one record (or list of codes) by name, checked to hold
   * every field the facade reads; read once, when the facade is bound.
   */
  layout<K extends string>(record: string, fields: readonly K[]): Layout<K> {
    this.layouts ??= JSON.parse(this.textOut((this.exports.abi_layouts_json as () => number)()));
    const l = this.layouts![record];
    if (!l) throw new LayoutMismatch(`record ${record}`);
    for (const f of fields) if (!(f in l.at)) throw new LayoutMismatch(`field ${record}.${f}`);
    return l as Layout<K>;
  }

  /**
   * A list of codes by name, `names` pairing each page name with its code's
   * name in the module; checked like a layout.
   */
  codes<P extends string>(list: string, names: Readonly<Record<P, string>>): Codes<P> {
    const at = this.layout(list, Object.values<string>(names)).at as Record<string, number>;
    const byName = new Map<string, number>();
    const byCode = new Map<number, P>();
    for (const p of Object.keys(names) as P[]) {
      byName.set(p, at[names[p]]);
      byCode.set(at[names[p]], p);
    }
    return {
      code: (name, fallback) => byName.get(name as string) ?? byName.get(fallback)!,
      name: (code) => byCode.get(code),
    };
  }

  /** Encodes a string as UTF-8. */
  static utf8(s: string): Uint8Array {
    return utf8Out.encode(s);
  }
}

function imports(): WebAssembly.Imports {
  return {
    env: {
      // The views are re-created lazily on the next access instead.
      emscripten_notify_memory_growth: () => undefined,
    },
    wasi_snapshot_preview1: {
      proc_exit: (code: number) => {
        throw new CoreAbort(code);
      },
    },
  };
}

/** Compiles (when given bytes) and instantiates core.wasm. */
export async function loadCore(source: ModuleSource): Promise<WasmCore> {
  const module = source instanceof WebAssembly.Module ? source : await WebAssembly.compile(source);
  return new WasmCore(await WebAssembly.instantiate(module, imports()));
}

/**
 * Instantiates an already compiled module synchronously, for a worker that
 * received the page's `WebAssembly.Module` and must answer at once.
 */
export function loadCoreSync(module: WebAssembly.Module): WasmCore {
  return new WasmCore(new WebAssembly.Instance(module, imports()));
}
