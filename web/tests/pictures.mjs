// Small picture files made and read by the page's tests: an RGBA PNG writer (for a sprite with
// transparent pixels), a 24-bit BMP writer (for large and cropped pictures) and a reader of the
// palette BMPs quillview writes.
import { deflateSync } from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// An 8-bit RGBA PNG of `width` x `height` pixels; pixel(x, y) gives [r, g, b, a].
export function rgbaPng(width, height, pixel) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // RGBA
  const rows = Buffer.alloc(height * (1 + 4 * width));
  for (let y = 0; y < height; y++) {
    const row = y * (1 + 4 * width);  // filter byte 0: none
    for (let x = 0; x < width; x++) rows.set(pixel(x, y), row + 1 + 4 * x);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A bottom-up 24-bit BMP; pixel(x, y) gives [r, g, b].
export function rgbBmp(width, height, pixel) {
  const rowLength = Math.ceil((3 * width) / 4) * 4;
  const out = Buffer.alloc(54 + rowLength * height);
  out.write('BM', 0, 'latin1');
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(54, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(24, 28);
  out.writeUInt32LE(rowLength * height, 34);
  for (let y = 0; y < height; y++) {
    const row = 54 + (height - 1 - y) * rowLength;
    for (let x = 0; x < width; x++) {
      const [r, g, b] = pixel(x, y);
      out[row + 3 * x] = b;
      out[row + 3 * x + 1] = g;
      out[row + 3 * x + 2] = r;
    }
  }
  return out;
}

// The pixels of an uncompressed 4- or 8-bit palette BMP as RGB rows: {width, height, rgb}.
export function readPaletteBmp(bytes) {
  const file = Buffer.from(bytes);
  if (file.toString('latin1', 0, 2) !== 'BM') throw new Error('not a BMP file');
  const dataOffset = file.readUInt32LE(10);
  const headerSize = file.readUInt32LE(14);
  const width = file.readInt32LE(18);
  const storedHeight = file.readInt32LE(22);
  const bits = file.readUInt16LE(28);
  if (file.readUInt32LE(30) !== 0 || (bits !== 4 && bits !== 8)) {
    throw new Error(`not an uncompressed 4- or 8-bit BMP (bits ${bits})`);
  }
  const height = Math.abs(storedHeight);
  const tableStart = 14 + headerSize;
  const rowLength = Math.ceil((bits * width) / 32) * 4;
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    const row = dataOffset + (storedHeight > 0 ? height - 1 - y : y) * rowLength;
    for (let x = 0; x < width; x++) {
      const byte = file[row + (bits === 8 ? x : x >> 1)];
      const index = bits === 8 ? byte : x & 1 ? byte & 0x0f : byte >> 4;
      const entry = tableStart + 4 * index;  // blue, green, red, reserved
      rgb.set([file[entry + 2], file[entry + 1], file[entry]], 3 * (y * width + x));
    }
  }
  return { width, height, rgb };
}
