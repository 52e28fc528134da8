// Adaptive quality, per view. Each view keeps the tier it last held and how
// long it must wait before climbing back into each tier, so a view that
// cannot hold a tier lowers only itself, and switching back to it starts
// where it was. The decision reads the 95th percentile of the last 60 frame
// costs: a second above 12 ms drops one tier; a stretch below 7 ms raises
// one. The stretch doubles (up to 80 s) for a tier each time the view falls
// out of that tier before it has held it for its stretch, so a view that
// cannot hold a tier stops trying it often. A tier the view had held is
// different: a load pushed it down, so its stretch stays, and once frames
// are cheap again for the stretch of the tier above, the view returns to
// it in one step, however many tiers the load cost.

const RING = 60;
const P95_INDEX = 56;
const DOWN_MS = 12;
const UP_MS = 7;
const FIRST_HOLD = 5;
const MAX_HOLD = 80;
const START_TIER = 2;
const TOP_TIER = 3;

interface Memory {
  tier: number;
  /** Seconds below the upgrade threshold needed to climb into each tier. */
  holds: number[];
  /** Seconds at the current tier so far. */
  at: number;
  /** The current tier was reached by falling: a further fall belongs to the same load. */
  fell: boolean;
  /** The tier the view held before a load pushed it down; -1 for none. */
  back: number;
}

const fresh = (): Memory => ({
  tier: START_TIER, holds: [FIRST_HOLD, FIRST_HOLD, FIRST_HOLD, FIRST_HOLD], at: 0, fell: false, back: -1,
});

export function createTierControl() {
  const ring = new Float32Array(RING);
  const sorted = new Float32Array(RING);
  const memory = new Map<string, Memory>();
  const C = {
    view: null as string | null,
    mem: fresh(),
    ri: 0,
    /** Bumped whenever the ring starts over, so a late cost cannot land in another view's ring. */
    gen: 0,
    nS: 0,
    overT: 0,
    underT: 0,
  };

  /** Decisions wait for 60 fresh frames. */
  function restart(): void {
    C.nS = 0;
    C.overT = 0;
    C.underT = 0;
  }

  /**
   * Makes `mode` the measured view and returns its tier: the one it last
   * held, or High the first time. Staying on the same view changes nothing.
   */
  function enter(mode: string): number {
    if (mode === C.view) return C.mem.tier;
    C.view = mode;
    let mem = memory.get(mode);
    if (!mem) {
      mem = fresh();
      memory.set(mode, mem);
    }
    C.mem = mem;
    ring.fill(0);
    C.ri = 0;
    C.gen++;
    restart();
    return mem.tier;
  }

  /** The measured view's tier was set from outside (or by `decide`). */
  function set(tier: number): void {
    if (tier !== C.mem.tier) {
      C.mem.fell = tier < C.mem.tier;
      C.mem.at = 0;
    }
    C.mem.tier = tier;
    restart();
  }

  /** Stores one frame's cost; returns where it went, for `amend`. */
  function record(ms: number): { slot: number; gen: number } {
    const slot = C.ri;
    ring[slot] = ms;
    C.ri = (C.ri + 1) % RING;
    return { slot, gen: C.gen };
  }

  /**
   * Raises a stored cost to `ms` once more of the frame is known (its
   * deferred drawing, a late next frame). Returns by how much it rose.
   */
  function amend(at: { slot: number; gen: number }, ms: number): number {
    if (at.gen !== C.gen || !(ms > ring[at.slot])) return 0;
    const rise = ms - ring[at.slot];
    ring[at.slot] = ms;
    return rise;
  }

  /**
   * One frame of tier control, `real` seconds after the last: the tier the
   * view should be at now (the same when nothing changes).
   */
  function decide(real: number, tier: number): number {
    const m = C.mem;
    m.at += real;
    if (++C.nS < RING) return tier;
    sorted.set(ring);
    sorted.sort();
    const p95 = sorted[P95_INDEX];
    C.overT = p95 > DOWN_MS ? C.overT + real : 0;
    C.underT = p95 < UP_MS ? C.underT + real : 0;
    if (C.overT >= 1 && tier > 0) {
      if (!m.fell && m.at >= m.holds[tier]) m.back = Math.max(m.back, tier);
      else if (!m.fell) m.holds[tier] = Math.min(2 * m.holds[tier], MAX_HOLD);
      return tier - 1;
    }
    if (tier < TOP_TIER && C.underT >= m.holds[tier + 1]) {
      const to = Math.max(tier + 1, m.back);
      m.back = -1;
      return to;
    }
    return tier;
  }

  /** For diagnostics. */
  function snapshot() {
    return {
      view: C.view, nS: C.nS, overT: C.overT, underT: C.underT, ring: Array.from(ring),
      views: Object.fromEntries([...memory].map(([k, m]) => [k, { tier: m.tier, holds: m.holds.slice(), back: m.back }])),
    };
  }

  return { enter, set, record, amend, decide, restart, snapshot };
}

export type TierControl = ReturnType<typeof createTierControl>;
