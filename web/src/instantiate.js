// A WebAssembly module of the project's, embedded as base64, made ready to call:
// compiled (once) and instantiated synchronously (small modules may be, on a
// page's main thread too), its reactor start-up run.

// What the modules import from WASI: nothing their calls reach. Each import
// answers ENOSYS ("not implemented"), as a system without files would.
const ENOSYS = 52;

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Each module compiled once; instances may come and go.
const compiled = new Map();

/** The exports of a new instance of the module whose bytes `base64` spells. */
export function instantiate(base64) {
  if (!compiled.has(base64)) compiled.set(base64, new WebAssembly.Module(base64Bytes(base64)));
  const module = compiled.get(base64);
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') continue;
    imports[from] ??= {};
    imports[from][name] = name === 'proc_exit' ? () => { throw new Error('texturen: the module exited'); } : () => ENOSYS;
  }
  const { exports } = new WebAssembly.Instance(module, imports);
  exports._initialize();
  return exports;
}
