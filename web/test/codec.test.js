// decode, info and encode against the native library: the same records, the
// same refusals, the same file bytes.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, test } from 'node:test';

import { decode, encode, info, statusName, TgaError } from '../src/index.js';
import { decoderCases, nativeDecode, read, tgatool, tgatoolInfo } from './native.js';

const scratch = mkdtempSync(join(tmpdir(), 'texturen-web-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// The record's rows as ImageData's: RGBA, top row first.
function rgbaOf(record) {
  const { width, height, bitsPerPixel, pixels } = record;
  const bytes = bitsPerPixel / 8;
  const out = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = ((height - 1 - y) * width + x) * bytes;
      const to = (y * width + x) * 4;
      out[to] = pixels[from];
      out[to + 1] = pixels[from + (bytes >= 3 ? 1 : 0)];
      out[to + 2] = pixels[from + (bytes >= 3 ? 2 : 0)];
      out[to + 3] = bytes === 4 ? pixels[from + 3] : 255;
    }
  }
  return out;
}

test('every decoder case gives the native record, or its refusal', () => {
  let decoded = 0;
  for (const path of decoderCases) {
    const native = nativeDecode(path);
    const bytes = read(path);
    if (native.status !== 0) {
      assert.throws(() => decode(bytes), (error) => {
        assert.ok(error instanceof TgaError, path);
        assert.equal(error.status, native.status, path);
        assert.equal(error.code, statusName(native.status), path);
        assert.ok(error.reason.length > 0, `${path}: a refusal says why`);
        return true;
      });
      continue;
    }
    const record = decode(bytes, { layout: 'record' });
    assert.deepEqual([record.width, record.height, record.channels * 8], [native.width, native.height, native.bitsPerPixel], path);
    assert.ok(Buffer.from(record.data).equals(native.pixels), `${path}: the record's pixels`);
    const rgba = decode(bytes);
    assert.deepEqual([rgba.width, rgba.height], [native.width, native.height]);
    assert.ok(Buffer.from(rgba.data).equals(Buffer.from(rgbaOf(native))), `${path}: RGBA, top row first`);
    assert.ok(rgba.data instanceof Uint8ClampedArray);
    decoded++;
  }
  assert.ok(decoded > 40, `${decoded} of the cases decode`);
});

test('a refusal carries the library\'s status name and reason', () => {
  const header = new Uint8Array(18);
  header.set([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0]);
  assert.throws(() => decode(header), {
    name: 'TgaError',
    code: 'TGA_ERR_READ',
    status: -4,
    message: 'TGA_ERR_READ: the file is shorter than its header says: it has 18 bytes, the header asks for 66',
  });
  header[2] = 7;
  assert.throws(() => decode(header), { code: 'TGA_ERR_TYPE', reason: /image type 7/ });
  assert.throws(() => decode('not bytes'), TypeError);
  assert.throws(() => decode(header, { layout: 'bgr' }), TypeError);
});

test('a limit on the pixels refuses a larger picture before decoding it', () => {
  const picture = sample(3, 40, 30);
  const file = encode(picture, { runLength: true });
  const bytes = 40 * 30 * 3;
  assert.deepEqual(decode(file, { layout: 'record', maxPixelBytes: bytes }).data, picture.data);
  assert.throws(() => decode(file, { maxPixelBytes: bytes - 1 }), (error) => {
    assert.equal(error.code, 'TGA_ERR_MEMORY');
    assert.match(error.reason, new RegExp(`${bytes}\\b[^]*\\b${bytes - 1}\\b`));
    return true;
  });
  assert.throws(() => decode(file, { maxPixelBytes: -1 }), TypeError);
});

test('info gives what tgatool info reads with tga_info', () => {
  for (const path of decoderCases) {
    const ours = info(read(path));
    const theirs = tgatoolInfo(path);
    const name = basename(path);
    assert.equal(ours.fileSize, readFileSync(path).length, name);
    if (theirs.image_type == null) continue;  // a header cut short: tgatool says no more
    assert.deepEqual(
      [ours.imageType, ours.width, ours.height, ours.bitsPerPixel, ours.colourMapType, ours.colourMapLength,
        ours.colourMapEntryBits, ours.colourMapFirst, ours.idLength, ours.attributesType, ours.loadStatus],
      [theirs.image_type, theirs.width, theirs.height, theirs.bits_per_pixel, theirs.colour_map_type,
        theirs.colour_map_length, theirs.colour_map_entry_bits, theirs.colour_map_first, theirs.id_length,
        theirs.attributes_type ?? 0, theirs.status_name],
      name);
    // tgatool shows an ID of text only, and as UTF-8.
    const shown = (text) => typeof text === 'string' && /^[\x20-\x7e]*$/.test(text);
    if (shown(theirs.id)) assert.equal(ours.id, theirs.id, name);
    assert.equal(ours.hasExtensionArea, theirs.extension_area != null, name);
    if (ours.hasExtensionArea && shown(theirs.extension_area.software_id)) assert.equal(ours.softwareId, theirs.extension_area.software_id, name);
  }
  const short = info(new Uint8Array(5));
  assert.equal(short.status, 'TGA_ERR_READ');
  assert.equal(short.fileSize, 5);
});

// A picture of every depth with a few colours and runs, as the decoder gives it.
function sample(channels, width = 37, height = 5) {
  const data = new Uint8Array(width * height * channels);
  for (let i = 0; i < width * height; i++) {
    for (let c = 0; c < channels; c++) data[i * channels + c] = ((i >> 3) * 40 + c * 90) & 255;
  }
  return { width, height, data, channels, bottomFirst: true };
}

test('encode writes the bytes tgatool convert writes, in every form', () => {
  const forms = [
    [{}, []],
    [{ runLength: true }, ['--rle']],
    [{ topFirst: true }, ['--top-left']],
    [{ colourMap: true }, ['--colour-map']],
    [{ tga2: true, id: 'texturen web' }, ['--tga2', '--id', 'texturen web']],
    [{ runLength: true, topFirst: true, colourMap: true, tga2: true }, ['--rle', '--top-left', '--colour-map', '--tga2']],
  ];
  for (const channels of [1, 3, 4]) {
    const picture = sample(channels);
    const plain = join(scratch, `plain-${channels}.tga`);
    writeFileSync(plain, encode(picture, {}));
    for (const [options, flags] of forms) {
      const written = join(scratch, `written-${channels}.tga`);
      execFileSync(tgatool, ['convert', plain, written, ...flags]);
      const ours = encode(picture, options);
      assert.ok(Buffer.from(ours).equals(readFileSync(written)), `${channels} channels, ${flags.join(' ')}`);
      assert.deepEqual(decode(ours, { layout: 'record' }).data, picture.data);
    }
  }
});

test('encode takes ImageData\'s rows, top first, and gives them back', () => {
  const rgba = { width: 3, height: 2, data: new Uint8ClampedArray([...Array(24).keys()].map((v) => v * 10)) };
  for (const options of [{}, { runLength: true }, { topFirst: true }, { colourMap: true, tga2: true }]) {
    assert.deepEqual(decode(encode(rgba, options)).data, rgba.data);
  }
  const empty = encode({ width: 0, height: 0, data: new Uint8Array(0) });
  assert.deepEqual(decode(empty), { width: 0, height: 0, data: new Uint8ClampedArray(0), channels: 4 });
});

test('encode refuses what tga_encode refuses, and what is not a picture', () => {
  const many = sample(3, 300, 1);
  for (let i = 0; i < 300; i++) many.data.set([i & 255, i >> 8, 7], i * 3);
  assert.throws(() => encode(many, { colourMap: true }), { code: 'TGA_ERR_COLORMAP' });
  assert.throws(() => encode(sample(3), { id: 'x'.repeat(256) }), { code: 'TGA_ERR_TYPE' });
  assert.throws(() => encode({ width: 40000, height: 1, data: new Uint8Array(160000) }), { code: 'TGA_ERR_TYPE' });
  assert.throws(() => encode({ width: 2, height: 2, data: new Uint8Array(7) }), TypeError);
  assert.throws(() => encode({ width: 1, height: 1, data: new Uint8Array(4) }, { id: 'caf\u00e9 \u263a' }), TypeError);
});

test('after a large picture, the next calls work on the instance that follows', async () => {
  const side = 4096;
  const big = encode({ width: side, height: side, data: new Uint8ClampedArray(side * side * 4).fill(9) }, { runLength: true });
  assert.equal(decode(big).data[side * side * 4 - 1], 9);
  // The grown instance is let go a moment after the last call.
  await new Promise((done) => setTimeout(done, 400));
  const small = encode(sample(4, 3, 2));
  assert.deepEqual(decode(small, { layout: 'record' }).data, sample(4, 3, 2).data);
  assert.equal(info(big).width, side);
  assert.throws(() => decode(big.subarray(0, 30)), { code: 'TGA_ERR_READ' });
});
