// texturen/babylon: Babylon.js's loader of .tga textures, with texturen's
// decoder behind it. registerTgaLoader() puts it in the place of Babylon's own
// (registerTextureLoader('.tga', ...)), so that every Texture whose URL ends in
// .tga, and every model's material that names one, is read by it.
//
// Rows: the RGBA rows go to the engine top first, as an image's do, and the
// engine turns them by the texture's invertY as it turns a PNG's or a JPEG's, so
// a TGA file and a PNG of the same picture come out alike. Alpha: straight, as
// the file means it once the decoder has settled it; the texture keeps
// Babylon's own premultiplication setting.

import { registerTextureLoader } from '@babylonjs/core/Materials/Textures/Loaders/textureLoaderManager.js';

import { decode } from './index.js';

/** The loader object Babylon.js asks for (IInternalTextureLoader). */
export class TgaTextureLoader {
  constructor() {
    this.supportCascades = false;
  }

  loadCubeData() {
    throw new Error('texturen: a TGA file holds no cube map');
  }

  // A refusal is thrown: Babylon hands it to the texture's onError as the exception.
  loadData(data, texture, callback) {
    const { width, height, data: rgba } = decode(data);
    callback(width, height, texture.generateMipMaps, false, () => {
      const pixels = new Uint8Array(rgba.buffer, rgba.byteOffset, rgba.byteLength);
      // The texture's own size: the engine would otherwise round it to a power of two.
      texture.getEngine()._uploadDataToTextureDirectly(texture, pixels, 0, 0, undefined, true);
    });
  }
}

/** Registers the loader for '.tga' with Babylon.js, in the place of its own. */
export function registerTgaLoader() {
  registerTextureLoader('.tga', () => new TgaTextureLoader());
}
