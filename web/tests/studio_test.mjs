// The page in a real browser: Debian's Chromium, headless, driven by playwright-core. The page's
// downloads are compared byte for byte with what the native programs write for the command line
// the page shows, run as a shell command in a folder holding the same files.
//   node web/tests/studio_test.mjs --page build/web/quillpix-studio.html \
//     --quillpix build/quillpix --quillview build/quillview --images ../shared/images --out DIR
// QUILLPIX_STUDIO_SCREENSHOT=docs/studio.png also saves the screenshot there.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

import { readPaletteBmp, rgbaPng, rgbBmp } from './pictures.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  if (at >= 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  throw new Error(`--${name} is required`);
}

const pagePath = resolve(option('page'));
const quillpix = resolve(option('quillpix'));
const quillview = resolve(option('quillview'));
const images = resolve(option('images'));
const out = resolve(option('out'));
const chromiumPath = option('chromium', '/usr/bin/chromium');
mkdirSync(out, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), 'quillpix-studio-test-'));

// The files the cases open: pictures of ../shared/images, a small sprite with transparent
// pixels, and an eight-colour palette file.
const files = {};
for (const name of ['captain_dialog.png', 'awards.png', 'chelsea.png', 'coffee.png', 'starfield.png',
  'retina.png']) {
  files[name] = readFileSync(join(images, name));
}
files['sprite.png'] = rgbaPng(24, 20, (x, y) => {
  const dx = x - 11.5;
  const dy = y - 9.5;
  if (dx * dx + dy * dy > 81) return [0, 0, 0, 0];  // transparent around a disc
  if (dx * dx + dy * dy > 49) return [40, 20, 90, 255];  // its outline
  return [Math.min(255, 120 + 8 * x), 60 + 6 * y, 30, y > 14 ? 160 : 255];
});
files['game.gpl'] = Buffer.from([
  'GIMP Palette', 'Name: game', 'Columns: 8', '#',
  '  0   0   0 black', '255 255 255 white', '200  40  40 red', ' 40 160  60 green',
  ' 40  60 200 blue', '240 200  60 yellow', '120  80  40 brown', '128 128 128 grey', '',
].join('\n'));

let context;
let page;
const requests = [];

before(async () => {
  const profile = join(scratch, 'profile');
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 720 },
    acceptDownloads: true,
  });
  context.on('request', (request) => requests.push(request.url()));
  page = context.pages()[0] || (await context.newPage());
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 60000 });
});

after(async () => {
  if (context) await context.close();
  rmSync(scratch, { recursive: true, force: true });
});

// --- driving the page

const kDefaults = {
  size: '', fit: 'cover', border: '#000000', 'pixel-aspect': '1:1', filter: 'lanczos',
  'crop-enabled': false, brightness: '0', contrast: '0', saturation: '100', gamma: '1',
  'colour-mode': 'build', colours: '16', limit64: false, dither: 'diffusion', 'bg-enabled': false,
  bg: '0', 'save-palette': '',
};

async function setControl(id, value) {
  const selector = `#${id}`;
  if (await page.isDisabled(selector)) return;  // the background index while it is not set
  const kind = await page.$eval(selector, (element) => element.tagName + ':' + (element.type || ''));
  if (kind.startsWith('SELECT')) {
    await page.selectOption(selector, value);
  } else if (kind === 'INPUT:checkbox') {
    await page.setChecked(selector, value);
  } else {
    await page.fill(selector, value);
  }
}

// The case's file on disk under its own name, for the page's file inputs.
function fileOnDisk(name) {
  const folder = join(scratch, 'inputs');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, name), files[name]);
  return join(folder, name);
}

async function openPicture(name) {
  await page.setInputFiles('#open-picture', fileOnDisk(name));
  await page.waitForFunction((shown) => document.getElementById('picture-name').textContent === shown,
    name);
}

// Waits until the page shows the result of the newest job asked for.
async function settle(timeout = 120000) {
  await page.waitForFunction(() => {
    const { asked, shown, busy } = document.body.dataset;
    return busy === 'false' && asked !== undefined && asked === shown;
  }, null, { timeout });
}

// Opens the case's files, sets every control (the defaults, then the case's own) and waits for
// the conversion of those settings.
async function applyCase({ picture, palette, settings = {} }) {
  if ((await page.textContent('#picture-name')) !== picture) await openPicture(picture);
  if (palette) {
    await page.setInputFiles('#open-palette', fileOnDisk(palette));
  } else if (await page.isEnabled('#clear-palette')) {
    await page.click('#clear-palette');
  }
  for (const [id, value] of Object.entries({ ...kDefaults, ...settings })) await setControl(id, value);
  await page.evaluate(() => window.quillpix.studio.convert());
  await settle();
}

async function downloadOf(button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const path = join(scratch, `download-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return { name: download.suggestedFilename(), bytes: readFileSync(path) };
}

// --- the native programs

// Runs the shown command line with sh in a fresh folder holding `inputs`, `quillpix` being the
// native build's: {status, stdout, written: name -> bytes, folder}.
function runNatively(command, inputs) {
  const folder = mkdtempSync(join(scratch, 'native-'));
  const bin = join(folder, '.bin');
  mkdirSync(bin);
  symlinkSync(quillpix, join(bin, 'quillpix'));
  for (const name of inputs) writeFileSync(join(folder, name), files[name]);
  const run = spawnSync('sh', ['-c', command], {
    cwd: folder, env: { ...process.env, PATH: `${bin}:${process.env.PATH}` }, encoding: 'utf8',
  });
  const written = {};
  for (const name of readdirSync(folder)) {
    if (name !== '.bin' && !inputs.includes(name)) written[name] = readFileSync(join(folder, name));
  }
  return { status: run.status, stdout: run.stdout, stderr: run.stderr, written, folder };
}

function quillviewNatively(folder, vkm, output) {
  const run = spawnSync(quillview, [vkm, output], { cwd: folder, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout);
  return readFileSync(join(folder, output));
}

// --- the table

// About ten settings over the shared pictures and the sprite: the files the page offers are
// those quillpix writes for the command line it shows, and its preview is quillview's picture.
const kCases = [
  { name: 'palette PNG kept as it is, saved as an Adobe table', picture: 'captain_dialog.png',
    settings: { 'colour-mode': 'keep', 'save-palette': 'act' } },
  { name: 'palette PNG at the 64-colour limit, background 3', picture: 'captain_dialog.png',
    settings: { 'colour-mode': 'keep', limit64: true, 'bg-enabled': true, bg: '3' } },
  { name: 'photo, 16 colours, diffusion, GIMP palette', picture: 'chelsea.png',
    settings: { colours: '16', 'save-palette': 'gpl' } },
  { name: 'photo, 2 colours, no dithering', picture: 'chelsea.png',
    settings: { colours: '2', dither: 'none' } },
  { name: 'photo, 64 colours, ordered, 64-colour limit, swatch PNG', picture: 'coffee.png',
    settings: { colours: '64', dither: 'ordered', limit64: true, 'save-palette': 'png' } },
  { name: 'dark sky, 256 colours, JASC palette', picture: 'starfield.png',
    settings: { colours: '256', 'save-palette': 'pal' } },
  { name: 'pixel art with transparency, 8 colours, hex list', picture: 'awards.png',
    settings: { colours: '8', 'save-palette': 'hex' } },
  { name: 'sprite with transparency, 4 colours, background 1', picture: 'sprite.png',
    settings: { colours: '4', 'bg-enabled': true, bg: '1' } },
  { name: 'sprite onto a given palette', picture: 'sprite.png', palette: 'game.gpl',
    settings: { 'colour-mode': 'keep', dither: 'ordered' } },
  { name: 'photo, given palette and 24 built beside it', picture: 'retina.png', palette: 'game.gpl',
    settings: { colours: '32', 'save-palette': 'gpl' } },
  { name: 'screen preparation: crop, size, pixel shape, filter, adjustments', picture: 'chelsea.png',
    settings: {
      size: '320x200', 'pixel-aspect': '5:6', filter: 'box', 'crop-enabled': true, contrast: '20',
      saturation: '130', gamma: '1.2', colours: '16',
    } },
];

for (const testCase of kCases) {
  test(`the page gives quillpix's files: ${testCase.name}`, async () => {
    await applyCase(testCase);
    const command = await page.textContent('#command');
    const inputs = [testCase.picture, ...(testCase.palette ? [testCase.palette] : [])];
    const native = runNatively(command, inputs);
    assert.equal(native.status, 0, `${command}\n${native.stdout}${native.stderr}`);
    assert.equal(native.stderr, '');
    assert.equal(await page.textContent('#report'), native.stdout, 'the report differs');
    assert.equal(await page.isHidden('#error'), true);

    const vkm = await downloadOf('#download-vkm');
    const vkmName = Object.keys(native.written).find((name) => name.endsWith('.vkm'));
    assert.equal(vkm.name, vkmName);
    assert.ok(vkm.bytes.equals(native.written[vkmName]), `${vkmName} differs from ${command}`);

    const format = testCase.settings['save-palette'];
    if (format) {
      const palette = await downloadOf('#download-palette');
      assert.ok(palette.name.endsWith(`.${format}`), palette.name);
      assert.ok(command.includes(` --save-palette=${palette.name}`), command);
      assert.ok(native.written[palette.name], `${command} wrote no ${palette.name}`);
      assert.ok(palette.bytes.equals(native.written[palette.name]), `${palette.name} differs`);
    } else {
      assert.equal(await page.isDisabled('#download-palette'), true);
    }
    assert.deepEqual(Object.keys(native.written).filter((name) => name !== vkmName),
      format ? [command.match(/--save-palette=(\S+)/)[1]] : []);

    // The preview's pixels are quillview's picture of the file, and its PNG is quillview's PNG.
    const shown = readPaletteBmp(quillviewNatively(native.folder, vkmName, 'view.bmp'));
    const canvas = await page.$eval('#preview', (element) => {
      const { data } = element.getContext('2d').getImageData(0, 0, element.width, element.height);
      const rgb = [];
      for (let at = 0; at < data.length; at += 4) rgb.push(data[at], data[at + 1], data[at + 2]);
      return { width: element.width, height: element.height, rgb };
    });
    assert.deepEqual([canvas.width, canvas.height], [shown.width, shown.height]);
    const differing = canvas.rgb.findIndex((value, at) => value !== shown.rgb[at]);
    assert.equal(differing, -1, `the preview differs from quillview's at pixel ${Math.floor(differing / 3)}`);
    const previewPng = await downloadOf('#download-preview');
    assert.ok(previewPng.bytes.equals(quillviewNatively(native.folder, vkmName, previewPng.name)),
      'the preview PNG differs from quillview\'s');

    // The swatches show the file's palette levels in order.
    const words = native.written[vkmName];
    const count = words.readUInt16LE(14) / 2;
    const expected = [];
    for (let i = 0; i < count; i++) {
      const word = words.readUInt16LE(16 + 2 * i);
      expected.push(`${i}: ${(word >> 10) & 31} ${(word >> 5) & 31} ${word & 31}`);
    }
    assert.deepEqual(await page.$$eval('#palette .swatch', (swatches) =>
      swatches.map((swatch) => swatch.textContent)), expected);
  });
}

// --- files quillpix refuses

const chelsea = files['chelsea.png'];
const kBadFiles = [
  { name: 'cut.png', bytes: chelsea.subarray(0, 4000) },
  { name: 'crc.png', bytes: (() => {
    const copy = Buffer.from(chelsea);
    copy[chelsea.indexOf('IDAT') + 40] ^= 0x55;  // the first IDAT's CRC no longer matches
    return copy;
  })() },
  { name: 'notes.bmp', bytes: Buffer.from('not a picture at all\n') },
  { name: 'empty.png', bytes: Buffer.alloc(0) },
];

for (const bad of kBadFiles) {
  test(`a bad file shows quillpix's own error line: ${bad.name}`, async () => {
    files[bad.name] = bad.bytes;
    await applyCase({ picture: bad.name, settings: { colours: '16' } });
    const command = await page.textContent('#command');
    const native = runNatively(command, [bad.name]);
    assert.equal(native.status, 1);
    const errors = native.stdout.split('\n').filter((line) => line.includes('Error: '))
      .map((line) => line.slice(line.indexOf('Error: ')));
    assert.equal(errors.length, 1, native.stdout);
    assert.equal(await page.textContent('#error'), errors[0]);
    assert.equal(await page.isVisible('#error'), true);
    assert.equal(await page.isDisabled('#download-vkm'), true);
    assert.equal(await page.textContent('#report'), native.stdout);
  });
}

// --- the page itself

test('a dropped picture is opened and converted', async () => {
  const before = await page.evaluate(() => Number(document.body.dataset.asked));
  const transfer = await page.evaluateHandle((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'dropped.png', { type: 'image/png' }));
    return data;
  }, [...files['sprite.png']]);
  await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
  await page.waitForFunction((n) => Number(document.body.dataset.asked) > n, before);
  await settle();
  assert.equal(await page.textContent('#picture-name'), 'dropped.png');
  assert.match(await page.textContent('#command'), /^quillpix dropped\.png /);
  assert.equal(await page.isEnabled('#download-vkm'), true);
});

test('every control is reached with the Tab key, and a slider moved by keys converts again', async () => {
  // A size and the contain fit, so that the fit and border controls are in use too.
  await applyCase({ picture: 'sprite.png', settings: { size: '320x240', fit: 'contain', colours: '8' } });
  const expected = ['open-picture', 'open-palette', 'size', 'fit', 'border', 'pixel-aspect', 'filter',
    'crop-enabled', 'crop-reset', 'crop-x', 'crop-y', 'crop-w', 'crop-h', 'brightness', 'contrast',
    'saturation', 'gamma', 'adjust-reset', 'colour-mode', 'colours-range', 'colours', 'limit64',
    'dither', 'bg-enabled', 'save-palette', 'zoom', 'show-aspect', 'copy-command', 'download-vkm',
    'download-preview', 'download-command'];
  await page.focus('body');
  const reached = new Set();
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement && document.activeElement.id));
  }
  assert.deepEqual(expected.filter((id) => !reached.has(id)), []);

  await page.focus('#colours-range');
  await page.keyboard.press('ArrowRight');
  await settle();
  assert.match(await page.textContent('#command'), / --colors=9( |$)/);
});

test('a newer job drops the stale ones', async () => {
  await applyCase({ picture: 'chelsea.png', settings: { colours: '16' } });
  const started = await page.evaluate(() => window.quillpix.studio.jobsStarted);
  for (const colours of ['3', '4', '5', '6', '7', '8']) await page.fill('#colours', colours);
  await settle();
  const startedAfter = await page.evaluate(() => window.quillpix.studio.jobsStarted);
  assert.ok(startedAfter - started < 6, `${startedAfter - started} jobs ran for 6 changes`);
  assert.match(await page.textContent('#command'), / --colors=8$/);
  assert.match(await page.textContent('#report'), /Reduced colors: .* 8 in the palette/);
});

test('a long job shows its time and can be cancelled', async () => {
  // 4096 x 4096 pixels of shading and noise: a long conversion at 256 colours.
  let seed = 1;
  files['large.bmp'] = rgbBmp(4096, 4096, (x, y) => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    const noise = seed >> 26;
    return [(x >> 4) ^ noise, (y >> 4) + noise, ((x + y) >> 5) ^ (noise << 2)];
  });
  await setControl('colours', '256');
  await openPicture('large.bmp');
  await page.waitForSelector('#cancel', { state: 'visible', timeout: 60000 });
  await page.waitForFunction(() => /^Converting… \d+\.\d s$/.test(document.getElementById('status').textContent));
  await page.click('#cancel');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Cancelled.');
  assert.equal(await page.isHidden('#cancel'), true);
  delete files['large.bmp'];
  // The engine the page starts again converts the next job.
  await applyCase({ picture: 'sprite.png', settings: { colours: '4' } });
  assert.equal(await page.isEnabled('#download-vkm'), true);
});

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

test('preview latency at 320 x 240, 16 colours (a figure, not a limit)', async () => {
  // A 320 x 240 part of the coffee photo, read by the engine and written as a BMP.
  const read = await page.evaluate(async (bytes) => {
    const picture = await window.quillpix.readPicture('coffee.png', bytes);
    return { width: picture.width, pixels: [...picture.pixels] };
  }, [...files['coffee.png']]);
  files['coffee-320.bmp'] = rgbBmp(320, 240, (x, y) => {
    const at = 4 * ((y + 80) * read.width + x + 140);
    return read.pixels.slice(at, at + 3);
  });
  await applyCase({ picture: 'coffee-320.bmp', settings: { size: '320x240', colours: '16' } });
  await page.focus('#contrast');
  const latencies = [];
  for (let i = 0; i < 6; i++) {
    const before = await page.evaluate(() => Number(document.body.dataset.asked));
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((n) => Number(document.body.dataset.asked) > n, before);
    await settle();
    latencies.push(Number(await page.getAttribute('#preview', 'data-latency')));
  }
  const native = [];
  const folder = mkdtempSync(join(scratch, 'latency-'));
  writeFileSync(join(folder, 'coffee-320.bmp'), files['coffee-320.bmp']);
  for (let i = 0; i < 5; i++) {
    const start = process.hrtime.bigint();
    spawnSync(quillpix, ['coffee-320.bmp', '--size=320x240', `--contrast=${i + 1}`, '--colors=16'],
      { cwd: folder });
    native.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  console.log(`preview latency at 320 x 240, 16 colours, after a slider change: median ` +
    `${median(latencies)} ms (least ${Math.min(...latencies)}, most ${Math.max(...latencies)}, ` +
    `${latencies.length} changes); the native quillpix on the same picture: median ` +
    `${Math.round(median(native))} ms`);
  assert.equal(latencies.every((ms) => ms > 0), true);
});

test('at 1280 x 720 nothing runs off the side, and the screenshot is saved', async () => {
  await applyCase({ picture: 'chelsea.png', settings: {
    size: '320x240', 'crop-enabled': true, colours: '16', 'save-palette': 'gpl' } });
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 1280, `the page is ${width} px wide`);
  await page.selectOption('#zoom', '1');
  await page.evaluate(() => document.activeElement.blur());
  const shot = join(out, 'studio.png');
  await page.screenshot({ path: shot });
  if (process.env.QUILLPIX_STUDIO_SCREENSHOT) {
    // A relative name is taken from the source tree's root, as the README gives it.
    const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
    copyFileSync(shot, resolve(root, process.env.QUILLPIX_STUDIO_SCREENSHOT));
  }
});

test('the page loads nothing from the network', () => {
  const outside = requests.filter((url) => !/^(file|blob|data):/.test(url));
  assert.deepEqual(outside, []);
});
