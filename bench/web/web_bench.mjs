// The web build's figures: everything a first visit downloads (gzipped, as a server
// would send it) and the time from navigation to the first drawn frame of the map in
// headless Chromium, beside the desktop build's start-up when given.
// Usage: node bench/web/web_bench.mjs SITE [RUNS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openTab, until } from '../../tests/web/browser.mjs';
import { serve } from '../../web/serve.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 5);
const AIM_BYTES = 1.5e6;
const AIM_MS = 1000;

// What the service worker keeps is what a first visit fetches.
const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
const files = [...sw.matchAll(/'([\w.-]+\.\w+)(?:\?v=)?'/g)].map((m) => m[1]);
let total = 0;
for (const f of new Set(['index.html', ...files])) {
  total += zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
const times = [];
try {
  for (let i = 0; i < runs; ++i) {
    const tab = await openTab(browser);
    await tab.goto(url);
    times.push(await until('the first frame', () => tab.evaluate('window.parveloFirstFrame || 0'), 30000, 10));
    // The next run starts afresh: no saves, no cached copy.
    await tab.evaluate(`Promise.all([indexedDB.deleteDatabase('/saves'), caches.keys().then((k) => Promise.all(k.map((n) => caches.delete(n))))])`);
    await tab.close();
  }
} finally {
  await browser.close();
  server.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
const mark = (ok) => (ok ? 'pass' : 'miss');
// Rows in the form of scripts/bench.sh's table: measure, figure, reference, ratio, aim, mark.
console.log(`| web: everything a first visit downloads, gzipped | ${(total / 1e6).toFixed(2)} MB | - | - | at most ${(AIM_BYTES / 1e6).toFixed(1)} MB | ${mark(total <= AIM_BYTES)} |`);
console.log(`| web: navigation to the map's first frame, headless Chromium, median of ${runs} | ${median.toFixed(0)} ms | - | - | within ${AIM_MS} ms | ${mark(median <= AIM_MS)} |`);
