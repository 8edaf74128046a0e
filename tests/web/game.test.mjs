// The web build in a real browser: headless Chromium with a phone's screen plays the
// page that scripts/web.sh writes. Needs PARVELO_WEB_SITE (default build/web) and, for
// the bot's lines, the native game PARVELO_NATIVE (default build/debug/src/parvelo).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openTab, until } from './browser.mjs';
import { serve } from '../../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.PARVELO_WEB_SITE || path.join(root, 'build/web');
const native = process.env.PARVELO_NATIVE || path.join(root, 'build/debug/src/parvelo');
const SAVE = '/saves/parvelo/Datas/PlayerData.json';
const KNAPSACK = '/saves/parvelo/Datas/Knapsack.json';

let server;
let browser;
let url;

before(async () => {
  server = await serve(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// ---- the page's answers (app/WebBridge.hpp)
const ask = (tab, question) =>
  tab.evaluate(`window.Module && Module.calledRun ? Module.ccall('parvelo_query', 'string', ['string'], [${JSON.stringify(question)}]) : ''`);
const point = (text) => (text ? text.split(' ').map(Number) : null);
const nodeAt = async (tab, name) => point(await ask(tab, `node ${name}`));
const frame = async (tab) => Number((await ask(tab, 'time')).split(' ')[0] || 0);
const waitNode = (tab, name, ms = 20000) => until(`the node ${name}`, () => nodeAt(tab, name), ms);
async function waitFrames(tab, n) {
  const start = await frame(tab);
  await until(`${n} frames`, async () => (await frame(tab)) >= start + n);
}

async function touch(tab, type, x, y) {
  await tab.client.Input.dispatchTouchEvent({ type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
}
async function tap(tab, name) {
  const [x, y] = await waitNode(tab, name);
  await touch(tab, 'touchStart', x, y);
  await waitFrames(tab, 2);
  await touch(tab, 'touchEnd', x, y);
  await waitFrames(tab, 2);
}
// Takes the tutorial's parcel through its touch area and drags it, as a finger would,
// until it hangs over a ground point; then lets go.
async function layParcel(tab, ground) {
  let [x, y] = await waitNode(tab, 'con_TouchArea');
  await touch(tab, 'touchStart', x, y);
  await waitFrames(tab, 3);
  for (let step = 0; step < 40; ++step) {
    const [dx, dy] = await until('the parcel in the hand', async () => point(await ask(tab, `drop ${ground.join(' ')}`)));
    if (Math.hypot(dx, dy) < 1) break;
    const scale = Math.min(1, 40 / Math.hypot(dx, dy));  // a finger's pace: 40 px a frame at most
    x += dx * scale;
    y += dy * scale;
    await touch(tab, 'touchMove', x, y);
    await waitFrames(tab, 1);
  }
  await touch(tab, 'touchEnd', x, y);
  await waitFrames(tab, 2);
}
const savedInPage = (tab) =>
  tab.evaluate(`(() => { try { return new TextDecoder().decode(Module.FS.readFile('${SAVE}')); } catch (e) { return ''; } })()`);
// The files as the browser's storage holds them (one record a file, by path), as
// { path: text }, under a page of the game's site.
const storedFiles = (tab) => tab.evaluate(`new Promise((resolve) => {
  const open = indexedDB.open('parvelo');
  open.onerror = () => resolve({});
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('files')) { db.close(); resolve({}); return; }
    const files = db.transaction('files').objectStore('files');
    const keys = files.getAllKeys();
    const values = files.getAll();
    values.onsuccess = () => {
      db.close();
      const out = {};
      keys.result.forEach((k, i) => { out[k] = new TextDecoder().decode(values.result[i]); });
      resolve(out);
    };
    values.onerror = () => { db.close(); resolve({}); };
  };
})`);
// Puts texts into the browser's storage under their names, as the game's own storage keeps them.
const storeFiles = (tab, files) => tab.evaluate(`new Promise((resolve, reject) => {
  const open = indexedDB.open('parvelo');
  open.onupgradeneeded = () => open.result.createObjectStore('files');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction('files', 'readwrite');
    for (const [name, text] of Object.entries(${JSON.stringify(files)})) {
      tx.objectStore('files').put(new TextEncoder().encode(text), name);
    }
    tx.oncomplete = () => { open.result.close(); resolve(true); };
    tx.onabort = () => reject(tx.error);
  };
})`);
const savedInStorage = async (tab) => (await storedFiles(tab))[SAVE] || '';
const passedTutorial = (text) => /"passGuides":\{"0":true\}/.test(text);
const noErrors = (tab) => assert.deepEqual(tab.errors, [], 'console errors');

test('a phone plays the first stage and keeps its progress', async (t) => {
  const tab = await openTab(browser);
  try {
    await t.test('the page starts and draws the map at the screen\'s density', async () => {
      await tab.goto(url);
      await waitNode(tab, 'con_Point01');
      await until('the loading screen to go', () => tab.evaluate(`document.getElementById('loading').hidden`));
      const size = await tab.evaluate(`[canvas.width, canvas.height, innerWidth, innerHeight]`);
      assert.deepEqual(size, [780, 1560, 390, 780]);
      const shot = await tab.client.Page.captureScreenshot({ format: 'png' });
      assert.ok(Buffer.from(shot.data, 'base64').length > 30000, 'the screenshot shows more than a blank page');
      // The language the game chose is kept with the page, for its next loading screen.
      await until('the language to reach the page', () => tab.evaluate(`localStorage.getItem('parvelo-language') === 'en'`));
      noErrors(tab);
    });

    await t.test('the game keeps to the page\'s safe area, none on a phone without a notch', async () => {
      assert.equal(await ask(tab, 'safe'), '0.00 0.00 0.00 0.00');
      assert.ok(await tab.evaluate(`document.getElementById('parvelo-safe-area') !== null`), 'the insets were read');
      // A notch and a home indicator: the game takes them in its own pixels (twice the
      // page's here) and the map's top bar moves below the notch.
      const { Emulation } = tab.client;
      const before = await waitNode(tab, 'btn_Settings');
      await Emulation.setSafeAreaInsetsOverride({ insets: { top: 40, bottom: 30, left: 0, right: 0 } });
      await until('the insets to reach the game', async () => (await ask(tab, 'safe')) === '0.00 0.00 80.00 60.00');
      await until('the top bar to clear the notch', async () => {
        const p = await nodeAt(tab, 'btn_Settings');
        return p && p[1] > before[1] + 10;
      });
      await Emulation.setSafeAreaInsetsOverride({ insets: {} });
      await until('the insets to go', async () => (await ask(tab, 'safe')) === '0.00 0.00 0.00 0.00');
      noErrors(tab);
    });

    await t.test('turning the phone resizes the canvas and letterboxes the game', async () => {
      const { Emulation } = tab.client;
      const portrait = await waitNode(tab, 'con_Point01');
      await Emulation.setDeviceMetricsOverride({ width: 780, height: 390, deviceScaleFactor: 2, mobile: true });
      await until('the canvas to follow', () => tab.evaluate('canvas.width === 1560 && canvas.height === 780'));
      const turnShown = () => tab.evaluate(`getComputedStyle(document.getElementById('turn')).display !== 'none'`);
      assert.ok(await turnShown(), 'a phone held sideways is asked to turn');
      // The game keeps its portrait shape in the middle of the wide screen.
      const [x] = await until('the map to be laid out again', async () => {
        const p = await nodeAt(tab, 'con_Point01');
        return p && p[0] !== portrait[0] && p;
      });
      const barWidth = (780 - (390 * 9) / 16) / 2;
      assert.ok(x > barWidth && x < 780 - barWidth, `${x} lies inside the game's column`);
      await Emulation.setDeviceMetricsOverride({ width: 390, height: 780, deviceScaleFactor: 2, mobile: true });
      await until('the canvas to turn back', () => tab.evaluate('canvas.width === 780 && canvas.height === 1560'));
      assert.ok(!(await turnShown()), 'upright, the game shows');
      await until('the map to be laid out as before', async () => {
        const p = await nodeAt(tab, 'con_Point01');
        return p && Math.abs(p[0] - portrait[0]) < 0.5 && Math.abs(p[1] - portrait[1]) < 0.5;
      });
      noErrors(tab);
    });

    await t.test('touches play the tutorial through to the win', async () => {
      // Each snap is felt through the browser's vibration call.
      await tab.evaluate(`window.parveloVibrations = [];
        navigator.vibrate = (ms) => { window.parveloVibrations.push(ms); return true; }`);
      await tap(tab, 'con_Point01');
      await tap(tab, 'btn_StartStage');
      await layParcel(tab, [10, 0, 6]);
      assert.deepEqual(await tab.evaluate('window.parveloVibrations'), [15], 'the snap is felt');
      await tap(tab, 'btn_SendAway');
      await layParcel(tab, [6, 0, 6]);
      await until('the tutorial to be saved', async () => passedTutorial(await savedInPage(tab)));
      // Written through to the browser's storage at once, not when the page goes.
      await until('the save to reach the browser\'s storage', async () => passedTutorial(await savedInStorage(tab)), 5000);
      noErrors(tab);
    });

    await t.test('hiding the page pauses the game and settles the stage\'s pay at once', async () => {
      await waitNode(tab, 'txt_PassCoin');  // the report is paying out
      // A hidden page gets no frames: the page runs the one that pauses, right away.
      const [before, after, atHide] = await tab.evaluate(`(() => {
        const frame = () => Number(Module.ccall('parvelo_query', 'string', ['string'], ['time']).split(' ')[0]);
        const before = frame();
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        return [before, frame(), new TextDecoder().decode(Module.FS.readFile('${KNAPSACK}'))];
      })()`);
      assert.equal(after, before + 1);
      await tab.evaluate(`delete document.visibilityState; delete document.hidden;
        document.dispatchEvent(new Event('visibilitychange'))`);
      await waitFrames(tab, 180);
      const later = await tab.evaluate(`new TextDecoder().decode(Module.FS.readFile('${KNAPSACK}'))`);
      assert.equal(later, atHide, 'nothing was left to pay once the game came back');
      noErrors(tab);
    });

    await t.test('a reload finds the progress kept', async () => {
      await tab.goto(url);
      await waitNode(tab, 'con_Point01');
      assert.ok(passedTutorial(await savedInPage(tab)), await savedInPage(tab));
      noErrors(tab);
    });

    await t.test('once visited, the game starts without a network', async () => {
      await until('the offline copy', () => tab.evaluate(
        `navigator.serviceWorker.ready.then((r) => !!r.active && !!navigator.serviceWorker.controller)`));
      const { Network } = tab.client;
      await Network.enable();
      await Network.emulateNetworkConditions({ offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      try {
        await tab.goto(url);
        await waitNode(tab, 'con_Point01');
        assert.ok(passedTutorial(await savedInPage(tab)));
      } finally {
        await Network.emulateNetworkConditions({ offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      }
      noErrors(tab);
    });

    await t.test('a second tab waits, saying the game is open elsewhere', async () => {
      const second = await openTab(browser);
      try {
        await second.goto(url);
        const text = await until('the message', () => second.evaluate(
          `!document.getElementById('message').hidden && document.getElementById('message-text').textContent`));
        assert.match(text, /already open in another tab/);
        assert.equal(await nodeAt(second, 'con_Point01'), null, 'the game does not start in the second tab');
        await tab.close();
        await waitNode(second, 'con_Point01');
        assert.ok(passedTutorial(await savedInPage(second)));
        noErrors(second);
      } finally {
        await second.close();
      }
    });
  } finally {
    await tab.close().catch(() => {});
  }
});

test('the bot plays in the page as it does on the desktop', async () => {
  const args = ['--autoplay', '1-5', '--seed', '7'];
  const expected = execFileSync(native, ['--headless', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
    .split('\n').filter((line) => line.startsWith('{'));
  assert.equal(expected.length, 6, 'five stages and the summary');
  const tab = await openTab(browser);
  try {
    await tab.goto(`${url}?args=${args.join(',')}`);
    const lines = () => tab.console.filter((c) => c.type === 'log' && c.text.startsWith('{')).map((c) => c.text);
    await until('the summary line', () => lines().some((l) => l.includes('"summary"')), 60000);
    assert.deepEqual(lines(), expected);
    noErrors(tab);
  } finally {
    await tab.close();
  }
});

test('the browser\'s storage: a damaged save of an earlier build is taken over and moved aside, a refused save is told', async () => {
  const DAMAGED = '{"passGuides":{"0":tr';
  const own = await launch();  // a profile of its own, where the game never ran
  const tab = await openTab(own);
  try {
    // Earlier builds kept the saves through the file system's own IndexedDB mount.
    await tab.goto(`${url}icon.svg`);
    await tab.evaluate(`new Promise((resolve, reject) => {
      const open = indexedDB.open('/saves', 21);
      open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('FILE_DATA', 'readwrite');
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188,
          contents: new TextEncoder().encode(${JSON.stringify(DAMAGED)}) }, '${SAVE}');
        tx.oncomplete = () => { open.result.close(); resolve(true); };
        tx.onabort = () => reject(tx.error);
      };
    })`);
    tab.errors.length = 0;  // that page has no icon of its own
    await tab.goto(url);
    await waitNode(tab, 'con_Point01');
    await until('the damaged save to be kept aside in the storage',
      async () => (await storedFiles(tab))[`${SAVE}.damaged-1`] === DAMAGED, 5000);
    assert.ok(tab.errors.length > 0 && tab.errors.every((e) => e.includes('is damaged')), tab.errors.join('\n'));
    assert.notEqual((await storedFiles(tab))[SAVE], DAMAGED, 'the damaged file left its own name');
    // The next start finds nothing damaged, and the copy aside is still the only one.
    tab.errors.length = 0;
    await tab.goto(url);
    await waitNode(tab, 'con_Point01');
    await waitFrames(tab, 30);
    noErrors(tab);
    const aside = Object.keys(await storedFiles(tab)).filter((p) => p.includes('.damaged-'));
    assert.deepEqual(aside, [`${SAVE}.damaged-1`]);

    // A storage that stops taking the saves (here: the site's data cleared) fails the saves
    // that follow, as a full disk would, and the game says so.
    await tab.evaluate(`new Promise((resolve) => { indexedDB.deleteDatabase('parvelo').onsuccess = resolve; })`);
    await tap(tab, 'con_Point01');
    await tap(tab, 'btn_StartStage');
    await layParcel(tab, [10, 0, 6]);
    await tap(tab, 'btn_SendAway');
    await layParcel(tab, [6, 0, 6]);
    await until('a save to fail', () => tab.errors.some((e) => /IOTools: cannot save .*the browser's storage does not keep it/.test(e)));
    assert.ok(tab.errors.every((e) => /(cannot keep|cannot save) .* in the browser's storage|does not keep it/.test(e)), tab.errors.join('\n'));
  } finally {
    await tab.close().catch(() => {});
    await own.close();
  }
});

// The keys of the browser's storage, and for each the kind of its value: its length
// for bytes, else its type and value.
const storedKinds = (tab) => tab.evaluate(`new Promise((resolve) => {
  const open = indexedDB.open('parvelo');
  open.onsuccess = () => {
    const files = open.result.transaction('files').objectStore('files');
    const keys = files.getAllKeys();
    const values = files.getAll();
    values.onsuccess = () => {
      open.result.close();
      const out = {};
      keys.result.forEach((k, i) => {
        const v = values.result[i];
        out[k] = ArrayBuffer.isView(v) || v instanceof ArrayBuffer ? v.byteLength : typeof v + ' ' + String(v);
      });
      resolve(out);
    };
  };
})`);

test('odd records in the browser\'s storage are moved aside, and the game starts with the sound ones', async () => {
  const own = await launch();
  const tab = await openTab(own);
  const NOTE = '/saves/parvelo/Datas/Note.txt';
  // Each is kept whole under a key of its own; none stops the start.
  const ODD = {
    '/saves/parvelo/Datas/Minus.json': -1,
    '/saves/parvelo/Datas/Huge.json': 3e9,
    '/saves/parvelo/Datas': 'bytes',       // a folder of the real files
    '/saves/parvelo/Datas/': 'bytes',
    '/saves/parvelo/Datas/../Settings.json': 'bytes',
  };
  try {
    await tab.goto(`${url}icon.svg`);
    await tab.evaluate(`new Promise((resolve, reject) => {
      const open = indexedDB.open('parvelo', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('files');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        const files = tx.objectStore('files');
        files.put(new TextEncoder().encode('kept'), '${NOTE}');
        for (const [key, value] of Object.entries(${JSON.stringify(ODD)}))
          files.put(value === 'bytes' ? new TextEncoder().encode('odd') : value, key);
        tx.oncomplete = () => { open.result.close(); resolve(true); };
        tx.onabort = () => reject(tx.error);
      };
    })`);
    tab.errors.length = 0;
    await tab.goto(url);
    await waitNode(tab, 'con_Point01');
    assert.equal(await tab.evaluate(`new TextDecoder().decode(Module.FS.readFile('${NOTE}'))`), 'kept');
    const kinds = await storedKinds(tab);
    for (const [key, value] of Object.entries(ODD)) {
      assert.equal(kinds[key], undefined, `${key} left its name`);
      assert.equal(kinds[`aside:${key}`], value === 'bytes' ? 3 : `number ${value}`, `${key} is kept aside`);
    }
    assert.equal(tab.errors.filter((e) => e.includes('cannot be a file')).length, Object.keys(ODD).length, tab.errors.join('\n'));
    // The next start finds nothing odd.
    tab.errors.length = 0;
    await tab.goto(url);
    await waitNode(tab, 'con_Point01');
    await waitFrames(tab, 30);
    noErrors(tab);
  } finally {
    await tab.close().catch(() => {});
    await own.close();
  }
});

test('a save read in part is written back whole, and the browser\'s storage keeps only the 3 newest copies of it', async () => {
  const own = await launch();
  const tab = await openTab(own);
  // Each start finds the save with one bad member again (a build that keeps writing it so,
  // say): each makes a copy, and the storage ends up with the newest three.
  const bad = (n) => `{"passGuides":{"0":true},"totalXP":"bad${n}"}`;
  const LOADS = 6;
  try {
    for (let n = 1; n <= LOADS; ++n) {
      await tab.goto(`${url}icon.svg`);
      await storeFiles(tab, { [SAVE]: bad(n) });
      tab.errors.length = 0;
      await tab.goto(url);
      await waitNode(tab, 'con_Point01');
      // The repaired file is in the storage at once, and the copy of this start beside it.
      await until(`start ${n}'s repaired save and its copy in the storage`, async () => {
        const files = await storedFiles(tab);
        return passedTutorial(files[SAVE] || '') && !files[SAVE].includes('bad') &&
          Object.entries(files).some(([k, v]) => k.startsWith(`${SAVE}.damaged-`) && v === bad(n));
      }, 10000);
      assert.ok(!tab.errors.some((e) => e.startsWith('exception')), tab.errors.join('\n'));
    }
    const files = await storedFiles(tab);
    const aside = Object.keys(files).filter((k) => k.includes('.damaged-')).sort();
    assert.deepEqual(aside, [1, 2, 3].map((i) => `${SAVE}.damaged-${i}`), 'the copies kept');
    assert.deepEqual(aside.map((k) => files[k]), [bad(LOADS - 2), bad(LOADS - 1), bad(LOADS)], 'the newest three, oldest first');
    // The next start finds nothing damaged and makes no copy.
    tab.errors.length = 0;
    await tab.goto(url);
    await waitNode(tab, 'con_Point01');
    await waitFrames(tab, 30);
    noErrors(tab);
    assert.deepEqual(Object.keys(await storedFiles(tab)).filter((k) => k.includes('.damaged-')).sort(), aside);
  } finally {
    await tab.close().catch(() => {});
    await own.close();
  }
});

test('a stage survives a reload: it opens paused where it stood, and goes on', async () => {
  const own = await launch();
  const tab = await openTab(own);
  const RESUME = '/saves/parvelo/Datas/Resume.json';
  const stage = async () => (await ask(tab, 'stage')).split(' ').map(Number);
  try {
    // A player past the tutorial, with gold for the second stage.
    await tab.goto(`${url}icon.svg`);
    await storeFiles(tab, {
      [SAVE]: '{"stageData":{"1":3},"passGuides":{"0":true},"isGetInitGuid":true}',
      [KNAPSACK]: '[{"id":50002,"name":"Gold","num":900,"desc":""}]',
    });
    tab.errors.length = 0;
    await tab.goto(url);
    await tap(tab, 'con_Point02');
    await tap(tab, 'btn_StartStage');
    // Played a while: parcels ride the belt.
    await until('parcels on the belt', async () => (await stage())[3] >= 3, 30000);
    await tap(tab, 'btn_Pause');
    await waitFrames(tab, 10);
    const before = await stage();
    assert.equal(before[5], 0, 'paused');
    await until('the stage kept in the browser\'s storage', async () => {
      const kept = (await storedFiles(tab))[RESUME];
      return kept && JSON.parse(kept).spawned === before[3];
    }, 5000);
    const gold = JSON.parse((await storedFiles(tab))[KNAPSACK])[0].num;

    await tab.goto(url);
    await waitNode(tab, 'btn_ContinueStage');
    const after = await until('the stage resumed', async () => {
      const s = await stage();
      return s.length === 6 && s;
    });
    assert.deepEqual(after, before, 'the same stage, hearts and counts, paused');
    await waitFrames(tab, 30);
    assert.deepEqual(await stage(), before, 'the belt stands until Continue');
    assert.equal(JSON.parse((await storedFiles(tab))[KNAPSACK])[0].num, gold, 'the entry is paid once');
    await tap(tab, 'btn_ContinueStage');
    await until('the stage to go on', async () => (await stage())[3] > before[3], 20000);
    noErrors(tab);
  } finally {
    await tab.close().catch(() => {});
    await own.close();
  }
});

test('an update cut short leaves the offline copy of the earlier build whole', async () => {
  // A site of its own, whose page and worker become a newer build's while the worker
  // of that newer build cannot be fetched.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'parvelo-site-'));
  fs.cpSync(site, copy, { recursive: true });
  const own = await launch();
  const ownServer = await serve(copy);
  const ownUrl = `http://127.0.0.1:${ownServer.address().port}/`;
  const tab = await openTab(own);
  const version = () => tab.evaluate(`document.querySelector('link[rel=preload]').href.split('v=')[1]`);
  try {
    await tab.goto(ownUrl);
    await waitNode(tab, 'con_Point01');
    await until('the offline copy', () => tab.evaluate(
      `navigator.serviceWorker.ready.then((r) => !!r.active && !!navigator.serviceWorker.controller)`));
    const first = await version();
    const page = fs.readFileSync(path.join(copy, 'index.html'), 'utf8');
    fs.writeFileSync(path.join(copy, 'index.html'), page.replaceAll(first, 'newer0000000'));
    fs.rmSync(path.join(copy, 'sw.js'));
    await tab.goto(ownUrl);
    await waitNode(tab, 'con_Point01');
    assert.equal(await version(), 'newer0000000', 'online, the newest page');
    // No network: the server is gone (the browser's offline mode leaves the worker's own
    // requests alone).
    await new Promise((resolve) => { ownServer.close(resolve); ownServer.closeAllConnections(); });
    await tab.goto(ownUrl);
    await waitNode(tab, 'con_Point01');
    assert.equal(await version(), first, 'offline, the page of the build whose files are kept');
    noErrors(tab);
  } finally {
    await tab.close().catch(() => {});
    await own.close();
    if (ownServer.listening) ownServer.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

test('a network that takes the page\'s request and never answers gives way to the offline copy', async () => {
  const own = await launch();
  let ownServer = await serve(site);
  const port = ownServer.address().port;
  const ownUrl = `http://127.0.0.1:${port}/`;
  const tab = await openTab(own);
  const silent = new Set();
  try {
    await tab.goto(ownUrl);
    await waitNode(tab, 'con_Point01');
    await until('the offline copy', () => tab.evaluate(
      `navigator.serviceWorker.ready.then((r) => !!r.active && !!navigator.serviceWorker.controller)`));
    // The same address now takes every connection and sends nothing back, as a weak signal does.
    await new Promise((resolve) => { ownServer.close(resolve); ownServer.closeAllConnections(); });
    ownServer = net.createServer((socket) => silent.add(socket));
    await new Promise((resolve) => ownServer.listen(port, '127.0.0.1', resolve));
    await tab.evaluate('window.parveloEarlierPage = true');
    const asked = Date.now();
    // Not awaited: the navigation answers only once the page has come from somewhere.
    tab.client.Page.navigate({ url: ownUrl }).catch(() => {});
    // While the navigation waits, the tab answers nothing: each look gives up after a second.
    const newMap = async () => !(await tab.evaluate('!!window.parveloEarlierPage')) && nodeAt(tab, 'con_Point01');
    const look = () => Promise.race([newMap().catch(() => false), new Promise((resolve) => setTimeout(resolve, 1000, false))]);
    await until('the map of a page loaded again', look, 15000);
    assert.ok(silent.size > 0, 'the page was asked of the network first');
    assert.ok(Date.now() - asked >= 2500, 'the network had its time');
    noErrors(tab);
  } finally {
    // The browser goes first: a tab still waiting on the silent address would hold its close.
    await own.close();
    for (const socket of silent) socket.destroy();
    ownServer.close();
  }
});

test('a save the browser\'s storage refuses is never told as saved', async () => {
  const own = await launch();
  const tab = await openTab(own);
  try {
    // The quota is set before the site first uses its storage (the browser holds to the
    // quota it found then).
    await tab.goto(`${url}icon.svg`);
    await tab.client.Storage.overrideQuotaForOrigin({ origin: url.replace(/\/$/, ''), quotaSize: 1 });
    // The bot plays on the saves the storage keeps: its line waits for the store's answer.
    await tab.goto(`${url}?args=--autoplay,1,--seed,7,--data-dir,/saves/parvelo`);
    const lines = () => tab.console.filter((c) => c.type === 'log' && c.text.startsWith('{"stage"'));
    const [line] = await until('the stage line', () => lines().length > 0 && lines(), 60000);
    assert.match(line.text, /"saved":false/);
    await until('the run to end', () => tab.evaluate('window.parveloExitStatus !== undefined'));
    assert.equal(await tab.evaluate('window.parveloExitStatus'), 1);
    // A player is told that progress cannot be saved, as on a full disk.
    tab.errors.length = 0;
    await tab.goto(url);
    await until('the tip that progress cannot be saved', () => nodeAt(tab, 'txt_TxtMode'), 20000);
    assert.ok(tab.errors.length > 0 && tab.errors.every((e) => /in the browser's storage|does not keep it/.test(e)), tab.errors.join('\n'));
  } finally {
    await tab.close().catch(() => {});
    await own.close();
  }
});

test('the page\'s loading screen speaks the player\'s language: --lang, else the one kept, else the browser\'s', async () => {
  const tab = await openTab(browser);
  const CASES = [
    { address: '?args=--lang,zh', kept: 'en', says: /^正在加载…/, turn: '请把手机竖过来玩。', lang: 'zh' },
    { address: '', kept: 'zh', says: /^正在加载…/, turn: '请把手机竖过来玩。', lang: 'zh' },
    { address: '', kept: null, says: /^Loading…/, turn: 'Turn your phone upright to play.', lang: 'en' },
  ];
  try {
    await tab.goto(`${url}?args=--frames,1`);  // the site's storage, without a game that writes to it
    for (const c of CASES) {
      await tab.evaluate(c.kept === null ? `localStorage.removeItem('parvelo-language')`
                                         : `localStorage.setItem('parvelo-language', '${c.kept}')`);
      await tab.goto(`${url}${c.address}`);
      const shown = await tab.evaluate(`[document.getElementById('status').textContent,
        document.getElementById('turn-text').textContent, document.documentElement.lang]`);
      assert.match(shown[0], c.says, JSON.stringify(c));
      assert.deepEqual(shown.slice(1), [c.turn, c.lang], JSON.stringify(c));
    }
  } finally {
    await tab.evaluate(`localStorage.removeItem('parvelo-language')`).catch(() => {});
    await tab.close();
  }
});

test('the page\'s own messages speak the player\'s language too', async () => {
  const tab = await openTab(browser);
  const CASES = [
    { address: '?args=--headless', kept: null, says: /^Parvelo does not take --headless in the browser: the page always draws the game\.$/ },
    { address: '?args=--lang,zh,--headless', kept: 'en', says: /^Parvelo 在浏览器中不接受 --headless：页面总是会绘制游戏。$/ },
    { address: '?args=--frames,1', kept: 'zh', says: /^游戏的运行已结束。$/ },
  ];
  try {
    await tab.goto(`${url}?args=--frames,1`);  // the site's storage, without a game that writes to it
    for (const c of CASES) {
      await tab.evaluate(c.kept === null ? `localStorage.removeItem('parvelo-language')`
                                         : `localStorage.setItem('parvelo-language', '${c.kept}')`);
      await tab.goto(`${url}${c.address}`);
      const text = await until(`the page's message for ${JSON.stringify(c)}`, () => tab.evaluate(
        `!document.getElementById('message').hidden && document.getElementById('message-text').textContent`));
      assert.match(text, c.says, JSON.stringify(c));
    }
  } finally {
    await tab.evaluate(`localStorage.removeItem('parvelo-language')`).catch(() => {});
    await tab.close();
  }
});

test('the page answers every command line: options of no use there are refused, a run that ends says so', async () => {
  const tab = await openTab(browser);
  const CASES = [
    { args: '--headless', says: /does not take --headless in the browser/, error: true },
    { args: '--script,x.txt', says: /does not take --script/, error: true },
    { args: '--help', says: /run has ended\./, output: /Usage: parvelo/ },
    { args: '--bogus', says: /ended with status 2/, output: /unknown option --bogus/, error: true },
    { args: '--validate-data', says: /run has ended\./ },
    { args: '--frames,1', says: /run has ended\./ },
    { args: '--assets,/nonexistent', says: /ended with status 1/, output: /nonexistent/, error: true },
  ];
  try {
    for (const c of CASES) {
      tab.errors.length = 0;
      await tab.goto(`${url}?args=${c.args}`);
      const text = await until(`the page's answer to ${c.args}`, () => tab.evaluate(
        `!document.getElementById('message').hidden && document.getElementById('message-text').textContent`));
      assert.match(text, c.says, c.args);
      if (c.output) assert.match(await tab.evaluate(`document.getElementById('message-output').textContent`), c.output, c.args);
      assert.equal(tab.errors.length > 0, !!c.error, `${c.args}: ${tab.errors.join('\n')}`);
    }
  } finally {
    await tab.close();
  }
});
