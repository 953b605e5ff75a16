// Builds the package's WebAssembly module from the project's sources (the image
// module's CMake target and src/shim.c, for wasm32 with Debian's clang, wasm-ld,
// wasi-libc and libc++; cmake/toolchain-wasm32.cmake) and embeds it in
// src/texturen-wasm.js, which every way of loading the package can import
// without a fetch. Checks that the package's version is the project's.
//
//     node scripts/build.mjs [BUILD_DIR]     # BUILD_DIR defaults to ../build/wasm

import { execFileSync } from 'node:child_process';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const root = resolve(web, '..');
const build = resolve(process.argv[2] ?? join(root, 'build', 'wasm'));

const project = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(/project\(texturen VERSION ([0-9.]+)/)[1];
const pkg = JSON.parse(readFileSync(join(web, 'package.json'), 'utf8'));
if (pkg.version !== project) {
  console.error(`web/package.json says version ${pkg.version}, CMakeLists.txt ${project}: make them one`);
  process.exit(1);
}

const run = (...args) => execFileSync('cmake', args, { stdio: ['ignore', 'ignore', 'inherit'] });
run('-S', root, '-B', build, `-DCMAKE_TOOLCHAIN_FILE=${join(root, 'cmake', 'toolchain-wasm32.cmake')}`,
  '-DCMAKE_BUILD_TYPE=MinSizeRel', '-DTEXTUREN_OPENGL=OFF', '-DTEXTUREN_PICTURES=OFF', '-DTEXTUREN_TESTS=OFF',
  '-DTEXTUREN_WERROR=ON');
run('--build', build, '--target', 'texturen_wasm', 'sphere_maps_wasm', '-j', '4');

// Each module as base64 in a JavaScript module of its own.
for (const [module, to, what] of [
  ['texturen.wasm', join('src', 'texturen-wasm.js'), 'the codec\'s'],
  ['sphere-maps.wasm', join('page', 'sphere-maps-wasm.js'), 'the page\'s sphere maps\''],
]) {
  const wasm = readFileSync(join(build, 'web', module));
  // Written beside it and renamed over it once whole, so that a stop midway
  // leaves the old module or the new one, never half of one.
  const target = join(web, to);
  const partial = `${target}.build-${process.pid}.partial`;
  writeFileSync(partial, `// Made by scripts/build.mjs from the project's C++ sources: ${what} WebAssembly module.\n` +
    `export const WASM_BASE64 = '${wasm.toString('base64')}';\n`);
  renameSync(partial, target);
  console.log(`${module}: ${wasm.length} bytes, embedded in ${to}`);
}
