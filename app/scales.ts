// The scales that come with the lab, as Scala (.scl) texts built from their
// definitions, so they are read by the same core reader as a musician's
// file.

export interface ShippedScale {
  /** The name in the list and the captions. */
  readonly name: string;
  /** The text of the scale file. */
  readonly text: string;
}

const five = (c: number) => c.toFixed(5);

function scl(file: string, description: string, pitches: readonly string[]): string {
  return [`! ${file}`, '!', description, ` ${pitches.length}`, '!', ...pitches.map((p) => ` ${p}`), ''].join('\n');
}

/** n equal steps of the period (cents), the period written as a ratio. */
function equal(n: number, periodCents: number, period: string): string[] {
  const out: string[] = [];
  for (let k = 1; k < n; k++) out.push(five((k * periodCents) / n));
  out.push(period);
  return out;
}

/**
 * The chromatic scale from E♭ to G♯ as a chain of fifths of `fifth` cents,
 * each folded into the octave above C, in ascending order.
 */
function chainOfFifths(fifth: number): number[] {
  const out: number[] = [];
  for (let k = -3; k <= 8; k++) {
    if (k === 0) continue;
    const c = k * fifth;
    out.push(c - 1200 * Math.floor(c / 1200));
  }
  return out.sort((a, b) => a - b);
}

// Quarter-comma meantone: four fifths make a pure major third two octaves
// up (5/1), so the fifth is a quarter of 1200·log2(5) cents.
const MEANTONE_FIFTH = (1200 * Math.log2(5)) / 4;

/** The shipped scales, in the order of the list. */
export const SHIPPED_SCALES: readonly ShippedScale[] = Object.freeze([
  {
    name: '19-tone equal temperament',
    text: scl('19-tet.scl', '19-tone equal temperament: 19 equal steps of the octave', equal(19, 1200, '2/1')),
  },
  {
    name: '31-tone equal temperament',
    text: scl('31-tet.scl', '31-tone equal temperament: 31 equal steps of the octave', equal(31, 1200, '2/1')),
  },
  {
    name: 'Quarter-comma meantone',
    text: scl('meantone.scl', 'Quarter-comma meantone, E♭ to G♯: fifths narrowed so that major thirds are pure 5/4',
      [...chainOfFifths(MEANTONE_FIFTH).map(five), '2/1']),
  },
  {
    name: 'Pythagorean',
    text: scl('pythagorean.scl', 'Pythagorean, E♭ to G♯: a chain of pure 3/2 fifths', [
      '2187/2048', '9/8', '32/27', '81/64', '4/3', '729/512', '3/2', '6561/4096', '27/16', '16/9', '243/128', '2/1',
    ]),
  },
  {
    name: '5-limit just major',
    text: scl('just-major.scl', '5-limit just major scale', ['9/8', '5/4', '4/3', '3/2', '5/3', '15/8', '2/1']),
  },
  {
    name: 'Bohlen–Pierce',
    text: scl('bohlen-pierce.scl', 'Bohlen–Pierce: 13 equal steps of the tritave 3/1',
      equal(13, 1200 * Math.log2(3), '3/1')),
  },
]);
