import { DataTextureLoader, LoadingManager } from 'three';

/** three.js's TGALoader, with texturen's decoder behind parse: rows bottom first and flipY false. */
export class TGALoader extends DataTextureLoader {
  constructor(manager?: LoadingManager);
  parse(buffer: ArrayBuffer | ArrayBufferView): {
    data: Uint8Array;
    width: number;
    height: number;
    flipY: false;
    generateMipmaps: true;
    minFilter: number;
  };
}
