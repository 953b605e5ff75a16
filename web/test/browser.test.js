// The page in Debian's Chromium, headless, with WebGL through SwiftShader, the
// software renderer: it loads and draws the default frame, takes a dropped
// picture, turns on the arrow keys, and its frames match the native viewer's
// frames of the same textures (tgatool show --png, on Mesa under Xvfb). The
// package runs in a Web Worker there too.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launch, serve, waitFor as waitForState, web } from '../scripts/browser.mjs';
import { decode, encode } from '../src/index.js';
import { build, tgatool } from './native.js';

const scratch = mkdtempSync(join(tmpdir(), 'texturen-web-'));
const WIDTH = 800;
const HEIGHT = 600;

let site;
let browser;
let page;

before(async () => {
  site = await serve();
  browser = await launch();
  page = await browser.newPage({ viewport: { width: 820, height: 660 } });
  page.on('pageerror', (error) => console.error('page:', error));
});

after(async () => {
  await browser?.close();
  site?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const waitFor = (state) => waitForState(page, state);

// The canvas's frame: R, G, B, A, rows bottom first, as glReadPixels reads the viewer's.
async function frame() {
  const base64 = await page.evaluate(() => {
    const gl = document.querySelector('#view').getContext('webgl2');
    const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
    gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = '';
    for (const byte of pixels) text += String.fromCharCode(byte);
    return btoa(text);
  });
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

// The native viewer's first frame of `picture` as tgatool show makes it: R, G, B, rows bottom first.
function nativeFrame(picture, ...options) {
  const png = join(scratch, 'native.png');
  const tga = join(scratch, 'native.tga');
  execFileSync(tgatool, ['show', ...options, '--png', png, picture], {
    env: { ...process.env, TEXTUREN_VIEWER: join(build, 'viewer', 'texturen') },
  });
  execFileSync(tgatool, ['convert', png, tga]);
  const record = decode(readFileSync(tga), { layout: 'record' });
  assert.deepEqual([record.width, record.height, record.channels], [WIDTH, HEIGHT, 3]);
  return record.data;
}

// How far two frames are apart: the mean difference of a channel over the
// frame, and the share of pixels that differ by more than DIFFERENT in a channel.
const DIFFERENT = 48;
function distance(ours, native) {
  let sum = 0;
  let differing = 0;
  for (let i = 0; i < WIDTH * HEIGHT; i++) {
    let worst = 0;
    for (let c = 0; c < 3; c++) {
      const d = Math.abs(ours[i * 4 + c] - native[i * 3 + c]);
      sum += d;
      worst = Math.max(worst, d);
    }
    if (worst > DIFFERENT) differing++;
  }
  return { mean: sum / (WIDTH * HEIGHT * 3), differing: differing / (WIDTH * HEIGHT) };
}

// Two rasterisers of the same triangles, lit at the same vertices: edge pixels
// fall on one side or the other, and the mipmaps are filtered a little
// differently (Mesa's gluBuild2DMipmaps boxes, Chromium's generateMipmap), so
// colours along the silhouette and in the finest detail of the reflection may
// differ; a wrong camera, light, material, teapot or sphere map moves or
// recolours whole regions, far beyond these bounds.
const TOLERANCE = { mean: 1, differing: 0.005 };
function assertMatches(ours, native, label) {
  const apart = distance(ours, native);
  console.log(`${label}: mean difference ${apart.mean.toFixed(2)} a channel, ${(100 * apart.differing).toFixed(2)}% of pixels differ by more than ${DIFFERENT}`);
  assert.ok(apart.mean <= TOLERANCE.mean && apart.differing <= TOLERANCE.differing, `${label}: ${JSON.stringify(apart)}`);
}

async function drop(name, bytes, mode) {
  await page.selectOption('#mode', mode);
  await page.evaluate(async ({ name, base64 }) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    document.body.dataset.state = 'busy';
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { name, base64: Buffer.from(bytes).toString('base64') });
}

// A photo-like picture: a sky over green ground, a red sun at the top left.
function photo() {
  const width = 320;
  const height = 200;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const sun = Math.hypot(x - 60, y - 40) < 25;
      const sky = y < 120;
      const colour = sun ? [230, 40, 30] : sky ? [90 + y, 140 + y / 2, 250] : [40, 120 + ((x >> 4) & 1) * 60, 40];
      data.set([...colour, 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

test('the page draws the default frame, as the native viewer draws it', async () => {
  await page.goto(`${site.origin}/page/index.html`);
  await waitFor('ready');
  const renderer = await page.evaluate(() => {
    const gl = document.querySelector('#view').getContext('webgl2');
    const debug = gl.getExtension('WEBGL_debug_renderer_info');
    return debug ? gl.getParameter(debug.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  });
  console.log(`WebGL 2 renderer: ${renderer}`);
  assertMatches(await frame(), nativeFrame(join(build, 'textur.tga'), '--as-is'), 'default frame');
});

// The native viewer's frame after `keys` (xdotool's names), R, G, B rows bottom first.
function nativeTurnedFrame(keys) {
  const out = join(scratch, 'turned.rgb');
  execFileSync('/usr/bin/python3', [join(web, 'test', 'turned_frame.py'), join(build, 'viewer', 'texturen'),
    join(build, 'textur.tga'), out, ...keys]);
  const topFirst = readFileSync(out);
  const row = WIDTH * 3;
  const bottomFirst = new Uint8Array(topFirst.length);
  for (let y = 0; y < HEIGHT; y++) bottomFirst.set(topFirst.subarray((HEIGHT - 1 - y) * row, (HEIGHT - y) * row), y * row);
  return bottomFirst;
}

test('the arrow keys turn the teapot 2 degrees about the screen\'s axes, as the native viewer\'s do', { timeout: 120000 }, async () => {
  const start = await frame();
  const keys = [...Array(6).fill('Left'), ...Array(4).fill('Up')];
  for (const key of keys) await page.keyboard.press(`Arrow${key}`);
  const turned = await frame();
  assertMatches(turned, nativeTurnedFrame(keys), 'after 6 x Left, 4 x Up');
  assert.ok(distance(turned, start.filter((_, i) => i % 4 !== 3)).mean > 1, 'the keys turn it');
  for (const key of [...Array(4).fill('Down'), ...Array(6).fill('Right')]) await page.keyboard.press(`Arrow${key}`);
  const back = await frame();
  // Turns undone: the first frame again, but for a rounding in the matrices.
  assert.ok(distance(back, start.filter((_, i) => i % 4 !== 3)).mean < 0.05, 'turns undone give the frame back');
  await page.keyboard.press('a');
  assert.deepEqual(await frame(), back, 'other keys do not turn');
});

test('a dropped picture is reflected or laid on as tgatool show makes it', { timeout: 180000 }, async () => {
  const picture = photo();
  const tga = join(scratch, 'photo.tga');
  const png = join(scratch, 'photo.png');
  writeFileSync(tga, encode(picture, { runLength: true }));
  execFileSync(tgatool, ['convert', tga, png]);
  const defaultFrame = await frame();
  for (const [name, mode, options] of [
    ['photo.tga', 'photo', []],
    ['photo.png', 'photo', []],
    ['photo.tga', 'panorama', ['--panorama']],
    ['photo.png', 'as-is', ['--as-is']],
  ]) {
    const path = join(scratch, name);
    await drop(name, readFileSync(path), mode);
    await waitFor('ready');
    const dropped = await frame();
    assertMatches(dropped, nativeFrame(path, ...options), `${name} ${mode}`);
    // The measure tells textures apart: the default frame is far from this one.
    const apart = distance(defaultFrame, nativeFrame(path, ...options));
    assert.ok(apart.mean > 5 * TOLERANCE.mean && apart.differing > 10 * TOLERANCE.differing, `${name} ${mode} against the default frame: ${JSON.stringify(apart)}`);
  }
  await drop('cut.tga', readFileSync(tga).subarray(0, 100), 'photo');
  await waitFor('refused');
  assert.match(await page.textContent('#status'), /cut\.tga: TGA_ERR_READ: the file ends inside/);
});

test('the package decodes in a Web Worker', async () => {
  const bytes = encode(photo(), { colourMap: false, runLength: true });
  const result = await page.evaluate(async ({ url, base64 }) => {
    const source = `import { decode } from '${url}';
      onmessage = (event) => { const { width, height, data } = decode(event.data); postMessage({ width, height, data }); };`;
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })), { type: 'module' });
    const answer = new Promise((resolve, reject) => { worker.onmessage = (event) => resolve(event.data); worker.onerror = reject; });
    worker.postMessage(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
    const { width, height, data } = await answer;
    let text = '';
    for (const byte of data) text += String.fromCharCode(byte);
    return { width, height, data: btoa(text) };
  }, { url: `${site.origin}/src/index.js`, base64: Buffer.from(bytes).toString('base64') });
  assert.deepEqual([result.width, result.height], [320, 200]);
  assert.ok(Buffer.from(result.data, 'base64').equals(Buffer.from(decode(bytes).data)));
});

test('three.js and Babylon.js draw a TGA texture through the loaders the right way up', { timeout: 120000 }, async () => {
  // Opaque, its four corners distinct.
  const width = 7;
  const height = 4;
  const picture = { width, height, data: new Uint8ClampedArray(width * height * 4) };
  for (let i = 0; i < width * height; i++) picture.data.set([i * 9, 250 - i * 7, (i * 61) & 255, 255], i * 4);
  const files = {
    'bottom-left.tga': encode(picture),
    'top-left-rle.tga': encode(picture, { runLength: true, topFirst: true }),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(web, 'test', name), bytes);
  execFileSync(tgatool, ['convert', join(web, 'test', 'bottom-left.tga'), join(web, 'test', 'same.png')]);
  try {
    await page.goto(`${site.origin}/test/engines.html`);
    await waitFor('ready');
    for (const name of Object.keys(files)) {
      const drawn = await page.evaluate((url) => window.drawWithThree(url), `/test/${name}`);
      assert.deepEqual([drawn.width, drawn.height], [width, height]);
      assert.ok(Buffer.from(drawn.data, 'base64').equals(Buffer.from(picture.data)), `three.js draws ${name} as it is seen`);
    }
    const png = await page.evaluate((url) => window.readWithBabylon(url), '/test/same.png');
    for (const name of Object.keys(files)) {
      const held = await page.evaluate((url) => window.readWithBabylon(url), `/test/${name}`);
      assert.deepEqual([held.width, held.height], [width, height]);
      assert.equal(held.data, png.data, `Babylon.js holds ${name} as it holds the same picture's PNG`);
    }
  } finally {
    for (const name of [...Object.keys(files), 'same.png']) rmSync(join(web, 'test', name), { force: true });
  }
});
