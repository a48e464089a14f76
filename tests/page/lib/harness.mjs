// The page test harness: Debian's Chromium driven by playwright-core, the page served from a local
// server, every request that leaves the machine answered from fixtures or blocked, and the host's
// bridge either absent, a scripted stub, or forwarded to a real lumara-invoke process. A blocked
// outside request is the network being down, not a fault of the page: its failed load is not
// counted among the page's errors.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer } from './server.mjs';
import { assetMap, artifactsDir, PAGE_NAME, REPO } from './assets.mjs';
import { answerService } from './services.mjs';
import { launchChromium } from './chromium.mjs';

const CHROMIUM_FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
];

// Requests to other hosts that tests answer: URL prefix -> { status, contentType, body }.
const FIXTURES_DIR = path.join(REPO, 'tests', 'page', 'fixtures');
const DEFAULT_FIXTURES = [
  { prefix: 'https://fonts.googleapis.com/css2', contentType: 'text/css', file: 'fonts.css' },
];

// Answers of the scripted bridge when a test gives none: the host with empty stores.
export const DEFAULT_ANSWERS = {
  quran_ready: { ok: false },
  hadith_ready: { ok: false },
  kv_all: { ok: [] },
  kv_set: { ok: null },
  set_autostart: { ok: null },
  set_close_to_tray: { ok: null },
  has_api_key: { ok: false },
  search_list: { ok: [] },
  prayer_times: { err: 'not scripted' },
  reschedule_adhans: { ok: null },
};

// Runs in the page before any of its scripts: the scripted stand-in for the shell's bridge.
function stubBridge(cfg) {
  const calls = [];
  const listeners = {};
  const kv = cfg.kv ? new Map(Object.entries(cfg.kv)) : null;
  const held = {};
  window.__release = (cmd) => (held[cmd] || []).splice(0).forEach((answer) => answer());
  window.__calls = calls;
  window.__notifications = [];
  window.__kvTable = () => (kv ? Object.fromEntries(kv) : null);
  const answer = (cmd, args) => {
    if (kv && cmd === 'kv_set') { kv.set(args.key, args.value); return { ok: null }; }
    if (kv && cmd === 'kv_all') return { ok: [...kv].map(([key, value]) => ({ key, value })) };
    return cfg.answers[cmd] ?? { err: `unscripted command ${cmd}` };
  };
  const shell = {};
  if (cfg.members.includes('core')) {
    shell.core = {
      invoke(cmd, args) {
        calls.push({ cmd, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
        const a = answer(cmd, args ?? {});
        if (a.pending) return new Promise(() => {});
        if (a.hold) {
          // Answered when the test calls __release(cmd).
          return new Promise((resolve, reject) => {
            (held[cmd] ||= []).push(() => ('err' in a ? reject(a.err) : resolve(a.ok)));
          });
        }
        const delay = cfg.delays[cmd] ?? 0;
        return new Promise((resolve, reject) => {
          setTimeout(() => ('err' in a ? reject(a.err) : resolve(a.ok)), delay);
        });
      },
    };
  }
  if (cfg.members.includes('event')) {
    shell.event = {
      listen(name, handler) {
        calls.push({ listen: name });
        if (cfg.listenFails) return Promise.reject(new Error('listen refused'));
        (listeners[name] ||= []).push(handler);
        return Promise.resolve(() => {});
      },
    };
  }
  if (cfg.members.includes('notification')) {
    shell.notification = {
      isPermissionGranted: () => Promise.resolve(true),
      requestPermission: () => Promise.resolve('granted'),
      sendNotification: (n) => { window.__notifications.push(n); },
    };
  }
  window.__SHELL__ = shell;
  window.__fireEvent = (name, payload) => (listeners[name] || []).forEach((h) => h({ event: name, payload }));
}

// Runs in the page before its scripts: the bridge of the real-host mode, forwarding every command to
// the lumara-invoke process through a binding.
function hostBridge() {
  const calls = [];
  const listeners = {};
  window.__calls = calls;
  window.__notifications = [];
  window.__SHELL__ = {
    core: {
      invoke(cmd, args) {
        calls.push({ cmd, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
        return window.__lumaraInvoke(cmd, args ?? {}).then((r) => ('err' in r ? Promise.reject(r.err) : r.ok));
      },
    },
    event: {
      listen(name, handler) {
        calls.push({ listen: name });
        (listeners[name] ||= []).push(handler);
        return Promise.resolve(() => {});
      },
    },
    notification: {
      isPermissionGranted: () => Promise.resolve(true),
      requestPermission: () => Promise.resolve('granted'),
      sendNotification: (n) => { window.__notifications.push(n); },
    },
  };
  window.__fireEvent = (name, payload) => (listeners[name] || []).forEach((h) => h({ event: name, payload }));
}

// The suites of a test file share one browser: starting Chromium costs about as much processor
// time as opening the page, and each suite's pages still open in contexts of their own (fresh
// storage). A browser closes shortly after its last suite stops, unless the next suite takes it
// first, so that the file's process can end.
const browsers = new Map(); // kind -> { browser: Promise<Browser>, users, closing }
const CLOSE_AFTER_MS = 500;

function launchOptions(kind) {
  return {
    headless: true, args: CHROMIUM_FLAGS,
    ignoreDefaultArgs: kind === 'scrollbars' ? ['--hide-scrollbars'] : [],
  };
}

async function takeBrowser(kind) {
  let entry = browsers.get(kind);
  if (!entry) {
    entry = { browser: launchChromium(launchOptions(kind)), users: 0, closing: null };
    browsers.set(kind, entry);
    entry.browser.catch(() => browsers.delete(kind));
  }
  clearTimeout(entry.closing);
  entry.closing = null;
  entry.users += 1;
  return entry.browser;
}

function releaseBrowser(kind) {
  const entry = browsers.get(kind);
  if (!entry) return;
  entry.users -= 1;
  if (entry.users > 0) return;
  entry.closing = setTimeout(() => {
    browsers.delete(kind);
    entry.browser.then((b) => b.close()).catch(() => {});
  }, CLOSE_AFTER_MS);
}

export class Harness {
  // scrollbars: draw the page's scroll bars, which take room beside the content as in the window
  // (headless Chromium hides them unless asked).
  static async start({ scrollbars = false } = {}) {
    const h = new Harness();
    h.contexts = new Set();
    h.server = await startServer(assetMap());
    h.browserKind = scrollbars ? 'scrollbars' : 'plain';
    h.browser = await takeBrowser(h.browserKind);
    return h;
  }

  get url() { return `${this.server.origin}/${PAGE_NAME}`; }

  async stop() {
    // The browser outlives the suite: what the suite left open closes with it, as it did when the
    // browser closed.
    await Promise.all([...this.contexts].map((c) => c.close().catch(() => {})));
    if (this.browser) releaseBrowser(this.browserKind);
    this.browser = null;
    await this.server?.close();
  }

  // Opens the page in a fresh context (its own empty storage).
  //   bridge: 'none' | 'stub' | 'host'; answers/delays/kv/members/listenFails: the stub's script (an
  //   answer {ok|err, hold: true} waits for __release(cmd) in the page; {pending: true} never comes);
  //   host: a HostProcess for bridge 'host'; storage/session: storage items set before the load;
  //   viewport, userAgent; instrument: script text run inside the page's script just before start-up;
  //   offline: 'abort' (default, external requests fail at once) or 'hang' (they never answer);
  //   services: fixtures of the outside services {ip, search, reverse, timings, hadith} (lib/services.mjs;
  //   a service without one is offline like any other outside request);
  //   clock: a time (ms or ISO text) at which the page's clock starts, paused (page.clock moves it);
  //   timezoneId: the page's time zone (default the machine's);
  //   block: extra local paths to answer 404; path: the path to open (default the page).
  async open(opts = {}) {
    const {
      bridge = 'none', answers = {}, delays = {}, kv = null, members = ['core', 'event', 'notification'],
      listenFails = false, host = null, storage = {}, session = {}, viewport = { width: 1360, height: 900 },
      userAgent, instrument = '', offline = 'abort', services = {}, clock, timezoneId, block = [],
      path: openPath = `/${PAGE_NAME}`,
    } = opts;
    const context = await this.browser.newContext({ viewport, userAgent, timezoneId });
    this.contexts.add(context);
    context.on('close', () => this.contexts.delete(context));
    const external = [];
    const errors = [];
    const refused = new Set();
    const origin = this.server.origin;
    await context.route('**/*', async (route) => {
      const url = route.request().url();
      if (url.startsWith(origin)) {
        const p = new URL(url).pathname;
        if (block.includes(p)) return route.fulfill({ status: 404, body: 'blocked by test' });
        if (p === `/${PAGE_NAME}` && instrument) {
          const res = await route.fetch();
          const html = (await res.text()).replace(/^\(function init\(\) \{$/m, `${instrument}\n$&`);
          return route.fulfill({ response: res, body: html });
        }
        return route.continue();
      }
      if (url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
      external.push(url);
      const fx = DEFAULT_FIXTURES.find((f) => url.startsWith(f.prefix));
      if (fx && offline !== 'hang') {
        return route.fulfill({ status: 200, contentType: fx.contentType, body: fs.readFileSync(path.join(FIXTURES_DIR, fx.file)) });
      }
      if (offline === 'hang') return new Promise(() => {}); // never answered, like a stalled network
      if (await answerService(route, services)) return undefined;
      refused.add(url);
      return route.abort('internetdisconnected');
    });
    if (bridge === 'stub') {
      await context.addInitScript(stubBridge, {
        answers: { ...DEFAULT_ANSWERS, ...answers }, delays, kv, members, listenFails,
      });
    } else if (bridge === 'host') {
      if (!host) throw new Error('bridge "host" needs a HostProcess');
      await context.exposeBinding('__lumaraInvoke', (_src, cmd, args) => host.invoke(cmd, args));
      await context.addInitScript(hostBridge);
    }
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => {
      if (m.type() !== 'error') return;
      if (m.text() === 'Failed to load resource: net::ERR_INTERNET_DISCONNECTED' && refused.has(m.location().url)) return;
      errors.push(m.text());
    });
    if (clock !== undefined) {
      const t0 = new Date(clock).getTime();
      // The installed clock runs in real time until it is paused: a second's margin was outrun by a
      // loaded machine ("Cannot fast-forward to the past"); a minute is not.
      await page.clock.install({ time: t0 - 60000 });
      await page.clock.pauseAt(t0);
    }
    if (Object.keys(storage).length || Object.keys(session).length) {
      await page.goto(`${origin}/__blank`);
      await page.evaluate(([ls, ss]) => {
        for (const [k, v] of Object.entries(ls)) localStorage.setItem(k, v);
        for (const [k, v] of Object.entries(ss)) sessionStorage.setItem(k, v);
      }, [storage, session]);
    }
    if (host) host.attach(page);
    await page.goto(`${origin}${openPath}`, { waitUntil: 'domcontentloaded' });
    return { page, context, external, errors, close: () => context.close() };
  }

  async screenshot(page, name) {
    const file = path.join(artifactsDir(), `${name}.png`);
    await page.screenshot({ path: file, fullPage: false });
    return file;
  }
}

// Waits until fn (run in the page) returns a truthy value; fails after the time-out, which is long
// because the suite runs many browsers at once and a loaded machine is slow to get there.
export async function until(page, fn, arg, timeout = 30000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 25 });
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}
