// The page's worker: runs the engine's programs on files laid out in its in-memory file system,
// one job at a time, so that the page never waits on a conversion. The engine (Emscripten's
// module factory createQuillpixEngine) is put in front of this file when the page is built.
'use strict';

const kPrograms = { quillpix: 0, quillview: 1, quillpal: 2 };
// Inputs are stamped with this time, so that every file a run writes, new or replaced, shows.
const kInputTime = 0;

let engine = null;
let jobNumber = 0;
const started = createQuillpixEngine().then((module) => {
  engine = module;
  engine.FS.mkdir('/jobs');
});

// A job's file name: relative, in '/' separated parts, none empty, '.' or '..'.
function checkName(name) {
  const parts = name.split('/');
  if (name.startsWith('/') || parts.some((part) => part === '' || part === '.' || part === '..')) {
    throw new Error(`not a relative file name: ${JSON.stringify(name)}`);
  }
  return parts;
}

function layOut(folder, inputs) {
  const { FS } = engine;
  for (const [name, bytes] of Object.entries(inputs)) {
    const parts = checkName(name);
    let path = folder;
    for (const part of parts.slice(0, -1)) {
      path += '/' + part;
      if (!FS.analyzePath(path).exists) FS.mkdir(path);
    }
    path += '/' + parts[parts.length - 1];
    FS.writeFile(path, bytes);
    FS.utime(path, kInputTime, kInputTime);
  }
}

// Every regular file under `folder` that is not an input or was written by the run.
function collect(folder, inputs, into = {}, prefix = '') {
  const { FS } = engine;
  for (const entry of FS.readdir(folder)) {
    if (entry === '.' || entry === '..') continue;
    const path = `${folder}/${entry}`;
    const name = prefix + entry;
    const stat = FS.lstat(path);
    if (FS.isDir(stat.mode)) {
      collect(path, inputs, into, name + '/');
    } else if (FS.isFile(stat.mode)) {
      if (!(name in inputs) || stat.mtime.getTime() !== kInputTime) into[name] = FS.readFile(path);
    }
  }
  return into;
}

function removeTree(path) {
  const { FS } = engine;
  for (const entry of FS.readdir(path)) {
    if (entry === '.' || entry === '..') continue;
    const inner = `${path}/${entry}`;
    if (FS.isDir(FS.lstat(inner).mode)) {
      removeTree(inner);
    } else {
      FS.unlink(inner);
    }
  }
  FS.rmdir(path);
}

function report() {
  const start = engine._quillpixReport();
  const length = engine._quillpixReportLength();
  return new TextDecoder().decode(engine.HEAPU8.subarray(start, start + length));
}

// Calls the program with its arguments as C strings, in a fresh folder holding the inputs.
function inFolder(inputs, work) {
  const folder = `/jobs/${++jobNumber}`;
  engine.FS.mkdir(folder);
  try {
    layOut(folder, inputs);
    engine.FS.chdir(folder);
    return work(folder);
  } finally {
    engine.FS.chdir('/');
    removeTree(folder);
    engine._quillpixRelease();
  }
}

function runProgram({ program, inputs, args }) {
  if (!(program in kPrograms)) throw new Error(`no program ${program}`);
  return inFolder(inputs, (folder) => {
    const strings = args.map((text) => {
      const length = engine.lengthBytesUTF8(text) + 1;
      const pointer = engine._malloc(length);
      engine.stringToUTF8(text, pointer, length);
      return pointer;
    });
    const list = engine._malloc(4 * Math.max(1, strings.length));
    strings.forEach((pointer, i) => engine.HEAPU32.set([pointer], list / 4 + i));
    let status;
    try {
      status = engine._quillpixRunProgram(kPrograms[program], strings.length, list);
    } finally {
      strings.forEach((pointer) => engine._free(pointer));
      engine._free(list);
    }
    return { status, report: report(), outputs: collect(folder, inputs) };
  });
}

// The picture as --colors reads it, for showing it as the engine sees it.
function readPicture({ name, bytes }) {
  return inFolder({ [name]: bytes }, () => {
    const length = engine.lengthBytesUTF8(name) + 1;
    const pointer = engine._malloc(length);
    engine.stringToUTF8(name, pointer, length);
    const read = engine._quillpixReadPicture(pointer);
    engine._free(pointer);
    if (!read) return { error: report() };
    const width = engine._quillpixPictureWidth();
    const height = engine._quillpixPictureHeight();
    const start = engine._quillpixPicturePixels();
    const pixels = engine.HEAPU8.slice(start, start + width * height * 4);
    return { width, height, pixels };
  });
}

self.onmessage = async ({ data }) => {
  const { id, kind } = data;
  try {
    await started;
    const result = kind === 'picture' ? readPicture(data) : runProgram(data);
    const transfer = [];
    if (result.outputs) for (const bytes of Object.values(result.outputs)) transfer.push(bytes.buffer);
    if (result.pixels) transfer.push(result.pixels.buffer);
    self.postMessage({ id, result }, transfer);
  } catch (error) {
    // An abort (memory exhausted, a fault) leaves the module unusable: the page starts another.
    const aborted = error instanceof WebAssembly.RuntimeError;
    self.postMessage({ id, error: String(error && error.message ? error.message : error), aborted });
  }
};
