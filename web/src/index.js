// texturen's TGA codec for JavaScript: the C library's decode, query and writer,
// compiled to WebAssembly (src/shim.c), behind three plain calls. Everything is
// synchronous: the module is small enough to compile at its first use, in a
// page, a worker or node, and is embedded in the package (src/texturen-wasm.js),
// so no file is fetched.

import { instantiate } from './instantiate.js';
import { WASM_BASE64 } from './texturen-wasm.js';
import { IMAGE_FIELDS, INFO_FIELDS, readRecord, text } from './records.js';

let codec = null;

// A WebAssembly memory grows and never shrinks. Once a large picture has made the
// instance's memory larger than this, the instance is let go a moment after the
// last call, and the next call makes a new one (the module stays compiled): the
// memory goes back to the JavaScript engine, as the native library's buffers go
// back to the system, while calls in a row still reuse it.
const KEPT_MEMORY_BYTES = 64 * 1024 * 1024;
const RELEASE_AFTER_MS = 250;
let release = null;

// Runs `call`, then lets go of an instance that has grown large once no call follows.
function calling(call) {
  if (release) clearTimeout(release);
  release = null;
  try {
    return call();
  } finally {
    if (codec && codec.exports.memory.buffer.byteLength > KEPT_MEMORY_BYTES) {
      release = setTimeout(() => {
        codec = null;
        release = null;
      }, RELEASE_AFTER_MS);
      // In node, a pending release keeps no program from ending.
      release.unref?.();
    }
  }
}

function places(exports, layout, count, fields) {
  if (exports[count]() !== fields.length) throw new Error('texturen: the WebAssembly module does not match its JavaScript');
  return Array.from(new Int32Array(exports.memory.buffer, exports[layout](), fields.length));
}

function load() {
  const exports = instantiate(WASM_BASE64);
  return {
    exports,
    imagePlaces: places(exports, 'tw_image_layout', 'tw_image_fields', IMAGE_FIELDS),
    infoPlaces: places(exports, 'tw_info_layout', 'tw_info_fields', INFO_FIELDS),
    infoSize: exports.tw_info_size(),
  };
}

function wasm() {
  codec ??= load();
  return codec;
}

// A zero-terminated text of the module's (a status name or text).
function moduleText(memory, at) {
  return text(new Uint8Array(memory.buffer, at));
}

/** The name of a status code's macro ("TGA_ERR_READ"), as tga_status_name gives it. */
export function statusName(status) {
  const { exports } = wasm();
  return moduleText(exports.memory, exports.tw_status_name(status));
}

/** A short sentence for a status code, as tga_status_text gives it. */
export function statusText(status) {
  const { exports } = wasm();
  return moduleText(exports.memory, exports.tw_status_text(status));
}

/** A refusal of the library: `code` the status's name, `status` its number, `reason` the record's sentence. */
export class TgaError extends Error {
  constructor(status, reason) {
    const code = statusName(status);
    super(`${code}: ${reason || statusText(status)}`);
    this.name = 'TgaError';
    this.code = code;
    this.status = status;
    this.reason = reason || statusText(status);
  }
}

// A pointer the module gave, or, where it gave 0 (its malloc failed), the
// refusal the library itself gives for memory it cannot have.
const TGA_ERR_MEMORY = -2;
function reserved(at) {
  if (at === 0) throw new TgaError(TGA_ERR_MEMORY, '');
  return at;
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError('texturen: expected the bytes of a file (an ArrayBuffer or a typed array)');
}

// Runs `use(at, size)` with a copy of `bytes` in the module's memory.
function withInput(bytes, use) {
  const { exports } = wasm();
  const input = asBytes(bytes);
  const at = reserved(exports.tw_malloc(Math.max(input.length, 1)));
  try {
    new Uint8Array(exports.memory.buffer, at, input.length).set(input);
    return use(at, input.length);
  } finally {
    exports.tw_free(at);
  }
}

/**
 * Decodes a TGA file's bytes. By default gives `{ width, height, data }` with
 * `data` a Uint8ClampedArray of R, G, B, A a pixel, rows top first, as ImageData
 * holds them. With `{ layout: 'record' }` gives the library's own form instead:
 * `data` a Uint8Array of 1 (grey), 3 (R, G, B) or 4 (R, G, B, A) bytes a pixel,
 * `channels` saying which, rows bottom first. `{ bottomFirst: true }` keeps the
 * RGBA rows bottom first, as WebGL takes a texture's rows without
 * UNPACK_FLIP_Y_WEBGL. `{ maxPixelBytes: n }` refuses, as TGA_ERR_MEMORY and
 * before any pixel is reserved, a picture whose record would take more than n
 * bytes (width * height * 1, 3 or 4, as the record layout gives it). Throws a
 * TgaError on a refusal.
 */
export function decode(bytes, options = {}) {
  return calling(() => decodeWith(bytes, options));
}

function decodeWith(bytes, options) {
  const layout = options.layout ?? 'rgba';
  if (layout !== 'rgba' && layout !== 'record') throw new TypeError(`texturen: layout is 'rgba' or 'record', not '${layout}'`);
  const limit = options.maxPixelBytes ?? 0;
  if (!Number.isSafeInteger(limit) || limit < 0) throw new TypeError('texturen: maxPixelBytes is a whole number of bytes, 0 for none');
  const { exports, imagePlaces } = wasm();
  return withInput(bytes, (at, size) => {
    const image = reserved(exports.tw_decode(at, size, limit));
    try {
      const record = readRecord(exports.memory, image, IMAGE_FIELDS, imagePlaces);
      if (record.status !== 0) throw new TgaError(record.status, record.reason);
      const { width, height } = record;
      const channels = record.bitsPerPixel / 8;
      if (layout === 'record') {
        const data = new Uint8Array(exports.memory.buffer, record.pixels, width * height * channels).slice();
        return { width, height, data, channels, bottomFirst: true };
      }
      const rgba = reserved(exports.tw_rgba(image, options.bottomFirst ? 0 : 1));
      try {
        const data = new Uint8ClampedArray(exports.memory.buffer, rgba, width * height * 4).slice();
        return options.bottomFirst ? { width, height, data, channels: 4, bottomFirst: true } : { width, height, data, channels: 4 };
      } finally {
        exports.tw_free(rgba);
      }
    } finally {
      exports.tw_image_free(image);
    }
  });
}

/**
 * What a TGA file declares, without decoding its pixels: every field of the
 * library's TgaInfo, named in camelCase (`imageType`, `colourMapLength`,
 * `softwareId`, `comments`, ...); `status` the query's own status name
 * ('TGA_OK', or 'TGA_ERR_READ' when the bytes end inside the header, with the
 * fields they reach), `loadStatus` and `loadReason` what tga_load would say.
 * `id` is the ID field's text up to its first zero, `idBytes` the bytes of it the
 * file holds.
 */
export function info(bytes) {
  return calling(() => infoOf(bytes));
}

function infoOf(bytes) {
  const { exports, infoPlaces, infoSize } = wasm();
  return withInput(bytes, (at, size) => {
    const record = reserved(exports.tw_malloc(infoSize));
    try {
      const status = exports.tw_info(at, size, record);
      const fields = readRecord(exports.memory, record, INFO_FIELDS, infoPlaces);
      const idBytes = fields.id.slice(0, fields.idBytes);
      return { status: statusName(status), ...fields, id: text(idBytes), idBytes, loadStatus: statusName(fields.loadStatus) };
    } finally {
      exports.tw_free(record);
    }
  });
}

const RUN_LENGTH = 1;
const TOP_FIRST = 2;
const COLOUR_MAP = 4;
const TGA2 = 8;

/**
 * A TGA file's bytes (a Uint8Array) for a picture: `image` is `{ width, height,
 * data }` as decode gives it or as ImageData holds it (R, G, B, A, rows top
 * first), or with `channels` 1 (grey), 3 or 4 and `bottomFirst: true` as the
 * record layout gives it. `options` are the writer's: `runLength`, `topFirst`
 * (the file's rows), `colourMap`, `id` (text of at most 255 bytes) and `tga2`
 * (the TGA 2.0 extension area and footer). Throws a TgaError on a refusal.
 */
export function encode(image, options = {}) {
  return calling(() => encodeWith(image, options));
}

function encodeWith(image, options) {
  const { width, height } = image;
  const data = asBytes(image.data);
  const pixels = width * height;
  const channels = image.channels ?? (pixels > 0 ? data.length / pixels : 4);
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 0 || height < 0) {
    throw new TypeError('texturen: width and height are whole numbers, not negative');
  }
  if (![1, 3, 4].includes(channels) || data.length !== pixels * channels) {
    throw new TypeError('texturen: data holds width * height pixels of 1, 3 or 4 bytes');
  }
  const flags = (options.runLength ? RUN_LENGTH : 0) | (options.topFirst ? TOP_FIRST : 0) |
    (options.colourMap ? COLOUR_MAP : 0) | (options.tga2 ? TGA2 : 0);
  const { exports } = wasm();
  let id = 0;
  const out = reserved(exports.tw_malloc(8));
  try {
    if (options.id != null) {
      const text = String(options.id);
      id = reserved(exports.tw_malloc(text.length + 1));
      const bytes = new Uint8Array(exports.memory.buffer, id, text.length + 1);
      for (let i = 0; i < text.length; i++) {
        const code = text.charCodeAt(i);
        if (code === 0 || code > 255) throw new TypeError('texturen: the ID is text of bytes 1 to 255 (ISO 8859-1)');
        bytes[i] = code;
      }
      bytes[text.length] = 0;
    }
    return withInput(data, (at) => {
      const status = exports.tw_encode(width, height, channels, image.bottomFirst ? 0 : 1, at, flags, id, out, out + 4);
      if (status !== 0) throw new TgaError(status, '');
      const view = new DataView(exports.memory.buffer);
      const file = view.getUint32(out, true);
      const size = view.getUint32(out + 4, true);
      const bytes = new Uint8Array(exports.memory.buffer, file, size).slice();
      exports.tw_free(file);
      return bytes;
    });
  } finally {
    if (id) exports.tw_free(id);
    exports.tw_free(out);
  }
}
