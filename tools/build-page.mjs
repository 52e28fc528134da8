// Bundles the page's TypeScript with esbuild and writes the page folder the
// packer reads: index.html and guide.html with their one inline script and
// one inline style block, links.js, the favicon and the fonts. Also bundles
// the facades for Node tests and benchmarks.
//
//   node tools/build-page.mjs <source-root> <build-dir>
import { build } from 'esbuild';
import { existsSync } from 'node:fs';
import { mkdir, readFile, writeFile, copyFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';

const [root, out] = process.argv.slice(2).map((p) => resolve(p));
if (!root || !out) {
  console.error('usage: build-page.mjs <source-root> <build-dir>');
  process.exit(2);
}
const pageDir = join(out, 'page');
const nodeDir = join(out, 'node');

// `import src from 'bundle-text:./worker.ts'` yields the bundled worker as a
// string, so the page can start it from a blob: URL without a second asset.
const bundleText = {
  name: 'bundle-text',
  setup(b) {
    b.onResolve({ filter: /^bundle-text:/ }, (args) => ({
      path: resolve(args.resolveDir, args.path.slice('bundle-text:'.length)),
      namespace: 'bundle-text',
    }));
    b.onLoad({ filter: /.*/, namespace: 'bundle-text' }, async (args) => {
      const r = await build({ ...common, entryPoints: [args.path], write: false, format: 'iife' });
      return { contents: r.outputFiles[0].text, loader: 'text', watchFiles: [args.path] };
    });
  },
};

const common = {
  bundle: true,
  minify: !process.env.ONDALEUM_KEEP_NAMES,
  target: ['es2022'],
  legalComments: 'none',
  logLevel: 'warning',
  absWorkingDir: root,
};

async function bundleString(entry, extra = {}) {
  const r = await build({ ...common, entryPoints: [join(root, entry)], write: false, format: 'iife', plugins: [bundleText], ...extra });
  return r.outputFiles[0].text.trim();
}

async function cssString(entry) {
  const r = await build({ ...common, entryPoints: [join(root, entry)], write: false, loader: { '.css': 'css' } });
  return r.outputFiles[0].text.trim();
}

// The template carries the markers /*@STYLE@*/ and /*@SCRIPT@*/ inside its one
// <style> and one <script> element.
async function page(template, script, style, name) {
  const html = await readFile(join(root, template), 'utf8');
  const js = await bundleString(script);
  const css = await cssString(style);
  if (/<\/script/i.test(js) || /<\/style/i.test(css)) {
    throw new Error(`${name}: bundled code contains a closing tag`);
  }
  for (const m of ['/*@SCRIPT@*/', '/*@STYLE@*/']) {
    if (html.split(m).length !== 2) throw new Error(`${template}: needs exactly one ${m}`);
  }
  const text = html.replace('/*@STYLE@*/', () => css).replace('/*@SCRIPT@*/', () => js);
  await writeFile(join(pageDir, name), text);
}

await mkdir(pageDir, { recursive: true });
await mkdir(nodeDir, { recursive: true });

await page('app/index.html', 'app/main.ts', 'app/index.css', 'index.html');
await page('guide/guide.html', 'guide/guide.ts', 'guide/guide.css', 'guide.html');
await writeFile(join(pageDir, 'links.js'), await bundleString('app/links.ts'));
await copyFile(join(root, 'assets/favicon.svg'), join(pageDir, 'favicon.svg'));

const fonts = join(pageDir, 'assets/fonts');
await mkdir(fonts, { recursive: true });
await copyFile(join(root, 'assets/fonts/fonts.css'), join(fonts, 'fonts.css'));
const fs = join(root, 'node_modules/@fontsource');
// Instrument Sans is the variable font (weight axis): one file serves the
// three weights the page asks for, each rendered at its own weight.
const fsVariable = join(root, 'node_modules/@fontsource-variable');
const fontFiles = [
  [join(fs, 'marcellus/files/marcellus-latin-400-normal.woff2'), 'marcellus-400.woff2'],
  [join(fsVariable, 'instrument-sans/files/instrument-sans-latin-wght-normal.woff2'), 'instrument-sans-400.woff2'],
  [join(fs, 'ibm-plex-mono/files/ibm-plex-mono-latin-400-normal.woff2'), 'ibm-plex-mono-400.woff2'],
  [join(fs, 'ibm-plex-mono/files/ibm-plex-mono-latin-500-normal.woff2'), 'ibm-plex-mono-500.woff2'],
  [join(fs, 'marcellus/LICENSE'), 'marcellus-OFL.txt'],
  [join(fsVariable, 'instrument-sans/LICENSE'), 'instrument-sans-OFL.txt'],
  [join(fs, 'ibm-plex-mono/LICENSE'), 'ibm-plex-mono-OFL.txt'],
];
for (const [from, to] of fontFiles) await copyFile(from, join(fonts, to));

// Node tests and benchmarks import page logic through a `node-entry.ts` in a
// source folder: binding/node-entry.ts becomes <build>/node/core.mjs, and
// <folder>/node-entry.ts becomes <build>/node/<folder>.mjs.
for (const folder of ['binding', 'base', 'app', 'views', 'overlays', 'vibe', 'scan', 'panel', 'guide']) {
  const entry = join(root, folder, 'node-entry.ts');
  if (!existsSync(entry)) continue;
  await build({
    ...common,
    minify: false,
    entryPoints: [entry],
    outfile: join(nodeDir, folder === 'binding' ? 'core.mjs' : `${folder}.mjs`),
    format: 'esm',
    platform: 'node',
    plugins: [bundleText],
  });
}
