// texturen/three: a TGALoader for three.js that takes the place of the one in
// three/addons (the same DataTextureLoader, so load, loadAsync, parse and
// LoadingManager.addHandler(/\.tga$/i, new TGALoader()) work as with it), with
// texturen's decoder behind parse.
//
// Rows: parse gives them bottom first with flipY false, the DataTexture's own
// convention (row 0 at v = 0), rather than three's loader's top first with
// flipY true: the picture is the right way up on every renderer, WebGPU's too,
// which does not flip data textures on upload, and no flip is paid at upload.
// Alpha: straight, as the file means it once the decoder has settled it (a
// premultiplied file divided out, an alpha of 0 everywhere made opaque);
// premultiplyAlpha stays false, as three's materials expect.

import { DataTextureLoader, LinearMipmapLinearFilter } from 'three';

import { decode } from './index.js';

export class TGALoader extends DataTextureLoader {
  /** The texture data of a TGA file's bytes, as DataTextureLoader applies it. Throws a TgaError on a refusal. */
  parse(buffer) {
    const { width, height, data } = decode(buffer, { bottomFirst: true });
    return {
      data: new Uint8Array(data.buffer, data.byteOffset, data.byteLength),
      width,
      height,
      flipY: false,
      generateMipmaps: true,
      minFilter: LinearMipmapLinearFilter,
    };
  }
}
