// The fields of the library's records, in the order the shim lists their places
// (src/shim.c): name, type, and for texts and arrays their size. The places
// themselves come from the shim, so that they are wherever the compiler put them.

export const IMAGE_FIELDS = [
  ['status', 'i32'],
  ['imageType', 'u8'],
  ['bitsPerPixel', 'u8'],
  ['width', 'i16'],
  ['height', 'i16'],
  ['pixels', 'ptr'],
  ['reason', 'text', 160],
];

export const INFO_FIELDS = [
  ['fileSize', 'i64'],
  ['idLength', 'u8'],
  ['colourMapType', 'u8'],
  ['imageType', 'u8'],
  ['colourMapFirst', 'u16'],
  ['colourMapLength', 'u16'],
  ['colourMapEntryBits', 'u8'],
  ['xOrigin', 'u16'],
  ['yOrigin', 'u16'],
  ['width', 'u16'],
  ['height', 'u16'],
  ['bitsPerPixel', 'u8'],
  ['descriptor', 'u8'],
  ['idBytes', 'u8'],
  ['id', 'bytes', 256],
  ['hasFooter', 'bool'],
  ['extensionOffset', 'u32'],
  ['developerOffset', 'u32'],
  ['hasExtensionArea', 'bool'],
  ['extensionSize', 'u16'],
  ['author', 'text', 42],
  ['comments', 'texts', 4, 82],
  ['dateTime', 'u16s', 6],
  ['job', 'text', 42],
  ['jobTime', 'u16s', 3],
  ['softwareId', 'text', 42],
  ['softwareVersion', 'u16'],
  ['softwareLetter', 'char'],
  ['keyColour', 'u32'],
  ['aspectNumerator', 'u16'],
  ['aspectDenominator', 'u16'],
  ['gammaNumerator', 'u16'],
  ['gammaDenominator', 'u16'],
  ['colourCorrectionOffset', 'u32'],
  ['postageStampOffset', 'u32'],
  ['scanLineOffset', 'u32'],
  ['attributesType', 'u8'],
  ['loadStatus', 'i32'],
  ['loadReason', 'text', 160],
];

// A text field's bytes up to its first zero, one character a byte, as the
// library keeps them (ISO 8859-1 reads every byte).
export function text(bytes) {
  const end = bytes.indexOf(0);
  let out = '';
  for (const byte of end < 0 ? bytes : bytes.subarray(0, end)) out += String.fromCharCode(byte);
  return out;
}

// The record at `at` in `memory` as a plain object, field by field.
export function readRecord(memory, at, fields, places) {
  const view = new DataView(memory.buffer);
  const bytes = new Uint8Array(memory.buffer);
  const record = {};
  fields.forEach(([name, type, size, each], i) => {
    const p = at + places[i];
    switch (type) {
      case 'u8': record[name] = view.getUint8(p); break;
      case 'bool': record[name] = view.getUint8(p) !== 0; break;
      case 'char': record[name] = view.getUint8(p) ? String.fromCharCode(view.getUint8(p)) : ''; break;
      case 'i16': record[name] = view.getInt16(p, true); break;
      case 'u16': record[name] = view.getUint16(p, true); break;
      case 'i32': record[name] = view.getInt32(p, true); break;
      case 'u32': case 'ptr': record[name] = view.getUint32(p, true); break;
      case 'i64': record[name] = Number(view.getBigInt64(p, true)); break;
      case 'text': record[name] = text(bytes.subarray(p, p + size)); break;
      case 'bytes': record[name] = bytes.slice(p, p + size); break;
      case 'texts': record[name] = Array.from({ length: size }, (_, k) => text(bytes.subarray(p + k * each, p + (k + 1) * each))); break;
      case 'u16s': record[name] = Array.from({ length: size }, (_, k) => view.getUint16(p + 2 * k, true)); break;
      default: throw new Error(`texturen: no reader for a field of type ${type}`);
    }
  });
  return record;
}
