// The loaders with the engines themselves: three.js's LoadingManager and
// DataTextureLoader, Babylon.js's NullEngine and texture loading, each with a
// plane whose material has a TGA texture, whose pixels must be the decode's.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';

import * as THREE from 'three';
import { MTLLoader } from 'three/addons/loaders/MTLLoader.js';
import { TGALoader as ThreeTGALoader } from 'three/addons/loaders/TGALoader.js';

import { decode, encode } from '../src/index.js';
import { TGALoader } from '../src/three.js';

// A picture whose four corners differ, with alpha, so that a turn or a flip shows.
const width = 5;
const height = 3;
const picture = { width, height, data: new Uint8ClampedArray(width * height * 4) };
for (let i = 0; i < width * height; i++) picture.data.set([i * 17, 255 - i * 9, (i * 53) & 255, 64 + i], i * 4);
// A TGA 2.0 file whose extension area says its colours are premultiplied by
// their alpha (attributes type 4), and a 32-bit file whose alpha is 0 in every
// pixel, as writers that know no alpha leave it.
function premultiplied() {
  const bytes = encode({ width: 2, height: 1, data: new Uint8ClampedArray([100, 50, 0, 128, 10, 20, 30, 255]) }, { tga2: true });
  const footer = new DataView(bytes.buffer, bytes.length - 26);
  bytes[footer.getUint32(0, true) + 494] = 4;
  return bytes;
}
// (The writer keeps such a picture transparent with an extension area that says
// so: the header and pixels alone are what those writers write.)
const noAlpha = encode({ width: 2, height: 1, data: new Uint8ClampedArray([200, 100, 50, 0, 1, 2, 3, 0]) }).slice(0, 18 + 8);

const files = {
  '/bottom-left.tga': encode(picture, { tga2: true }),
  '/top-left-rle.tga': encode(picture, { runLength: true, topFirst: true, tga2: true }),
  '/broken.tga': encode(picture).subarray(0, 40),
};

// three's FileLoader reports progress with the browser's ProgressEvent, which
// node does not have.
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, init = {}) {
    super(type);
    Object.assign(this, init);
  }
};

let server;
let base;
before(async () => {
  server = createServer((request, response) => {
    const body = files[request.url];
    response.writeHead(body ? 200 : 404).end(body ? Buffer.from(body) : undefined);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
});
after(() => server.close());

// ImageData's rows (top first) turned bottom first.
function bottomFirst(data) {
  const out = new Uint8Array(data.length);
  const row = width * 4;
  for (let y = 0; y < height; y++) out.set(data.subarray((height - 1 - y) * row, (height - y) * row), y * row);
  return out;
}

test('three.js: a plane\'s TGA texture from the LoadingManager is the decode, right way up', async () => {
  const manager = new THREE.LoadingManager();
  manager.addHandler(/\.tga$/i, new TGALoader(manager));
  for (const name of ['/bottom-left.tga', '/top-left-rle.tga']) {
    const loader = manager.getHandler(`${base}${name}`);
    assert.ok(loader instanceof TGALoader);
    const texture = await loader.loadAsync(`${base}${name}`);
    const plane = new THREE.Mesh(new THREE.PlaneGeometry(1, 1), new THREE.MeshBasicMaterial({ map: texture, transparent: true }));
    const map = plane.material.map;
    assert.ok(map instanceof THREE.DataTexture);
    assert.equal(map.flipY, false);
    assert.equal(map.premultiplyAlpha, false);
    assert.deepEqual([map.image.width, map.image.height], [width, height]);
    // flipY false: row 0 of the data is the bottom of the picture, at v = 0.
    assert.deepEqual(map.image.data, bottomFirst(picture.data), name);
    assert.deepEqual(map.image.data, new Uint8Array(decode(files[name], { bottomFirst: true }).data.buffer));
  }
});

test('three.js: the same picture as three\'s own TGALoader sees it, for files it reads right', () => {
  for (const name of ['/bottom-left.tga', '/top-left-rle.tga']) {
    const theirs = new ThreeTGALoader().parse(files[name].slice().buffer);
    const ours = new TGALoader().parse(files[name]);
    // Theirs: rows top first, turned on upload (flipY true); ours: bottom first, not turned.
    assert.equal(theirs.flipY, true);
    assert.deepEqual(ours.data, bottomFirst(theirs.data), name);
  }
});

test('three.js: alpha as the file means it, straight, where three\'s own loader takes the bytes as they are', () => {
  const ours = new TGALoader().parse(premultiplied());
  const theirs = new ThreeTGALoader().parse(premultiplied().buffer);
  // Divided out, c * 255 / a rounded: what straight-alpha blending expects.
  assert.deepEqual(Array.from(ours.data), [199, 100, 0, 128, 10, 20, 30, 255]);
  assert.deepEqual(Array.from(theirs.data), [100, 50, 0, 128, 10, 20, 30, 255]);
  // Alpha 0 everywhere is a writer that knew no alpha: opaque, not invisible.
  assert.deepEqual(Array.from(new TGALoader().parse(noAlpha).data), [200, 100, 50, 255, 1, 2, 3, 255]);
  assert.deepEqual(Array.from(new ThreeTGALoader().parse(noAlpha.slice().buffer).data), [200, 100, 50, 0, 1, 2, 3, 0]);
});

test('three.js: a model\'s material that names a .tga map gets it through the LoadingManager\'s handler', async () => {
  const manager = new THREE.LoadingManager();
  manager.addHandler(/\.tga$/i, new TGALoader(manager));
  const loaded = new Promise((resolve) => { manager.onLoad = resolve; });
  const creator = new MTLLoader(manager).parse('newmtl crate\nKd 1 1 1\nmap_Kd top-left-rle.tga\n', `${base}/`);
  const material = creator.create('crate');
  await loaded;
  assert.ok(material.map instanceof THREE.DataTexture);
  assert.deepEqual(material.map.image.data, bottomFirst(picture.data));
});

test('three.js: a refused file reaches onError as a TgaError', async () => {
  const error = await new TGALoader().loadAsync(`${base}/broken.tga`).then(() => null, (failure) => failure);
  assert.equal(error?.code, 'TGA_ERR_READ');
});

// Babylon's NullEngine makes every texture a blank of its own without asking a
// loader, so here the loader is taken as Babylon's engine takes it (by the
// extension, after registerTgaLoader) and given a texture whose engine keeps
// the upload. The browser test (test/browser.test.js) draws a plane with it.
test('Babylon.js: .tga textures go to the registered loader, which uploads the decode', async () => {
  const { _GetCompatibleTextureLoader } = await import('@babylonjs/core/Materials/Textures/Loaders/textureLoaderManager.js');
  const { registerTgaLoader, TgaTextureLoader } = await import('../src/babylon.js');
  registerTgaLoader();
  const loader = await _GetCompatibleTextureLoader('.tga');
  assert.ok(loader instanceof TgaTextureLoader);
  for (const name of ['/bottom-left.tga', '/top-left-rle.tga']) {
    const uploads = [];
    const texture = {
      generateMipMaps: true,
      getEngine: () => ({ _uploadDataToTextureDirectly: (...args) => uploads.push(args) }),
    };
    let size;
    loader.loadData(files[name], texture, (w, h, mipmaps, compressed, done) => {
      size = [w, h, mipmaps, compressed];
      done();
    });
    assert.deepEqual(size, [width, height, true, false]);
    assert.equal(uploads.length, 1);
    const [to, data, face, lod, format, ownSize] = uploads[0];
    assert.deepEqual([to, face, lod, format, ownSize], [texture, 0, 0, undefined, true]);
    // Top first, as an image's rows go to the engine; invertY turns both alike.
    assert.deepEqual(data, new Uint8Array(picture.data.buffer), name);
  }
  assert.throws(() => loader.loadData(files['/broken.tga'], {}, () => assert.fail('no size for a refusal')), { code: 'TGA_ERR_READ' });
});
