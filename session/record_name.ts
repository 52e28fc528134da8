// How a saved analysis names its recording: the file's own name, and its
// format in the words the command line's decoder uses for the same
// containers, so a record saved here and one printed by `ondaleum analyze`
// for the same file read alike.

import { stemOf } from '../base/save';
/** What names a recording: its file, else its label; the example by itself. */
interface Named {
  label: string;
  file?: { name: string } | null;
  demo?: boolean;
}

const FORMATS: Readonly<Record<string, string>> = {
  wav: 'WAV (Microsoft)',
  wave: 'WAV (Microsoft)',
  flac: 'FLAC (Free Lossless Audio Codec)',
  ogg: 'OGG (OGG Container format)',
  oga: 'OGG (OGG Container format)',
  opus: 'OGG (OGG Container format)',
  mp3: 'MPEG-1/2 Audio',
};

/** The file's name, or the label of a recording that has no file (the example). */
export function recordFile(info: Named): string {
  return info.file?.name || info.label || 'audio';
}

/** The container's name; the example is rendered in the page; anything unknown is "audio". */
export function recordFormat(info: Named): string {
  if (info.demo) return 'rendered';
  const ext = /\.([A-Za-z0-9]+)$/.exec(info.file?.name ?? '')?.[1]?.toLowerCase() ?? '';
  return FORMATS[ext] ?? 'audio';
}

/** The recording's name without its extension, for the names of saved files. */
export function recordStem(info: Named | null): string {
  if (!info) return 'Track';
  if (info.demo || !info.file) return info.demo ? 'Example track' : info.label || 'Track';
  return stemOf(info.file.name);
}
