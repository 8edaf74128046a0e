// The web build's figures: everything a first visit downloads (gzipped, as a server
// would send it) and the time from navigation to the first drawn frame of the map in
// headless Chromium, beside the desktop build's start-up when given.
// With FRAME_COST_DIR (the web build of bench/frame_cost.cpp) it also measures the game's
// own work in a busy stage frame in the page, beside the desktop's from NATIVE_FRAME_COST.
// Usage: node bench/web/web_bench.mjs SITE [RUNS] [FRAME_COST_DIR NATIVE_FRAME_COST]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openTab, until } from '../../tests/web/browser.mjs';
import { serve } from '../../web/serve.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 5);
const frameCostDir = process.argv[4] && path.resolve(process.argv[4]);
const nativeFrameCost = process.argv[5];
const AIM_BYTES = 1.5e6;
const AIM_MS = 1000;

// What the service worker keeps is what a first visit fetches.
const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
const files = [...sw.matchAll(/'([\w.-]+\.\w+)(?:\?v=)?'/g)].map((m) => m[1]);
let total = 0;
let raw = 0;
for (const f of new Set(['index.html', ...files])) {
  const bytes = fs.readFileSync(path.join(site, f));
  raw += bytes.length;
  total += zlib.gzipSync(bytes, { level: 9 }).length;
}

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
const times = [];
const web = {};
try {
  for (let i = 0; i < runs; ++i) {
    const tab = await openTab(browser);
    await tab.goto(url);
    times.push(await until('the first frame', () => tab.evaluate('window.parveloFirstFrame || 0'), 30000, 10));
    // The next run starts afresh: no saves, no cached copy.
    await tab.evaluate(`Promise.all([indexedDB.deleteDatabase('parvelo'), caches.keys().then((k) => Promise.all(k.map((n) => caches.delete(n))))])`);
    await tab.close();
  }
  if (frameCostDir) {
    // frame_cost prints "name value" lines; in the page they reach the console.
    fs.writeFileSync(path.join(frameCostDir, 'frame_cost.html'),
      '<!doctype html><canvas id="canvas"></canvas><script>var Module = { arguments: ["300"] };</script>' +
      '<script src="frame_cost.js"></script>');
    const costServer = await serve(frameCostDir);
    const tab = await openTab(browser);
    await tab.goto(`http://127.0.0.1:${costServer.address().port}/frame_cost.html`);
    const line = await until('the frame figures', () => {
      const hit = tab.console.find((c) => c.text.startsWith('busy_frame_work_ms '));
      return hit && hit.text;
    }, 240000, 100);
    await tab.close();
    costServer.close();
    web.work = Number(line.split(' ')[1]);
    if (nativeFrameCost) {
      const out = execFileSync(nativeFrameCost, ['300'], { encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } });
      web.native = Number(/^busy_frame_work_ms (\S+)/m.exec(out)[1]);
    }
  }
} finally {
  await browser.close();
  server.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
// With PARVELO_BENCH_FIGURES, the figures also go to that file as "name value" lines, for
// scripts/bench.sh to put in its table beside the desktop's from the same run.
if (process.env.PARVELO_BENCH_FIGURES) {
  const lines = [`web_download_bytes ${total}`, `web_download_raw_bytes ${raw}`,
    `web_first_frame_ms ${median}`, `web_runs ${runs}`];
  if (web.work !== undefined) lines.push(`web_busy_work_ms ${web.work}`);
  if (web.native !== undefined) lines.push(`web_native_busy_work_ms ${web.native}`);
  fs.appendFileSync(process.env.PARVELO_BENCH_FIGURES, lines.join('\n') + '\n');
}
const mark = (ok) => (ok ? 'pass' : 'miss');
// Rows in the form of scripts/bench.sh's table: measure, figure, reference, ratio, aim, mark.
console.log(`| web: everything a first visit downloads, gzipped | ${(total / 1e6).toFixed(2)} MB | - | - | at most ${(AIM_BYTES / 1e6).toFixed(1)} MB | ${mark(total <= AIM_BYTES)} |`);
console.log(`| web: navigation to the map's first frame, headless Chromium, median of ${runs} | ${median.toFixed(0)} ms | - | - | within ${AIM_MS} ms | ${mark(median <= AIM_MS)} |`);
if (web.work !== undefined) {
  const ratio = web.native ? web.work / web.native : undefined;
  console.log(`| web: busy stage frame, the game's own work in the page (software drawing left out) | ${web.work.toFixed(2)} ms | ${web.native ? web.native.toFixed(2) + ' ms desktop' : '-'} | ${ratio ? ratio.toFixed(2) + 'x' : '-'} | within 2x the desktop's | ${ratio ? mark(ratio <= 2) : '-'} |`);
}
