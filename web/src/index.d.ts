// texturen: TGA files in JavaScript, through the native library's code compiled
// to WebAssembly. See README.md.

/** A decoded picture as ImageData holds one: R, G, B, A a pixel, rows top first. */
export interface RgbaPicture {
  width: number;
  height: number;
  data: Uint8ClampedArray;
  channels: 4;
}

/** The same, rows bottom first. */
export interface RgbaBottomFirst {
  width: number;
  height: number;
  data: Uint8ClampedArray;
  channels: 4;
  bottomFirst: true;
}

/** The library's record: 1 (grey), 3 (R, G, B) or 4 (R, G, B, A) bytes a pixel, rows bottom first. */
export interface RecordPicture {
  width: number;
  height: number;
  data: Uint8Array;
  channels: 1 | 3 | 4;
  bottomFirst: true;
}

export interface DecodeOptions {
  /** 'rgba' (the default): as ImageData; 'record': the library's own form. */
  layout?: 'rgba' | 'record';
  /** RGBA rows bottom first, as WebGL takes a texture's rows without UNPACK_FLIP_Y_WEBGL. */
  bottomFirst?: boolean;
  /** Refuse (TGA_ERR_MEMORY) a picture whose record would take more bytes than this; 0, the default: no limit. */
  maxPixelBytes?: number;
}

/** The bytes of a file. */
export type Bytes = ArrayBuffer | ArrayBufferView;

/** A refusal of the library. */
export class TgaError extends Error {
  name: 'TgaError';
  /** The status's macro name: 'TGA_ERR_TYPE', 'TGA_ERR_MEMORY', 'TGA_ERR_COLORMAP', 'TGA_ERR_READ', ... */
  code: string;
  /** The status code, negative. */
  status: number;
  /** Why, in a sentence a user can act on. */
  reason: string;
}

export function decode(bytes: Bytes, options?: { layout?: 'rgba'; bottomFirst?: false; maxPixelBytes?: number }): RgbaPicture;
export function decode(bytes: Bytes, options: { layout?: 'rgba'; bottomFirst: true; maxPixelBytes?: number }): RgbaBottomFirst;
export function decode(bytes: Bytes, options: { layout: 'record'; maxPixelBytes?: number }): RecordPicture;
export function decode(bytes: Bytes, options?: DecodeOptions): RgbaPicture | RgbaBottomFirst | RecordPicture;

/** What a file declares, field by field as the library's TgaInfo, without decoding its pixels. */
export interface TgaInfo {
  /** The query's own status: 'TGA_OK', or 'TGA_ERR_READ' when the bytes end inside the header. */
  status: string;
  fileSize: number;
  idLength: number;
  colourMapType: number;
  imageType: number;
  colourMapFirst: number;
  colourMapLength: number;
  colourMapEntryBits: number;
  xOrigin: number;
  yOrigin: number;
  width: number;
  height: number;
  bitsPerPixel: number;
  descriptor: number;
  /** The ID field's text up to its first zero byte, a character a byte. */
  id: string;
  /** The bytes of the ID field the file holds. */
  idBytes: Uint8Array;
  hasFooter: boolean;
  extensionOffset: number;
  developerOffset: number;
  hasExtensionArea: boolean;
  extensionSize: number;
  author: string;
  comments: [string, string, string, string];
  /** Month, day, year, hour, minute, second; all 0: none. */
  dateTime: number[];
  job: string;
  /** Hours, minutes, seconds. */
  jobTime: number[];
  softwareId: string;
  softwareVersion: number;
  softwareLetter: string;
  keyColour: number;
  aspectNumerator: number;
  aspectDenominator: number;
  gammaNumerator: number;
  gammaDenominator: number;
  colourCorrectionOffset: number;
  postageStampOffset: number;
  scanLineOffset: number;
  attributesType: number;
  /** What tga_load would give for the file: a status name, and its reason ('' on TGA_OK). */
  loadStatus: string;
  loadReason: string;
}

export function info(bytes: Bytes): TgaInfo;

/** A picture to write: RGBA rows top first (ImageData, decode's default), or a record's form. */
export interface PictureToWrite {
  width: number;
  height: number;
  data: Bytes;
  /** Bytes a pixel: 1 grey, 3 R, G, B, 4 R, G, B, A; by default data's length says. */
  channels?: 1 | 3 | 4;
  /** Rows bottom first, as the record layout gives them; by default top first. */
  bottomFirst?: boolean;
}

export interface EncodeOptions {
  /** Image types 9, 10, 11. */
  runLength?: boolean;
  /** The file's rows top first (descriptor bit 5). */
  topFirst?: boolean;
  /** Type 1 (9): 8-bit indices into a map of the picture's own colours, at most 256. */
  colourMap?: boolean;
  /** The image ID field: text of at most 255 characters from U+0001 to U+00FF. */
  id?: string;
  /** A TGA 2.0 extension area and footer. */
  tga2?: boolean;
}

export function encode(image: PictureToWrite, options?: EncodeOptions): Uint8Array;

export function statusName(status: number): string;
export function statusText(status: number): string;
