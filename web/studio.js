// quillpix studio: the engine (our C++ compiled to WebAssembly) runs in a worker; this file
// offers it to scripts as window.quillpix and drives the page through the same calls.
'use strict';

// ---------------------------------------------------------------------------------------------
// The engine in its worker.

class CancelledError extends Error {
  constructor() {
    super('cancelled');
    this.name = 'CancelledError';
  }
}

// One worker, one job at a time in the order asked. cancel() ends the worker, and with it the
// job under way, and starts a fresh one.
class Engine {
  constructor(source) {
    this.url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    this.queue = [];
    this.busy = null;
    this.nextId = 1;
    this.spawn();
  }

  spawn() {
    this.worker = new Worker(this.url);
    this.worker.onmessage = ({ data }) => this.finish(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(new Error(`the engine stopped: ${event.message || 'unknown failure'}`));
    };
  }

  // Resolves to the worker's result for `message`.
  submit(message) {
    return new Promise((resolve, reject) => {
      this.queue.push({ message: { ...message, id: this.nextId++ }, resolve, reject });
      this.pump();
    });
  }

  pump() {
    if (this.busy || this.queue.length === 0) return;
    this.busy = this.queue.shift();
    this.busy.startedAt = performance.now();
    this.worker.postMessage(this.busy.message);
  }

  finish(data) {
    const job = this.busy;
    if (!job || job.message.id !== data.id) return;
    this.busy = null;
    if (data.error !== undefined) {
      job.reject(new Error(data.error));
      if (data.aborted) this.restart();
    } else {
      job.resolve(data.result);
    }
    this.pump();
  }

  // The worker died under a job: that job fails, the others go on in a new worker.
  fail(error) {
    const job = this.busy;
    this.busy = null;
    this.restart();
    if (job) job.reject(error);
    this.pump();
  }

  restart() {
    this.worker.terminate();
    this.spawn();
  }

  // Ends the job under way and every queued one (they reject with CancelledError).
  cancel() {
    const dropped = [this.busy, ...this.queue].filter(Boolean);
    this.busy = null;
    this.queue = [];
    this.restart();
    for (const job of dropped) job.reject(new CancelledError());
  }

  // Milliseconds the job under way has run, or null.
  runningFor() {
    return this.busy ? performance.now() - this.busy.startedAt : null;
  }
}

function toBytes(value) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value)) return Uint8Array.from(value);
  throw new TypeError('an input must be a Uint8Array, an ArrayBuffer or an array of bytes');
}

function makeApi(engine) {
  const runProgram = (program, inputs, args) => {
    const files = {};
    for (const [name, bytes] of Object.entries(inputs || {})) files[name] = toBytes(bytes);
    if (!Array.isArray(args) || args.some((arg) => typeof arg !== 'string')) {
      return Promise.reject(new TypeError('args must be an array of strings'));
    }
    return engine.submit({ kind: 'run', program, inputs: files, args });
  };
  return {
    // quillpix on `args` (the words after the program's name) in a folder holding `inputs`
    // (file name -> bytes): resolves to {status, report, outputs}, outputs mapping each file
    // the run wrote to its bytes.
    run: (inputs, args) => runProgram('quillpix', inputs, args),
    // The same for 'quillpix', 'quillview' or 'quillpal'.
    runProgram,
    // A PNG or BMP read as quillpix --colors reads it: {width, height, pixels (RGBA)}, or
    // {error} with the program's error line.
    readPicture: (name, bytes) => engine.submit({ kind: 'picture', name, bytes: toBytes(bytes) }),
    // Ends the job under way and every queued one; they reject with an error named
    // 'CancelledError'.
    cancel: () => engine.cancel(),
  };
}

// ---------------------------------------------------------------------------------------------
// What the page shows, from the files the engine writes.

// A VKM file's fields and pixels as quillview reads them; null for a file too short to be one.
function decodeVkm(bytes) {
  if (bytes.length < 16) return null;
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  const vkm = {
    background: bytes[5],
    format: bytes[7],
    width: word(8),
    height: word(10),
    colours: [],
  };
  const count = word(14) / 2;
  for (let i = 0; i < count; i++) vkm.colours.push(word(16 + 2 * i));
  const workWidth = vkm.format === 2 ? vkm.width : (vkm.width + 1) >> 1;
  vkm.rowLength = workWidth + (workWidth & 1);
  vkm.pixels = bytes.subarray(16 + 2 * count);
  if (vkm.pixels.length < vkm.rowLength * vkm.height) return null;
  vkm.index = (x, y) => {
    const byte = vkm.pixels[y * vkm.rowLength + (vkm.format === 2 ? x : x >> 1)];
    if (vkm.format === 2) return byte;
    return x & 1 ? byte & 0x0f : byte >> 4;
  };
  return vkm;
}

// A level 0-24 as 8 bits, as quillview expands it: level x 255 / 24, rounded.
function expandLevel(level) {
  return Math.min(255, Math.floor((level * 255 + 12) / 24));
}

function levelsOf(word) {
  return [(word >> 10) & 0x1f, (word >> 5) & 0x1f, word & 0x1f];
}

// quillview shows an index beyond the palette in this colour.
const kMissingColour = [254, 0, 254];

function drawVkm(canvas, vkm) {
  canvas.width = vkm.width;
  canvas.height = vkm.height;
  const context = canvas.getContext('2d');
  const image = context.createImageData(vkm.width, vkm.height);
  const shown = vkm.colours.map((word) => levelsOf(word).map(expandLevel));
  let at = 0;
  for (let y = 0; y < vkm.height; y++) {
    for (let x = 0; x < vkm.width; x++) {
      const colour = shown[vkm.index(x, y)] || kMissingColour;
      image.data[at] = colour[0];
      image.data[at + 1] = colour[1];
      image.data[at + 2] = colour[2];
      image.data[at + 3] = 255;
      at += 4;
    }
  }
  context.putImageData(image, 0, 0);
}

// The error lines of a report: from "Error: " to the end of its line (a step's error may end a
// line that the step began).
function errorLines(report) {
  return report.split('\n').filter((line) => line.includes('Error: '))
    .map((line) => line.slice(line.indexOf('Error: ')));
}

// A word for a POSIX shell: quoted when it holds anything but plain characters.
function shellWord(word) {
  if (/^[A-Za-z0-9_./:=,#+%@-]+$/.test(word) && !word.startsWith('#')) return word;
  return `'${word.replace(/'/g, `'\\''`)}'`;
}

// The name quillpix derives from an input's: leading dots skipped, cut at the first dot.
function baseName(name) {
  return name.replace(/^.*\//, '').replace(/^\.+/, '').replace(/\..*$/, '') || 'picture';
}

function download(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---------------------------------------------------------------------------------------------
// The page.

const $ = (id) => document.getElementById(id);

// A job that has run this long is ended rather than waited for when a newer one is asked for.
const kRestartAfterMs = 800;
// The elapsed time is shown once a job has run this long.
const kShowProgressAfterMs = 250;

class Studio {
  constructor(api, engine) {
    this.api = api;
    this.engine = engine;
    this.picture = null;  // {name, bytes, width, height}
    this.palette = null;  // {name, bytes}
    this.shown = null;    // the job whose result the page shows
    this.running = null;  // the page's job under way
    this.wanted = null;   // the newest job asked for, not started yet
    this.serial = 0;
    this.crop = null;     // {x, y, w, h} in the picture's pixels
    this.bindControls();
    this.bindFiles();
    this.bindCropBox();
    this.refreshControls();
  }

  // --- settings to arguments

  screenSize() {
    const size = $('size').value;
    if (size === '') return null;
    if (size === 'custom') {
      return { w: Number($('size-w').value), h: Number($('size-h').value) };
    }
    const [w, h] = size.split('x').map(Number);
    return { w, h };
  }

  pixelAspect() {
    const value = $('pixel-aspect').value;
    if (value === 'custom') return [Number($('aspect-a').value), Number($('aspect-b').value)];
    return value.split(':').map(Number);
  }

  // The words after the program's name. The switch scan stops at the first word that does not
  // begin with --, so `--bg nn` goes last.
  argumentsFor(pictureName) {
    const args = [pictureName];
    if ($('crop-enabled').checked && this.crop) {
      const { x, y, w, h } = this.crop;
      args.push(`--crop=${x},${y},${w},${h}`);
    }
    const size = this.screenSize();
    if (size) {
      args.push(`--size=${size.w}x${size.h}`);
      const fit = $('fit').value;
      if (fit !== 'cover') args.push(`--fit=${fit}`);
      const border = $('border').value.toUpperCase();
      if (fit === 'contain' && border !== '#000000') args.push(`--border=${border}`);
    }
    const [a, b] = this.pixelAspect();
    if (a !== b || a !== 1) args.push(`--pixel-aspect=${a}:${b}`);
    if ($('filter').value !== 'lanczos') args.push(`--filter=${$('filter').value}`);
    for (const [id, plain] of [['brightness', 0], ['contrast', 0], ['saturation', 100], ['gamma', 1]]) {
      const value = Number($(id).value);
      if (value !== plain) args.push(`--${id}=${value}`);
    }
    const build = $('colour-mode').value === 'build';
    if (build) args.push(`--colors=${$('colours').value}`);
    if ($('limit64').checked) args.push('--64');
    if ((build || this.palette) && $('dither').value !== 'diffusion') {
      args.push(`--dither=${$('dither').value}`);
    }
    if (this.palette) args.push(`--palette=${this.palette.name}`);
    const format = $('save-palette').value;
    if (format) args.push(`--save-palette=${this.paletteFileName(pictureName, format)}`);
    if ($('bg-enabled').checked) args.push('--bg', String(Number($('bg').value)));
    return args;
  }

  // --- jobs

  // Asks for a conversion with the current settings: the newest request replaces one not yet
  // started, and a job that has run long is ended for it.
  convert() {
    if (!this.picture) return;
    const args = this.argumentsFor(this.picture.name);
    // A control fires both input and change for one move: the same job is not asked for twice.
    const key = JSON.stringify(args);
    const same = (job) => job && job.key === key && job.picture === this.picture &&
      job.palette === this.palette;
    const latest = this.wanted || this.running || this.shown;
    if (same(latest)) return;
    const inputs = { [this.picture.name]: this.picture.bytes };
    if (this.palette) inputs[this.palette.name] = this.palette.bytes;
    document.body.dataset.asked = String(++this.serial);
    this.wanted = {
      serial: this.serial,
      key,
      picture: this.picture,
      palette: this.palette,
      inputs,
      args,
      askedAt: performance.now(),
    };
    if (!this.running) {
      this.startWanted();
    } else if (this.engine.runningFor() > kRestartAfterMs) {
      this.engine.cancel();
    }
  }

  async startWanted() {
    const job = this.wanted;
    this.wanted = null;
    this.running = job;
    this.jobsStarted = (this.jobsStarted || 0) + 1;
    document.body.dataset.busy = 'true';
    this.showProgress();
    try {
      const result = await this.api.run(job.inputs, job.args);
      this.show(job, result);
    } catch (error) {
      if (error.name !== 'CancelledError') {
        this.showFailure(/\bOOM\b/.test(error.message)
          ? 'The engine ran out of memory (a page may use 2 GB): try a smaller picture.'
          : `The engine failed: ${error.message}`);
      } else if (!this.wanted) {
        this.setStatus('Cancelled.');
      }
      document.body.dataset.shown = String(job.serial);
    } finally {
      this.running = null;
      if (this.wanted) {
        this.startWanted();
      } else {
        this.stopProgress();
        document.body.dataset.busy = 'false';
      }
    }
  }

  cancel() {
    this.wanted = null;
    this.engine.cancel();
  }

  showProgress() {
    if (this.progressTimer) return;
    const tick = () => {
      const elapsed = this.engine.runningFor();
      if (elapsed !== null && elapsed > kShowProgressAfterMs) {
        this.setStatus(`Converting… ${(elapsed / 1000).toFixed(1)} s`);
        $('cancel').hidden = false;
      }
    };
    this.progressTimer = setInterval(tick, 100);
  }

  stopProgress() {
    clearInterval(this.progressTimer);
    this.progressTimer = null;
    $('cancel').hidden = true;
  }

  setStatus(text) {
    $('status').textContent = text;
  }

  show(job, result) {
    const shownAt = performance.now();
    const vkmName = Object.keys(result.outputs).find((name) => name.toLowerCase().endsWith('.vkm'));
    const errors = errorLines(result.report);
    this.shown = { ...job, result, vkmName, previewPng: null };
    $('report').textContent = result.report;
    $('command').textContent = ['quillpix', ...job.args].map(shellWord).join(' ');
    $('copy-command').disabled = false;
    $('download-command').disabled = false;
    const vkm = result.status === 0 && vkmName ? decodeVkm(result.outputs[vkmName]) : null;
    const error = $('error');
    error.hidden = errors.length === 0;
    error.textContent = errors.join('\n');
    $('download-vkm').disabled = !vkm;
    $('download-preview').disabled = !vkm;
    $('download-palette').disabled = !(vkm && this.savedPaletteName());
    const preview = $('preview');
    if (!vkm) {
      preview.width = preview.height = 0;
      $('palette').replaceChildren();
      $('preview-size').textContent = '';
      this.setStatus(result.status === 0 ? 'Done.' : `quillpix ended with status ${result.status}.`);
    } else {
      drawVkm(preview, vkm);
      this.scalePreview();
      this.showPalette(vkm);
      $('preview-size').textContent = `${vkm.width} × ${vkm.height}, ${vkm.colours.length} colours`;
      const latency = Math.round(shownAt - job.askedAt);
      preview.dataset.latency = String(latency);
      this.setStatus(`Preview shown ${latency} ms after the change.`);
    }
    preview.dataset.serial = String(job.serial);
    document.body.dataset.shown = String(job.serial);
  }

  showFailure(message) {
    const error = $('error');
    error.hidden = false;
    error.textContent = message;
    this.setStatus('Failed.');
  }

  // The palette file --save-palette writes: the picture's name with the format's extension, or
  // with "-palette" added when that would name an input (a .png swatch of a .png picture).
  paletteFileName(pictureName, format) {
    const name = `${baseName(pictureName)}.${format}`;
    const taken = [pictureName, this.palette && this.palette.name];
    return taken.includes(name) ? `${baseName(pictureName)}-palette.${format}` : name;
  }

  savedPaletteName() {
    const saved = this.shown && this.shown.args.find((arg) => arg.startsWith('--save-palette='));
    if (!saved) return null;
    const name = saved.slice('--save-palette='.length);
    return this.shown.result.outputs[name] ? name : null;
  }

  scalePreview() {
    const canvas = $('preview');
    const zoom = Number($('zoom').value);
    let [a, b] = $('show-aspect').checked ? this.pixelAspect() : [1, 1];
    if (!(a > 0 && b > 0)) [a, b] = [1, 1];
    const wide = a >= b ? a / b : 1;
    const tall = b > a ? b / a : 1;
    canvas.style.width = `${canvas.width * zoom * wide}px`;
    canvas.style.height = `${canvas.height * zoom * tall}px`;
  }

  showPalette(vkm) {
    const swatches = vkm.colours.map((word, index) => {
      const levels = levelsOf(word);
      const [r, g, b] = levels.map(expandLevel);
      const swatch = document.createElement('div');
      swatch.className = index === vkm.background ? 'swatch background' : 'swatch';
      swatch.title = `index ${index}: levels ${levels.join(', ')} (#${[r, g, b]
        .map((c) => c.toString(16).padStart(2, '0')).join('')})` +
        (index === vkm.background ? ', the background index' : '');
      const colour = document.createElement('span');
      colour.style.background = `rgb(${r}, ${g}, ${b})`;
      swatch.append(colour, `${index}: ${levels.join(' ')}`);
      return swatch;
    });
    $('palette').replaceChildren(...swatches);
  }

  // --- downloads

  async downloadPreview() {
    const shown = this.shown;
    if (!shown || !shown.vkmName) return;
    const name = `${baseName(shown.vkmName)}-preview.png`;
    if (!shown.previewPng) {
      const result = await this.api.runProgram('quillview',
        { [shown.vkmName]: shown.result.outputs[shown.vkmName] }, [shown.vkmName, name]);
      if (result.status !== 0 || !result.outputs[name]) {
        this.showFailure(errorLines(result.report)[0] || 'quillview wrote no preview.');
        return;
      }
      shown.previewPng = result.outputs[name];
    }
    download(name, shown.previewPng, 'image/png');
  }

  // --- files

  async openPicture(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = file.name.replace(/[/\\]/g, '_') || 'picture.png';
    this.picture = { name, bytes, width: 0, height: 0 };
    $('picture-name').textContent = name;
    this.crop = null;
    $('crop-enabled').checked = false;
    const original = $('original');
    original.width = original.height = 0;
    $('original-size').textContent = '';
    // A job on the last picture is stale: it would hold up reading this one.
    if (this.running) this.cancel();
    let read = {};
    try {
      read = await this.api.readPicture(name, bytes);
    } catch (error) {
      if (error.name !== 'CancelledError') this.showFailure(`The engine failed: ${error.message}`);
    }
    if (read.pixels && this.picture && this.picture.bytes === bytes) {
      this.picture.width = read.width;
      this.picture.height = read.height;
      original.width = read.width;
      original.height = read.height;
      original.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(read.pixels.buffer), read.width, read.height), 0, 0);
      $('original-size').textContent = `${read.width} × ${read.height}`;
      this.resetCrop();
      this.scaleOriginal();
    }
    this.convert();
  }

  async openPalette(file) {
    const name = file.name.replace(/[/\\]/g, '_') || 'palette.gpl';
    this.palette = { name, bytes: new Uint8Array(await file.arrayBuffer()) };
    $('palette-name').textContent = name;
    $('clear-palette').disabled = false;
    this.refreshControls();
    this.convert();
  }

  bindFiles() {
    $('open-picture').addEventListener('change', (event) => {
      const [file] = event.target.files;
      if (file) this.openPicture(file);
      event.target.value = '';
    });
    $('open-palette').addEventListener('change', (event) => {
      const [file] = event.target.files;
      if (file) this.openPalette(file);
      event.target.value = '';
    });
    $('clear-palette').addEventListener('click', () => {
      this.palette = null;
      $('palette-name').textContent = 'no palette file';
      $('clear-palette').disabled = true;
      this.refreshControls();
      this.convert();
    });
    let depth = 0;
    const hint = $('drop-hint');
    document.addEventListener('dragenter', (event) => {
      event.preventDefault();
      depth++;
      hint.hidden = false;
    });
    document.addEventListener('dragleave', () => {
      if (--depth <= 0) {
        depth = 0;
        hint.hidden = true;
      }
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      depth = 0;
      hint.hidden = true;
      for (const file of event.dataTransfer.files) {
        if (/\.(png|bmp)$/i.test(file.name) && !event.shiftKey) {
          this.openPicture(file);
        } else {
          this.openPalette(file);
        }
      }
    });
  }

  // --- controls

  bindControls() {
    const form = $('settings');
    form.addEventListener('input', (event) => this.changed(event.target));
    form.addEventListener('change', (event) => this.changed(event.target));
    $('colours-range').addEventListener('input', () => {
      $('colours').value = $('colours-range').value;
    });
    $('colours').addEventListener('input', () => {
      $('colours-range').value = $('colours').value;
    });
    $('adjust-reset').addEventListener('click', () => {
      for (const [id, plain] of [['brightness', 0], ['contrast', 0], ['saturation', 100], ['gamma', 1]]) {
        $(id).value = plain;
      }
      this.changed($('brightness'));
    });
    $('zoom').addEventListener('change', () => this.scalePreview());
    $('show-aspect').addEventListener('change', () => this.scalePreview());
    $('cancel').addEventListener('click', () => this.cancel());
    $('copy-command').addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText($('command').textContent);
        this.setStatus('Command line copied.');
      } catch {
        const range = document.createRange();
        range.selectNodeContents($('command'));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        this.setStatus('Command line selected: copy it with Ctrl+C.');
      }
    });
    $('download-vkm').addEventListener('click', () => {
      const { vkmName, result } = this.shown;
      download(vkmName, result.outputs[vkmName]);
    });
    $('download-palette').addEventListener('click', () => {
      const name = this.savedPaletteName();
      if (name) download(name, this.shown.result.outputs[name]);
    });
    $('download-preview').addEventListener('click', () => this.downloadPreview());
    $('download-command').addEventListener('click', () => {
      const text = `${$('command').textContent}\n`;
      download(`${baseName(this.shown.args[0])}-quillpix.sh`, new TextEncoder().encode(text),
               'text/plain');
    });
  }

  // Controls that do nothing with the others' values are disabled, and their switches left out.
  refreshControls() {
    for (const output of document.querySelectorAll('output')) {
      output.textContent = $(output.htmlFor.value).value;
    }
    $('custom-size').hidden = $('size').value !== 'custom';
    $('custom-aspect').hidden = $('pixel-aspect').value !== 'custom';
    const sized = $('size').value !== '';
    $('fit').disabled = !sized;
    $('border').disabled = !sized || $('fit').value !== 'contain';
    const build = $('colour-mode').value === 'build';
    $('colours').disabled = $('colours-range').disabled = !build;
    $('dither').disabled = !build && !this.palette;
    $('bg').disabled = !$('bg-enabled').checked;
  }

  changed(target) {
    this.refreshControls();
    const cropOn = $('crop-enabled').checked;
    $('crop-box').hidden = !cropOn || !this.picture || !this.picture.width;
    if (target && target.closest('#crop-fields')) this.cropFromFields();
    if (target && ['size', 'size-w', 'size-h', 'pixel-aspect', 'aspect-a', 'aspect-b'].includes(target.id)) {
      this.fitCropToShape();
    }
    if (target && target.id === 'crop-enabled' && cropOn && !this.crop) this.resetCrop();
    this.placeCropBox();
    if (target && (target.id === 'zoom' || target.id === 'show-aspect')) return;
    this.convert();
  }

  // --- the crop box, in the picture's pixels

  // The screen's shape as seen (width over height), or null when no size is chosen.
  screenShape() {
    const size = this.screenSize();
    if (!size || !(size.w > 0 && size.h > 0)) return null;
    const [a, b] = this.pixelAspect();
    return (size.w * (a > 0 ? a : 1)) / (size.h * (b > 0 ? b : 1));
  }

  // The largest crop of the screen's shape, centred.
  resetCrop() {
    const picture = this.picture;
    if (!picture || !picture.width) return;
    const shape = this.screenShape() || picture.width / picture.height;
    let w = picture.width;
    let h = Math.round(w / shape);
    if (h > picture.height) {
      h = picture.height;
      w = Math.max(1, Math.min(picture.width, Math.round(h * shape)));
    }
    h = Math.max(1, h);
    this.crop = {
      x: Math.floor((picture.width - w) / 2), y: Math.floor((picture.height - h) / 2), w, h,
    };
    this.cropToFields();
  }

  fitCropToShape() {
    if (!this.crop) return;
    const shape = this.screenShape();
    if (!shape) return;
    const picture = this.picture;
    const centreX = this.crop.x + this.crop.w / 2;
    const centreY = this.crop.y + this.crop.h / 2;
    let w = this.crop.w;
    let h = Math.max(1, Math.round(w / shape));
    if (h > picture.height) {
      h = picture.height;
      w = Math.max(1, Math.round(h * shape));
    }
    if (w > picture.width) {
      w = picture.width;
      h = Math.max(1, Math.min(picture.height, Math.round(w / shape)));
    }
    this.crop = this.clampCrop({ x: Math.round(centreX - w / 2), y: Math.round(centreY - h / 2), w, h });
    this.cropToFields();
  }

  clampCrop({ x, y, w, h }) {
    const picture = this.picture;
    w = Math.max(1, Math.min(Math.round(w), picture.width));
    h = Math.max(1, Math.min(Math.round(h), picture.height));
    x = Math.max(0, Math.min(Math.round(x), picture.width - w));
    y = Math.max(0, Math.min(Math.round(y), picture.height - h));
    return { x, y, w, h };
  }

  cropToFields() {
    for (const key of ['x', 'y', 'w', 'h']) $(`crop-${key}`).value = this.crop[key];
    this.placeCropBox();
  }

  cropFromFields() {
    if (!this.picture || !this.picture.width) return;
    const value = (key) => Number($(`crop-${key}`).value);
    this.crop = this.clampCrop({ x: value('x'), y: value('y'), w: value('w'), h: value('h') });
    $('crop-enabled').checked = true;
  }

  originalScale() {
    const canvas = $('original');
    return canvas.width ? canvas.getBoundingClientRect().width / canvas.width : 1;
  }

  scaleOriginal() {
    const canvas = $('original');
    const box = $('original-box');
    if (!canvas.width) return;
    const fit = Math.min((box.clientWidth - 2) / canvas.width, (box.clientHeight - 2) / canvas.height);
    const scale = fit >= 1 ? Math.min(4, Math.floor(fit)) : fit;
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
    this.placeCropBox();
  }

  placeCropBox() {
    const box = $('crop-box');
    box.hidden = !$('crop-enabled').checked || !this.crop;
    if (box.hidden) return;
    const scale = this.originalScale();
    box.style.left = `${this.crop.x * scale}px`;
    box.style.top = `${this.crop.y * scale}px`;
    box.style.width = `${this.crop.w * scale}px`;
    box.style.height = `${this.crop.h * scale}px`;
  }

  // Moves or resizes the crop by (dx, dy) picture pixels; a resize keeps the screen's shape.
  adjustCrop(dx, dy, resize) {
    if (!this.crop) return;
    let { x, y, w, h } = this.crop;
    if (resize) {
      const shape = this.screenShape();
      w += dx || (shape ? dy * shape : 0);
      h = shape ? w / shape : h + dy;
    } else {
      x += dx;
      y += dy;
    }
    this.crop = this.clampCrop({ x, y, w, h });
    this.cropToFields();
    this.convert();
  }

  bindCropBox() {
    const box = $('crop-box');
    box.addEventListener('keydown', (event) => {
      const step = event.ctrlKey || event.altKey ? 10 : 1;
      const moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
      const move = moves[event.key];
      if (!move) return;
      event.preventDefault();
      this.adjustCrop(move[0], move[1], event.shiftKey);
    });
    box.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      box.focus();
      const rect = box.getBoundingClientRect();
      const resize = event.clientX > rect.right - 14 && event.clientY > rect.bottom - 14;
      const start = { x: event.clientX, y: event.clientY, crop: { ...this.crop } };
      const scale = this.originalScale();
      box.setPointerCapture(event.pointerId);
      const move = (moveEvent) => {
        const dx = (moveEvent.clientX - start.x) / scale;
        const dy = (moveEvent.clientY - start.y) / scale;
        const shape = this.screenShape();
        if (resize) {
          const w = start.crop.w + dx;
          const h = shape ? w / shape : start.crop.h + dy;
          this.crop = this.clampCrop({ x: start.crop.x, y: start.crop.y, w, h });
        } else {
          this.crop = this.clampCrop({ ...start.crop, x: start.crop.x + dx, y: start.crop.y + dy });
        }
        this.cropToFields();
        this.convert();
      };
      const up = () => {
        box.removeEventListener('pointermove', move);
        box.removeEventListener('pointerup', up);
      };
      box.addEventListener('pointermove', move);
      box.addEventListener('pointerup', up);
    });
    $('crop-reset').addEventListener('click', () => {
      $('crop-enabled').checked = true;
      this.resetCrop();
      this.changed($('crop-enabled'));
    });
    window.addEventListener('resize', () => this.scaleOriginal());
  }
}

// ---------------------------------------------------------------------------------------------

(function start() {
  const source = document.getElementById('quillpix-worker');
  if (!source) {
    $('status').textContent = 'The engine is missing: build the page with scripts/build-web.sh.';
    return;
  }
  const engine = new Engine(source.textContent);
  const api = makeApi(engine);
  window.quillpix = api;
  const studio = new Studio(api, engine);
  api.studio = studio;
  api.ready = api.run({}, []).then(() => {
    $('status').textContent = 'Ready: open a PNG or BMP picture, or drop one here.';
    document.body.dataset.ready = 'true';
  });
})();
