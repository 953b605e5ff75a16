// The page: the teapot on the default texture, the arrow keys turning it, and a
// picture dropped on the page made into its texture as tgatool show makes it
// (reflected as a photo behind the camera, as a panorama, or laid on as it is).
// TGA files go through the package's decoder; PNG, JPEG and WebP through the
// browser's.

import { decode } from '../src/index.js';
import { createScene } from './scene.js';
import { asIs, defaultTexture, reflect } from './sphere-maps.js';

const canvas = document.querySelector('#view');
const status = document.querySelector('#status');
const mode = document.querySelector('#mode');

function say(text, state) {
  status.textContent = text;
  document.body.dataset.state = state;
}

// A picture file as the record holds it: 1, 3 or 4 bytes a pixel, rows bottom first.
async function readPicture(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (/\.tga$/i.test(file.name)) return decode(bytes, { layout: 'record' });
  const bitmap = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const surface = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = surface.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
  const row = bitmap.width * 4;
  const bottomFirst = new Uint8Array(data.length);
  for (let y = 0; y < bitmap.height; y++) bottomFirst.set(data.subarray((bitmap.height - 1 - y) * row, (bitmap.height - y) * row), y * row);
  return { width: bitmap.width, height: bitmap.height, channels: 4, data: bottomFirst };
}

function textureOf(picture) {
  if (mode.value === 'as-is') return asIs(picture);
  return reflect(picture, mode.value === 'panorama');
}

let scene;
try {
  scene = createScene(canvas);
} catch (error) {
  say(`No WebGL 2 here: ${error.message}`, 'failed');
  throw error;
}

const texture = defaultTexture();
scene.setTexture(texture.data, texture.width, texture.height, texture.channels);
scene.draw();
say('Drop a picture on the page; the arrow keys turn the teapot.', 'ready');

window.addEventListener('keydown', (event) => {
  if (!scene.turn(event.key)) return;
  event.preventDefault();
  scene.draw();
});

window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', async (event) => {
  event.preventDefault();
  const [file] = event.dataTransfer.files;
  if (!file) return;
  say(`Reading ${file.name}...`, 'busy');
  try {
    const picture = await readPicture(file);
    if (picture.width === 0 || picture.height === 0) throw new Error('the picture holds no pixels');
    const made = textureOf(picture);
    scene.setTexture(made.data, made.width, made.height, made.channels);
    scene.draw();
    say(`${file.name}, ${mode.options[mode.selectedIndex].text}.`, 'ready');
  } catch (error) {
    say(`${file.name}: ${error.message}`, 'refused');
  }
});
