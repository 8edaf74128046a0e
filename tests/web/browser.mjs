// Headless Chromium for the browser tests and the web benchmark: starts Debian's
// chromium on a fresh profile, connects to it through the DevTools protocol, and
// records every console error and uncaught exception of the pages it opens.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import CDP from 'chrome-remote-interface';

// $CHROMIUM, else chromium (or chromium-browser) on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

export async function until(what, check, timeoutMs = 20000, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'parvelo-chromium-'));
  const flags = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank',
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
  // In a process group of its own, so that closing it ends its helper processes too.
  const child = spawn(findChromium(), flags, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const portFile = path.join(profile, 'DevToolsActivePort');
  const port = await until('chromium to start', () => {
    if (child.exitCode !== null) throw new Error(`chromium exited: ${stderr.slice(-2000)}`);
    return fs.existsSync(portFile) && Number(fs.readFileSync(portFile, 'utf8').split('\n')[0]);
  }, 30000);
  return {
    port,
    async close() {
      const exited = new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        // already gone
      }
      await exited;
      // Its helpers may still be writing the profile for a moment.
      for (let i = 0; ; ++i) {
        try {
          fs.rmSync(profile, { recursive: true, force: true });
          break;
        } catch (e) {
          if (i >= 50) throw e;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
      }
    },
  };
}

// A new tab with a phone's screen (portrait, touch, device pixel ratio 2).
export async function openTab(browser, { width = 390, height = 780, scale = 2 } = {}) {
  const target = await CDP.New({ port: browser.port });
  const client = await CDP({ port: browser.port, target });
  const { Page, Runtime, Log, Emulation } = client;
  const tab = { client, target, errors: [], console: [] };
  Runtime.consoleAPICalled(({ type, args }) => {
    const text = args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
    tab.console.push({ type, text });
    if (type === 'error' || type === 'assert') tab.errors.push(`console.${type}: ${text}`);
  });
  Runtime.exceptionThrown(({ exceptionDetails: d }) => {
    tab.errors.push(`exception: ${d.exception ? d.exception.description : d.text}`);
  });
  Log.entryAdded(({ entry }) => {
    if (entry.level === 'error') tab.errors.push(`log: ${entry.text} ${entry.url || ''}`);
  });
  await Promise.all([Page.enable(), Runtime.enable(), Log.enable()]);
  await Emulation.setDeviceMetricsOverride({ width, height, deviceScaleFactor: scale, mobile: true });
  await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
  tab.evaluate = async (expression) => {
    const { result, exceptionDetails } = await Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  };
  tab.goto = async (url) => {
    const loaded = Page.loadEventFired();
    await Page.navigate({ url });
    await loaded;
  };
  tab.close = async () => {
    await client.close();
    await CDP.Close({ port: browser.port, id: target.id });
  };
  return tab;
}
