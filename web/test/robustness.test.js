// The library's promises through the package: the fuzz corpus and the inputs
// that once failed go through decode and info without a crash or a hang, every
// refusal a TgaError; a file cut short or damaged is refused with a reason, or
// decoded, exactly as the native library does with the same bytes.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { decode, encode, info, TgaError } from '../src/index.js';
import { build, decoderCases, files, nativeDecode, read, root } from './native.js';

const scratch = mkdtempSync(join(tmpdir(), 'texturen-web-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// decode's outcome, as the test compares it with the native one.
function outcome(bytes) {
  try {
    const { width, height, data } = decode(bytes, { layout: 'record' });
    return { status: 0, width, height, data };
  } catch (error) {
    assert.ok(error instanceof TgaError, `not a TgaError: ${error}`);
    assert.ok(error.reason.length > 0, 'a refusal says why');
    return { status: error.status, reason: error.reason };
  }
}

function assertNative(bytes, label) {
  const path = join(scratch, 'case.tga');
  writeFileSync(path, bytes);
  const native = nativeDecode(path);
  const ours = outcome(bytes);
  assert.equal(ours.status, native.status, label);
  if (native.status === 0) assert.ok(Buffer.from(ours.data).equals(native.pixels), `${label}: pixels`);
}

test('the fuzz corpus and regressions: no crash, no hang, every refusal an error', { timeout: 120000 }, () => {
  const corpus = ['read', 'decode', 'write', 'encode'].flatMap((target) => [
    ...files(join(build, 'fuzz-seeds', target)),
    ...files(join(root, 'fuzz', 'regressions', target)).filter((path) => !path.endsWith('.md')),
  ]);
  assert.ok(corpus.length > 100, `${corpus.length} inputs`);
  for (const path of corpus) {
    const bytes = read(path);
    outcome(bytes);
    const fields = info(bytes);
    assert.ok(['TGA_OK', 'TGA_ERR_READ'].includes(fields.status), path);
  }
});

test('a file cut short is refused with a reason, as the native library refuses it', { timeout: 120000 }, () => {
  for (const path of decoderCases) {
    const bytes = read(path);
    for (const length of new Set([0, 1, 17, 18, 19, bytes.length >> 1, bytes.length - 27, bytes.length - 1])) {
      if (length >= 0 && length < bytes.length) assertNative(bytes.subarray(0, length), `${path} cut to ${length}`);
    }
  }
});

test('a damaged file is refused with a reason or decoded, as the native library does', { timeout: 120000 }, () => {
  // The same damage every run: a small linear congruential generator.
  let seed = 20270104;
  const next = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 8;
  for (const path of decoderCases) {
    const bytes = read(path);
    if (bytes.length < 18) continue;
    for (let round = 0; round < 4; round++) {
      const damaged = bytes.slice();
      // One byte of the header, and one anywhere.
      damaged[next() % 18] ^= 1 << (next() % 8);
      damaged[next() % damaged.length] = next() & 255;
      assertNative(damaged, `${path}, damage ${round}`);
    }
  }
});

test('every decodable case, written in every form and decoded again, is the same picture', { timeout: 120000 }, () => {
  let written = 0;
  for (const path of decoderCases) {
    let picture;
    try {
      picture = decode(read(path), { layout: 'record' });
    } catch {
      continue;
    }
    for (let form = 0; form < 16; form++) {
      const options = { runLength: !!(form & 1), topFirst: !!(form & 2), colourMap: !!(form & 4), tga2: !!(form & 8), id: 'x' };
      let file;
      try {
        file = encode(picture, options);
      } catch (error) {
        // A colour map holds at most 256 colours.
        assert.ok(options.colourMap && error.code === 'TGA_ERR_COLORMAP', `${path}, form ${form}: ${error}`);
        continue;
      }
      assert.deepEqual(decode(file, { layout: 'record' }).data, picture.data, `${path}, form ${form}`);
      written++;
    }
  }
  assert.ok(written > 500, `${written} files written`);
});
