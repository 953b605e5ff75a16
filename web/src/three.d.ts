import { DataTextureLoader, DataTextureLoaderTexData, LoadingManager, MinificationTextureFilter } from 'three';

/** three.js's TGALoader, with texturen's decoder behind parse: rows bottom first and flipY false. */
export class TGALoader extends DataTextureLoader {
  constructor(manager?: LoadingManager);
  /** Throws a TgaError on a refusal. */
  parse(buffer: ArrayBuffer | ArrayBufferView): DataTextureLoaderTexData & {
    data: Uint8Array;
    width: number;
    height: number;
    flipY: false;
    generateMipmaps: true;
    minFilter: MinificationTextureFilter;
  };
}
