// What the browser test and the screenshot share: web/ on a static file server
// of loopback's, as any static server would serve it, and Debian's Chromium
// (found on the PATH) started headless by playwright-core, WebGL through
// SwiftShader, its software renderer.

import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

/** Serves web/ on 127.0.0.1 at a free port: { origin, close }. */
export async function serve() {
  const server = createServer((request, response) => {
    const path = normalize(join(web, decodeURIComponent(new URL(request.url, 'http://page').pathname)));
    if (!path.startsWith(web) || !existsSync(path) || !statSync(path).isFile()) return response.writeHead(404).end();
    response.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
    createReadStream(path).pipe(response);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

function chromiumPath() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const path = join(dir, 'chromium');
    if (dir && existsSync(path)) return path;
  }
  throw new Error('chromium is not on the PATH (Debian\'s package chromium)');
}

/** Debian's Chromium, headless, in a new empty profile (playwright's own), quiet on the network. */
export function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/** Waits until the page says it is `state` ('ready', 'refused'), or fails with what it says. */
export async function waitFor(page, state) {
  await page.waitForFunction((wanted) => document.body.dataset.state === wanted, state, { timeout: 60000 }).catch(async (error) => {
    throw new Error(`${error.message}; the page says: ${await page.textContent('#status')}`);
  });
}
