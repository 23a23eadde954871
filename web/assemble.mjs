// Puts the page together as one file: web/studio.html with its style sheet and script inlined,
// and the worker (the engine's module, its wasm inlined by Emscripten, then web/worker.js) as a
// text script the page starts through a Blob URL. Nothing is loaded from anywhere when it opens.
//   node web/assemble.mjs ENGINE.js OUTPUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [enginePath, outputPath] = process.argv.slice(2);
if (!enginePath || !outputPath) {
  console.error('usage: node web/assemble.mjs ENGINE.js OUTPUT.html');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (name) => readFileSync(join(here, name), 'utf8');

// Text inside a script or style element must not end it early.
function inlined(text, what) {
  if (/<\/(script|style)|<!--/i.test(text)) {
    throw new Error(`${what} holds text that would end its element early`);
  }
  return text;
}

function replaceOnce(page, marker, by) {
  const at = page.indexOf(marker);
  if (at < 0 || page.indexOf(marker, at + 1) >= 0) {
    throw new Error(`studio.html must hold ${marker} once`);
  }
  return page.slice(0, at) + by + page.slice(at + marker.length);
}

const worker = `${readFileSync(enginePath, 'utf8')}\n${read('worker.js')}`;
let page = read('studio.html');
page = replaceOnce(page, '<link rel="stylesheet" href="studio.css">',
                   `<style>\n${inlined(read('studio.css'), 'studio.css')}</style>`);
page = replaceOnce(page, '<script src="studio.js"></script>',
                   `<script type="text/plain" id="quillpix-worker">\n${inlined(worker, 'the worker')}\n</script>\n` +
                   `<script>\n${inlined(read('studio.js'), 'studio.js')}</script>`);
writeFileSync(outputPath, page);
