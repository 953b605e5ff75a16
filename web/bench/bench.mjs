// The package's goals, measured in node (scripts/web --bench; not a test):
//   - every decoder case (the seed corpus and regressions) exact through the
//     package against the native decode;
//   - a 4096 x 4096 run-length file decoded in at most 0.2 x three.js's
//     TGALoader.parse, measured in the same run, and an uncompressed one no
//     slower than it;
//   - the WebAssembly module at most 64 KiB;
//   - the 218-byte file that declares 32767 x 32767 run-length pixels refused in
//     under 0.1 s;
//   - memory bounded as the native library's: what the module's memory grows by
//     for a picture, that a tiny file claiming gigabytes makes it grow by
//     nothing, and that the package gives a large picture's memory back.
// Times are the best of several rounds (--rounds N, 5 by default).

import { TGALoader } from 'three/addons/loaders/TGALoader.js';

import { decode, encode } from '../src/index.js';
import { instantiate } from '../src/instantiate.js';
import { WASM_BASE64 } from '../src/texturen-wasm.js';
import { decoderCases, nativeDecode, read } from '../test/native.js';

const roundsAt = process.argv.indexOf('--rounds');
const ROUNDS = roundsAt > 0 ? Number(process.argv[roundsAt + 1]) : 5;
const SIDE = 4096;
const KIB = 1024;
const MIB = 1024 * 1024;

const results = [];
function goal(name, value, target, met) {
  results.push({ name, value, target, met });
  console.log(`${met ? 'met   ' : 'MISSED'}  ${name}: ${value} (goal: ${target})`);
}

function best(run) {
  let fastest = Infinity;
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

// 1. The decoder's cases.
let exact = 0;
for (const path of decoderCases) {
  const native = nativeDecode(path);
  try {
    const ours = decode(read(path), { layout: 'record' });
    if (native.status === 0 && Buffer.from(ours.data).equals(native.pixels)) exact++;
  } catch (error) {
    if (error.status === native.status) exact++;
  }
}
goal('decoder cases exact through the package', `${exact} of ${decoderCases.length}`, 'all', exact === decoderCases.length);

// 2. Decoding against three.js's TGALoader, on a photo-like picture (smooth
// shading in bands, runs of a few to some hundred pixels) and on noise.
function photoLike() {
  const data = new Uint8ClampedArray(SIDE * SIDE * 4);
  for (let y = 0; y < SIDE; y++) {
    for (let x = 0; x < SIDE; x++) {
      const i = (y * SIDE + x) * 4;
      const tile = ((x >> 6) + (y >> 6)) & 1;
      data[i] = tile ? 200 : 40 + (y >> 5);
      data[i + 1] = (x >> 4) & 255;
      data[i + 2] = (y >> 4) & 255;
      data[i + 3] = 255;
    }
  }
  return { width: SIDE, height: SIDE, data };
}
function noise() {
  const data = new Uint8ClampedArray(SIDE * SIDE * 4);
  let seed = 1;
  for (let i = 0; i < data.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    data[i] = (i & 3) === 3 ? 255 : seed >>> 24;
  }
  return { width: SIDE, height: SIDE, data };
}
const three = new TGALoader();
const timeBoth = (file) => ({
  ours: best(() => decode(file)),
  theirs: best(() => three.parse(file.slice().buffer)),
});
const photo = photoLike();
const rle = encode(photo, { runLength: true });
const raw = encode(photo);
const noisy = encode(noise(), { runLength: true });
for (const [label, file, ratio, target] of [
  [`${SIDE} x ${SIDE} run-length, photo-like (${(rle.length / MIB).toFixed(1)} MiB)`, rle, 0.2, 'at most 0.2 x three.js'],
  [`${SIDE} x ${SIDE} uncompressed (${(raw.length / MIB).toFixed(1)} MiB)`, raw, 1, 'no slower than three.js'],
  [`${SIDE} x ${SIDE} run-length, noise (${(noisy.length / MIB).toFixed(1)} MiB)`, noisy, null, ''],
]) {
  const { ours, theirs } = timeBoth(file);
  const value = `${ours.toFixed(0)} ms against three.js's ${theirs.toFixed(0)} ms (${(ours / theirs).toFixed(2)} x)`;
  if (ratio === null) console.log(`        ${label}: ${value}`);
  else goal(`decode of ${label}`, value, target, ours <= ratio * theirs);
}

// 3. The module's size.
const wasmBytes = Buffer.from(WASM_BASE64, 'base64').length;
goal('the WebAssembly module', `${(wasmBytes / KIB).toFixed(1)} KiB`, 'at most 64 KiB', wasmBytes <= 64 * KIB);

// 4. The bomb: 218 bytes that declare 32767 x 32767 run-length pixels.
const bomb = new Uint8Array(218);
bomb.set([0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x7f, 0xff, 0x7f, 32, 0]);
bomb.fill(0xff, 18);
let refusal = '';
const bombTime = best(() => {
  try {
    decode(bomb);
  } catch (error) {
    refusal = error.code;
  }
});
goal('the 218-byte bomb refused', `${refusal} in ${bombTime.toFixed(2)} ms`, 'under 100 ms', refusal !== '' && bombTime < 100);

// 5. Memory: a module of its own, its memory's size before and after.
const exports = instantiate(WASM_BASE64);
function growth(file) {
  const before = exports.memory.buffer.byteLength;
  const at = exports.tw_malloc(file.length);
  new Uint8Array(exports.memory.buffer, at, file.length).set(file);
  const image = exports.tw_decode(at, file.length);
  exports.tw_image_free(image);
  exports.tw_free(at);
  return exports.memory.buffer.byteLength - before;
}
const bombGrowth = growth(bomb);
const photoGrowth = growth(rle);
goal('memory for the bomb', `${(bombGrowth / KIB).toFixed(0)} KiB`, 'nothing beyond the file', bombGrowth <= 64 * KIB);
console.log(`        memory for a ${SIDE} x ${SIDE} run-length decode: ${(photoGrowth / MIB).toFixed(0)} MiB` +
  ` (the file's ${(rle.length / MIB).toFixed(0)} MiB and the record's ${(SIDE * SIDE * 4 / MIB).toFixed(0)} MiB;` +
  ` decode() adds the RGBA copy of ${(SIDE * SIDE * 4 / MIB).toFixed(0)} MiB)`);

// And the package's own instance: what it keeps after a large decode, once the
// result is dropped (node --expose-gc lets the benchmark collect first).
if (globalThis.gc) {
  // The engine frees a let-go instance's memory some time after collecting it:
  // collect until the figure stops falling.
  const settled = async () => {
    let last = Infinity;
    for (let round = 0; round < 40; round++) {
      globalThis.gc();
      const now = process.memoryUsage().external;
      if (now >= last) return now;
      last = now;
      await new Promise((done) => setTimeout(done, 100));
    }
    return last;
  };
  await new Promise((done) => setTimeout(done, 500));
  const before = await settled();
  decode(rle);
  await new Promise((done) => setTimeout(done, 500));
  const kept = (await settled()) - before;
  goal(`memory kept by the package after a ${SIDE} x ${SIDE} decode`, `${(kept / MIB).toFixed(1)} MiB`,
    'given back', kept <= MIB);
} else {
  console.log('        (run with node --expose-gc to measure what the package keeps)');
}

const missed = results.filter((r) => !r.met).length;
console.log(`${results.length - missed} goals met, ${missed} missed`);
