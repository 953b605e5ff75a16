// The native build beside the package, the reference its tests judge by:
// memory_decode (tga_decode_memory's record and pixels), tgatool, the fuzz seed
// corpus and fuzz/regressions. TEXTUREN_BUILD names the build (../build/plain by
// default, as scripts/web builds it).

import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const root = resolve(web, '..');
export const build = resolve(process.env.TEXTUREN_BUILD ?? join(root, 'build', 'plain'));
export const tgatool = join(build, 'tools', 'tgatool');

for (const needed of [join(build, 'tests', 'memory_decode'), tgatool, join(build, 'fuzz-seeds', 'decode')]) {
  if (!existsSync(needed)) throw new Error(`${needed} is missing: build the native tree first (scripts/web does)`);
}

// What tga_decode_memory makes of the file: { status, imageType, bitsPerPixel, width, height, pixels }.
export function nativeDecode(path) {
  const out = execFileSync(join(build, 'tests', 'memory_decode'), [path], { maxBuffer: 1 << 30 });
  const end = out.indexOf(10);
  const [status, imageType, bitsPerPixel, width, height] = out.subarray(0, end).toString().match(/-?\d+/g).map(Number);
  return { status, imageType, bitsPerPixel, width, height, pixels: out.subarray(end + 1) };
}

export function files(dir) {
  return readdirSync(dir).sort().map((name) => join(dir, name));
}

// The decoder's cases: the seed corpus (every type, depth, origin, map and
// refusal the decoder knows) and the inputs that once failed it.
export const decoderCases = [...files(join(build, 'fuzz-seeds', 'decode')), ...files(join(root, 'fuzz', 'regressions', 'decode'))];

export const read = (path) => new Uint8Array(readFileSync(path));

export function tgatoolInfo(path) {
  try {
    return JSON.parse(execFileSync(tgatool, ['info', '--json', path], { stdio: ['ignore', 'pipe', 'ignore'] }).toString());
  } catch (failure) {
    return JSON.parse(failure.stdout.toString());
  }
}
