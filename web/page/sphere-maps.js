// The page's sphere maps, from the project's own code built for wasm32
// (sphere_maps.cpp): the default texture, tgatool reflect's maps and a picture
// laid on as tgatool show --as-is lays it on. Each takes and gives pictures as
// the library's record holds them: 1, 3 or 4 bytes a pixel, rows bottom first.

import { instantiate } from '../src/instantiate.js';
import { WASM_BASE64 } from './sphere-maps-wasm.js';

let module = null;
const wasm = () => (module ??= instantiate(WASM_BASE64));

// The `size` bytes the module malloc'd at `at`, copied out and released.
function take(exports, at, size) {
  if (at === 0) throw new Error('the sphere map could not be made: out of memory');
  const bytes = new Uint8Array(exports.memory.buffer, at, size).slice();
  exports.tp_free(at);
  return bytes;
}

// Runs `use(at)` with a copy of the picture's pixels in the module's memory.
function withPixels(exports, pixels, use) {
  const at = exports.tp_malloc(Math.max(pixels.length, 1));
  if (at === 0) throw new Error('the picture does not fit in memory');
  new Uint8Array(exports.memory.buffer, at, pixels.length).set(pixels);
  try {
    return use(at);
  } finally {
    exports.tp_free(at);
  }
}

/** The viewer's default texture, as `tgatool sample` makes it. */
export function defaultTexture() {
  const exports = wasm();
  const side = exports.tp_sample_size();
  return { width: side, height: side, channels: 3, data: take(exports, exports.tp_sample_picture(), side * side * 3) };
}

/** tgatool reflect's map of a picture: as a photo behind the camera, or with `panorama` all round. */
export function reflect(picture, panorama) {
  const exports = wasm();
  const side = exports.tp_reflect_size();
  const map = withPixels(exports, picture.data, (at) =>
    exports.tp_reflect(at, picture.width, picture.height, picture.channels * 8, panorama ? 1 : 0));
  return { width: side, height: side, channels: 3, data: take(exports, map, side * side * 3) };
}

/** The picture as tgatool show --as-is lays it on: over white, at most 1024 pixels on its longer side. */
export function asIs(picture) {
  const exports = wasm();
  const size = exports.tp_malloc(8);
  try {
    const at = withPixels(exports, picture.data, (pixels) =>
      exports.tp_as_is(pixels, picture.width, picture.height, picture.channels * 8, size));
    const [width, height] = new Int32Array(exports.memory.buffer, size, 2);
    const channels = picture.channels === 4 ? 3 : picture.channels;
    return { width, height, channels, data: take(exports, at, width * height * channels) };
  } finally {
    exports.tp_free(size);
  }
}
