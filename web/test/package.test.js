// The package as a user gets it: npm pack, installed from the packed file into
// an empty project, imported by name, and its declarations checked by tsc.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { build, root, web } from './native.js';

const scratch = mkdtempSync(join(tmpdir(), 'texturen-web-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const npm = (args, cwd) => execFileSync('npm', args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

test('npm pack makes a package that installs into an empty project and works there', { timeout: 120000 }, () => {
  // The module is built already (scripts/web): the pack takes it as it is.
  const [packed] = JSON.parse(npm(['pack', '--json', '--ignore-scripts', '--pack-destination', scratch], web));
  const names = packed.files.map((file) => file.path).sort();
  assert.deepEqual(names, ['README.md', 'package.json', 'src/babylon.d.ts', 'src/babylon.js', 'src/index.d.ts',
    'src/index.js', 'src/instantiate.js', 'src/records.js', 'src/texturen-wasm.js', 'src/three.d.ts', 'src/three.js']);
  const version = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(/project\(texturen VERSION ([0-9.]+)/)[1];
  assert.equal(packed.version, version, 'the package\'s version is the project\'s');

  const project = join(scratch, 'project');
  execFileSync('mkdir', [project]);
  writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'user', private: true, type: 'module' }));
  npm(['install', '--offline', '--no-audit', '--no-fund', join(scratch, packed.filename)], project);
  writeFileSync(join(project, 'use.js'), `
    import { readFileSync } from 'node:fs';
    import { decode, encode, info } from 'texturen';
    const file = readFileSync(process.argv[2]);
    const { width, height, data } = decode(file);
    const again = decode(encode({ width, height, data }, { runLength: true }));
    console.log(JSON.stringify({ width, height, pixels: data.length, same: Buffer.from(again.data).equals(Buffer.from(data)),
      type: info(file).imageType }));
  `);
  const out = JSON.parse(execFileSync('node', ['use.js', join(build, 'textur.tga')], { cwd: project, encoding: 'utf8' }));
  assert.deepEqual(out, { width: 512, height: 512, pixels: 512 * 512 * 4, same: true, type: 2 });

  // The declarations, as a TypeScript user's compiler reads them, the engines
  // (the peers, with three's types) beside the package as a user installs them.
  mkdirSync(join(project, 'node_modules', '@types'), { recursive: true });
  mkdirSync(join(project, 'node_modules', '@babylonjs'), { recursive: true });
  for (const peer of ['three', '@types/three', '@types/stats.js', '@types/webxr', '@babylonjs/core']) {
    symlinkSync(join(web, 'node_modules', peer), join(project, 'node_modules', peer));
  }
  const sources = {
    'use.ts': `
      import { decode, encode, info, TgaError, type RgbaPicture } from 'texturen';
      const picture: RgbaPicture = decode(new Uint8Array(18));
      const record = decode(new ArrayBuffer(18), { layout: 'record' });
      const channels: 1 | 3 | 4 = record.channels;
      const bytes: Uint8Array = encode(picture, { runLength: true, tga2: true, id: 'x' });
      const width: number = info(bytes).width;
      const failure = new Error() as TgaError;
      const code: string = failure.code;
      export { channels, width, code };`,
    'use-three.ts': `
      import { LoadingManager, DataTexture } from 'three';
      import { TGALoader } from 'texturen/three';
      const manager = new LoadingManager();
      manager.addHandler(/\\.tga$/i, new TGALoader(manager));
      const texture: Promise<DataTexture> = new TGALoader().loadAsync('crate.tga');
      const flipY: false = new TGALoader().parse(new ArrayBuffer(18)).flipY;
      export { texture, flipY };`,
    'use-babylon.ts': `
      import { registerTgaLoader, TgaTextureLoader } from 'texturen/babylon';
      registerTgaLoader();
      const cascades: boolean = new TgaTextureLoader().supportCascades;
      export { cascades };`,
  };
  // One compilation each: three's types and Babylon's both declare WebXR's globals.
  for (const [name, source] of Object.entries(sources)) {
    writeFileSync(join(project, name), source);
    writeFileSync(join(project, 'tsconfig.json'), JSON.stringify({
      compilerOptions: { strict: true, noEmit: true, module: 'nodenext', moduleResolution: 'nodenext', target: 'es2022',
        lib: ['es2022', 'dom'], skipLibCheck: false, types: [] },
      files: [name],
    }));
    execFileSync(process.execPath, [join(web, 'node_modules', 'typescript', 'bin', 'tsc'), '-p', project], { stdio: 'inherit' });
  }
});
