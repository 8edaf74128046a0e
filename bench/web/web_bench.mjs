// The web build's figures, each beside a bare page that only opens a WebGL canvas, in the
// same run of headless Chromium on a phone's screen:
// - the bytes a first visit transfers through web/serve.mjs (page and service worker,
//   headers included, as the server counts them), beside the size of the files;
// - navigation to the first drawn frame, on a first visit (nothing kept) and on a repeat
//   visit (the offline copy and the HTTP cache kept), at 1x and 4x CPU throttling, the
//   game and the bare page taking turns (median and spread);
// - the game's work per frame (the main loop's callback) in a drawn stage, the second
//   stage played by nobody while its parcels ride by, at 1x, 4x and 6x (median, p99).
// With FRAME_COST_DIR (the web build of bench/frame_cost.cpp) it also measures the game's
// own work in a busy stage frame in the page, beside the desktop's from NATIVE_FRAME_COST.
// Usage: node bench/web/web_bench.mjs SITE [RUNS] [FRAME_COST_DIR NATIVE_FRAME_COST]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, openTab, until } from '../../tests/web/browser.mjs';
import { serve } from '../../web/serve.mjs';

const site = path.resolve(process.argv[2] || 'build/web');
const runs = Number(process.argv[3] || 5);
const frameCostDir = process.argv[4] && path.resolve(process.argv[4]);
const nativeFrameCost = process.argv[5];
const AIM_BYTES = 1.4e6;
const AIM_FIRST_4X_MS = 1200;
const AIM_REPEAT_RATIO = 1.5;
const AIM_STAGE_P99_MS = 16.7;

const raw = ['index.html', 'sw.js', 'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
  'parvelo.js', 'parvelo.wasm', 'parvelo.data']
  .reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);

// The bare page: a canvas of the screen's size with a WebGL context, cleared once.
const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'parvelo-bare-'));
fs.writeFileSync(path.join(bareDir, 'index.html'), `<!doctype html><html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"></head>
<body style="margin:0"><canvas id="c" style="width:100vw;height:100vh;display:block"></canvas><script>
const c = document.getElementById('c');
c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;
const gl = c.getContext('webgl2') || c.getContext('webgl');
gl.clearColor(0.18, 0.28, 0.35, 1); gl.clear(gl.COLOR_BUFFER_BIT);
requestAnimationFrame(() => { window.parveloFirstFrame = performance.now(); });
</script></body></html>`);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

const gameServer = await serve(site);
const bareServer = await serve(bareDir);
const gameUrl = `http://127.0.0.1:${gameServer.address().port}/`;
const bareUrl = `http://127.0.0.1:${bareServer.address().port}/`;

// One first visit in a fresh profile, then one repeat visit, at the given throttling:
// the two first-frame times and the bytes the first visit transferred in all.
async function visits(url, server, rate, offline) {
  const browser = await launch();
  try {
    const tab = await openTab(browser);
    await tab.client.Emulation.setCPUThrottlingRate({ rate });
    const before = server.bytesSent();
    await tab.goto(url);
    const first = await until('the first frame', () => tab.evaluate('window.parveloFirstFrame || 0'), 60000, 10);
    if (offline) {
      await until('the offline copy', () => tab.evaluate(
        'navigator.serviceWorker.ready.then((r) => !!r.active && !!navigator.serviceWorker.controller)'), 60000);
    }
    // Whatever else the first visit asks for (the icons, the manifest) comes meanwhile.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const bytes = server.bytesSent() - before;
    await tab.goto(url);
    const repeat = await until('the first frame', () => tab.evaluate('window.parveloFirstFrame || 0'), 60000, 10);
    await tab.close();
    return { first, repeat, bytes };
  } finally {
    await browser.close();
  }
}

const ask = (tab, q) => tab.evaluate(
  `window.Module && Module.calledRun ? Module.ccall('parvelo_query', 'string', ['string'], [${JSON.stringify(q)}]) : ''`);
async function tapNode(tab, name) {
  const text = await until(`the node ${name}`, () => ask(tab, `node ${name}`), 60000);
  const [x, y] = text.split(' ').map(Number);
  const { Input } = tab.client;
  await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await new Promise((resolve) => setTimeout(resolve, 100));
  await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
}

// The game's work per frame in the second stage, drawn, for `frames` frames at each rate.
async function stageWork(rates, frames) {
  const browser = await launch();
  const out = {};
  try {
    const tab = await openTab(browser);
    // A player who has passed the first stage, with gold enough.
    await tab.goto(`${gameUrl}icon.svg`);
    await tab.evaluate(`new Promise((resolve, reject) => {
      const open = indexedDB.open('parvelo', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('files');
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        tx.objectStore('files').put(new TextEncoder().encode(${JSON.stringify(JSON.stringify({
          stageData: { 1: 3 }, passGuides: { 0: true } }))}), '/saves/parvelo/Datas/PlayerData.json');
        tx.oncomplete = () => { open.result.close(); resolve(true); };
        tx.onabort = () => reject(tx.error);
      };
      open.onerror = () => reject(open.error);
    })`);
    for (const rate of rates) {
      await tab.client.Emulation.setCPUThrottlingRate({ rate: 1 });
      // The stage left by the reload is not taken up again: the map shows.
      await tab.goto(`${gameUrl}icon.svg`);
      await tab.evaluate(`new Promise((resolve, reject) => {
        const open = indexedDB.open('parvelo', 1);
        open.onsuccess = () => {
          const tx = open.result.transaction('files', 'readwrite');
          const files = tx.objectStore('files');
          files.getAllKeys().onsuccess = (e) => {
            for (const key of e.target.result) if (String(key).endsWith('/Resume.json')) files.delete(key);
          };
          tx.oncomplete = () => { open.result.close(); resolve(true); };
          tx.onabort = () => reject(tx.error);
        };
        open.onerror = () => reject(open.error);
      })`);
      await tab.goto(gameUrl);
      await tapNode(tab, 'con_Point02');
      await tapNode(tab, 'btn_StartStage');
      // Measured from the first frame of play: the loading window (which makes the
      // pictures the stage shows later) has gone.
      await until('the stage to load', () => ask(tab, 'node LoadingWindow'), 60000);
      await until('the stage to start', async () => (await ask(tab, 'node LoadingWindow')) === '', 60000);
      // The game's work: the main loop's callback, timed around each call.
      await tab.evaluate(`(() => {
        window.parveloWork = [];
        let start = 0;
        Module.preMainLoop = () => { start = performance.now(); };
        Module.postMainLoop = () => { window.parveloWork.push(performance.now() - start); };
      })()`);
      await tab.client.Emulation.setCPUThrottlingRate({ rate });
      const work = await until(`${frames} stage frames`, async () => {
        const w = await tab.evaluate('window.parveloWork.length >= ' + frames + ' && window.parveloWork');
        return w;
      }, 600000, 200);
      out[rate] = { median: median(work), p99: quantile(work, 0.99) };
    }
    await tab.close();
  } finally {
    await browser.close();
  }
  return out;
}

const results = { game: {}, bare: {} };
const web = {};
const spread = (xs) => `${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)}`;
try {
  // The server compresses each file once, on its first request, as a host does before
  // it serves: that is done here, not in the first visit measured.
  for (const file of ['', 'sw.js', 'parvelo.js', 'parvelo.wasm', 'parvelo.data', 'manifest.webmanifest', 'icon.svg']) {
    for (const encoding of ['br', 'gzip']) {
      await (await fetch(gameUrl + file, { headers: { 'Accept-Encoding': encoding } })).arrayBuffer();
    }
  }
  // The game and the bare page take turns, so that both meet the machine as it is.
  for (const rate of [1, 4]) {
    const all = { game: [], bare: [] };
    for (let i = 0; i < runs; ++i) {
      all.game.push(await visits(gameUrl, gameServer, rate, true));
      all.bare.push(await visits(bareUrl, bareServer, rate, false));
    }
    for (const kind of ['game', 'bare']) {
      const v = all[kind];
      results[kind][rate] = {
        first: median(v.map((x) => x.first)),
        repeat: median(v.map((x) => x.repeat)),
        bytes: median(v.map((x) => x.bytes)),
        firstSpread: spread(v.map((x) => x.first)),
        repeatSpread: spread(v.map((x) => x.repeat)),
      };
    }
  }
  results.stage = await stageWork([1, 4, 6], 300);
  if (frameCostDir) {
    // frame_cost prints "name value" lines; in the page they reach the console.
    fs.writeFileSync(path.join(frameCostDir, 'frame_cost.html'),
      '<!doctype html><canvas id="canvas"></canvas><script>var Module = { arguments: ["300"] };</script>' +
      '<script src="frame_cost.js"></script>');
    const costServer = await serve(frameCostDir);
    const browser = await launch();
    try {
      const tab = await openTab(browser);
      await tab.goto(`http://127.0.0.1:${costServer.address().port}/frame_cost.html`);
      const line = await until('the frame figures', () => {
        const hit = tab.console.find((c) => c.text.startsWith('busy_frame_work_ms '));
        return hit && hit.text;
      }, 240000, 100);
      await tab.close();
      web.work = Number(line.split(' ')[1]);
    } finally {
      await browser.close();
      costServer.close();
    }
    if (nativeFrameCost) {
      const out = execFileSync(nativeFrameCost, ['300'], { encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } });
      web.native = Number(/^busy_frame_work_ms (\S+)/m.exec(out)[1]);
    }
  }
} finally {
  gameServer.close();
  bareServer.close();
  fs.rmSync(bareDir, { recursive: true, force: true });
}

const g = results.game;
const b = results.bare;
const s = results.stage;
// With PARVELO_BENCH_FIGURES, the figures also go to that file as "name value" lines, for
// scripts/bench.sh to put in its table beside the desktop's from the same run.
if (process.env.PARVELO_BENCH_FIGURES) {
  const lines = [`web_download_bytes ${g[1].bytes}`, `web_download_raw_bytes ${raw}`,
    `web_first_frame_ms ${g[1].first}`, `web_runs ${runs}`,
    `web_first_frame_4x_ms ${g[4].first}`, `web_repeat_frame_ms ${g[1].repeat}`,
    `web_repeat_frame_4x_ms ${g[4].repeat}`, `web_bare_first_frame_ms ${b[1].first}`,
    `web_bare_first_frame_4x_ms ${b[4].first}`, `web_bare_repeat_frame_ms ${b[1].repeat}`,
    `web_bare_repeat_frame_4x_ms ${b[4].repeat}`];
  for (const rate of [1, 4, 6]) lines.push(`web_stage_work_${rate}x_median_ms ${s[rate].median}`, `web_stage_work_${rate}x_p99_ms ${s[rate].p99}`);
  if (web.work !== undefined) lines.push(`web_busy_work_ms ${web.work}`);
  if (web.native !== undefined) lines.push(`web_native_busy_work_ms ${web.native}`);
  fs.appendFileSync(process.env.PARVELO_BENCH_FIGURES, lines.join('\n') + '\n');
}
const mark = (ok) => (ok ? 'pass' : 'miss');
const ms = (x) => `${x.toFixed(0)} ms`;
// Rows in the form of scripts/bench.sh's table: measure, figure, reference, ratio, aim, mark.
console.log(`| web: bytes a first visit transfers (page and service worker, through web/serve.mjs) | ${(g[1].bytes / 1e6).toFixed(2)} MB | files ${(raw / 1e6).toFixed(2)} MB | ${(100 * g[1].bytes / raw).toFixed(0)}% | at most ${(AIM_BYTES / 1e6).toFixed(1)} MB | ${mark(g[1].bytes <= AIM_BYTES)} |`);
for (const rate of [1, 4]) {
  console.log(`| web: first drawn frame, first visit, ${rate}x CPU, median of ${runs} (spread) | ${ms(g[rate].first)} (${g[rate].firstSpread}) | bare WebGL page ${ms(b[rate].first)} (${b[rate].firstSpread}) | ${(g[rate].first / b[rate].first).toFixed(2)}x | ${rate === 4 ? `within ${AIM_FIRST_4X_MS} ms` : '-'} | ${rate === 4 ? mark(g[4].first <= AIM_FIRST_4X_MS) : '-'} |`);
  const ratio = g[rate].repeat / b[rate].repeat;
  console.log(`| web: first drawn frame, repeat visit, ${rate}x CPU, median of ${runs} (spread) | ${ms(g[rate].repeat)} (${g[rate].repeatSpread}) | bare WebGL page ${ms(b[rate].repeat)} (${b[rate].repeatSpread}) | ${ratio.toFixed(2)}x | within ${AIM_REPEAT_RATIO}x the bare page's | ${mark(ratio <= AIM_REPEAT_RATIO)} |`);
}
for (const rate of [1, 4, 6]) {
  console.log(`| web: the game's work per drawn stage frame, ${rate}x CPU, median / p99 | ${s[rate].median.toFixed(2)} / ${s[rate].p99.toFixed(2)} ms | - | - | ${rate === 6 ? `p99 under ${AIM_STAGE_P99_MS} ms` : '-'} | ${rate === 6 ? mark(s[6].p99 < AIM_STAGE_P99_MS) : '-'} |`);
}
if (web.work !== undefined) {
  const ratio = web.native ? web.work / web.native : undefined;
  console.log(`| web: busy stage frame, the game's own work in the page (software drawing left out) | ${web.work.toFixed(2)} ms | ${web.native ? web.native.toFixed(2) + ' ms desktop' : '-'} | ${ratio ? ratio.toFixed(2) + 'x' : '-'} | within 2x the desktop's | ${ratio ? mark(ratio <= 2) : '-'} |`);
}
