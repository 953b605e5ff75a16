// The page's picture for the README: the teapot on the default texture, as
// Chromium draws it headless with SwiftShader.
//
//     node scripts/screenshot.mjs OUT.png

import { launch, serve, waitFor } from './browser.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/screenshot.mjs OUT.png');
  process.exit(2);
}
const site = await serve();
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 800, height: 640 } });
  await page.goto(`${site.origin}/page/index.html`);
  await waitFor(page, 'ready');
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  site.close();
}
