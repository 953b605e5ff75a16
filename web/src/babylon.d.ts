import type { InternalTexture } from '@babylonjs/core/Materials/Textures/internalTexture.js';

/** Babylon.js's IInternalTextureLoader for .tga, with texturen's decoder behind it. */
export class TgaTextureLoader {
  supportCascades: false;
  loadCubeData(): never;
  loadData(
    data: ArrayBufferView,
    texture: InternalTexture,
    callback: (width: number, height: number, loadMipmap: boolean, isCompressed: boolean, done: () => void, loadFailed?: boolean) => void,
  ): void;
}

/** Registers the loader for '.tga' with Babylon.js (registerTextureLoader), in the place of its own. */
export function registerTgaLoader(): void;
