// Test support for the Today screen: the assembled page in Debian's Chromium, a controlled clock and
// time zone, a stub of the host bridge that records every command, and every outside request routed
// to a fixture or refused (no test needs the internet).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemble } from '../../../scripts/assemble-page.mjs';
import { answerService, serviceOf } from '../lib/services.mjs';
import { launchChromium } from '../lib/chromium.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const ORIGIN = 'https://lumara.test';
export const PAGE_URL = `${ORIGIN}/lumara-prototype.html`;

let pageHtml = null;
function pageSource() {
  if (pageHtml === null) pageHtml = assemble();
  return pageHtml;
}

// A short, quiet WAV clip: stands in for every recording the page asks for.
export function wavClip(seconds = 0.25, rate = 8000) {
  const n = Math.round(seconds * rate);
  const buf = Buffer.alloc(44 + n * 2);
  buf.write('RIFF', 0); buf.writeUInt32LE(36 + n * 2, 4); buf.write('WAVE', 8);
  buf.write('fmt ', 12); buf.writeUInt32LE(16, 16); buf.writeUInt16LE(1, 20); buf.writeUInt16LE(1, 22);
  buf.writeUInt32LE(rate, 24); buf.writeUInt32LE(rate * 2, 28); buf.writeUInt16LE(2, 32); buf.writeUInt16LE(16, 34);
  buf.write('data', 36); buf.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) buf.writeInt16LE(Math.round(300 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return buf;
}
const CLIP = wavClip();
const LONG_CLIP = wavClip(2);
const LASTING_CLIP = wavClip(60);
// Adhan recordings get a longer clip, so that a test can see the adhan while it plays; the clips a
// test names as long last a minute, so that it can stop them while they sound however slow its steps.
function clipFor(url, opts) {
  if ((opts.longAudio || []).some((re) => new RegExp(re).test(url))) return LASTING_CLIP;
  return /azan/.test(url) ? LONG_CLIP : CLIP;
}

export async function launch() {
  return launchChromium({
    args: ['--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
}

// The host stub: answers per command ({ok: value} or {reject: text}; a function gets the arguments),
// records every call, keeps the page's "adhan-fire" listeners and the notifications it sends.
function bridgeScript(cfg) {
  window.__calls = [];
  window.__notes = [];
  window.__listeners = {};
  window.__plays = [];
  window.__answers = cfg.answers || {};
  const realPlay = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    window.__plays.push({ src: this.src, muted: this.muted });
    const refuse = (window.__refusePlay || cfg.refusePlay || []).some((re) => new RegExp(re).test(this.src));
    if (refuse) return Promise.reject(new DOMException('play() refused', 'NotAllowedError'));
    return realPlay.call(this);
  };
  window.__fireEvent = (name, payload) => (window.__listeners[name] || []).forEach((fn) => fn({ event: name, payload }));
  if (cfg.host) {
    // Real-host mode: every command goes to a lumara-invoke process through a binding.
    window.__SHELL__ = {
      core: {
        invoke(cmd, args) {
          window.__calls.push({ cmd, args: JSON.parse(JSON.stringify(args === undefined ? null : args)) });
          return window.__lumaraInvoke(cmd, args ?? {}).then((r) => ('err' in r ? Promise.reject(r.err) : r.ok));
        },
      },
      event: { listen(name, fn) { (window.__listeners[name] = window.__listeners[name] || []).push(fn); return Promise.resolve(() => {}); } },
      notification: {
        sendNotification(n) { window.__notes.push(n); },
        isPermissionGranted() { return Promise.resolve(true); },
        requestPermission() { return Promise.resolve('granted'); },
      },
    };
    return;
  }
  if (!cfg.shell) return;
  window.__SHELL__ = {
    core: {
      invoke(cmd, args) {
        window.__calls.push({ cmd, args: JSON.parse(JSON.stringify(args === undefined ? null : args)) });
        const a = window.__answers[cmd];
        if (a && a.reject !== undefined) return Promise.reject(a.reject);
        if (a && a.ok !== undefined) return Promise.resolve(JSON.parse(JSON.stringify(a.ok)));
        return Promise.resolve(null);
      },
    },
    event: {
      listen(name, fn) {
        (window.__listeners[name] = window.__listeners[name] || []).push(fn);
        return Promise.resolve(() => {});
      },
    },
    notification: {
      sendNotification(n) { window.__notes.push(n); },
      isPermissionGranted() { return Promise.resolve(true); },
      requestPermission() { return Promise.resolve('granted'); },
    },
  };
}

// Routes every request: the page and its assets from the repository, the Today screen's services
// from the test's fixtures (lib/services.mjs), everything else refused.
async function routeAll(context, opts, requests) {
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    requests.push(url.href);
    // A recording that fails the way it can in use; read per request, so a test can mend it.
    const fault = opts.audioFault && url.pathname.endsWith('.mp3') && new RegExp(opts.audioFault.match).test(url.href)
      ? opts.audioFault.kind : null;
    if (fault === 'offline') return route.abort('internetdisconnected');
    if (fault === '404') return route.fulfill({ status: 404, contentType: 'text/html', body: '<h1>Not Found</h1>' });
    if (fault === 'undecodable') return route.fulfill({ status: 200, contentType: 'audio/mpeg', body: Buffer.from('no audio here. '.repeat(200)) });
    if (url.origin === ORIGIN) {
      if (url.pathname === '/lumara-prototype.html') {
        return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: opts.html || pageSource() });
      }
      if (url.pathname.endsWith('.mp3')) {
        if ((opts.failAudio || []).some((re) => new RegExp(re).test(url.href))) return route.fulfill({ status: 404, body: '' });
        return route.fulfill({ status: 200, contentType: 'audio/wav', body: clipFor(url.href, opts) });
      }
      const file = path.join(ROOT, 'prototype', url.pathname);
      if (fs.existsSync(file)) return route.fulfill({ status: 200, path: file });
      return route.fulfill({ status: 404, body: '' });
    }
    if (serviceOf(url)) {
      if (await answerService(route, opts)) return undefined;
      return route.abort('failed');
    }
    if (url.pathname.endsWith('.mp3')) {
      if ((opts.failAudio || []).some((re) => new RegExp(re).test(url.href))) return route.abort('failed');
      if ((opts.hangAudio || []).some((re) => new RegExp(re).test(url.href))) return new Promise(() => {});
      return route.fulfill({ status: 200, contentType: 'audio/wav', body: clipFor(url.href, opts) });
    }
    return route.abort('blockedbyclient');
  });
}

/**
 * Opens the page. opts: time (ms or Date: the page's clock, paused there until the test moves it),
 * timezoneId, shell (true: the stub bridge), answers (host command answers), storage and session
 * (initial localStorage / sessionStorage), ip, search, reverse, timings (service fixtures),
 * geolocation ({latitude, longitude} to grant the device position), viewport, refusePlay, failAudio,
 * hangAudio (recordings that are never answered, like a stalled network),
 * longAudio (clips that last a minute, to be stopped while they sound), audioFault ({match, kind}: the
 * matching clips fail as kind 'offline', '404' or 'undecodable'; kind null lets them through again).
 */
export async function openPage(browser, opts = {}) {
  const context = await browser.newContext({
    timezoneId: opts.timezoneId || 'UTC',
    locale: opts.locale || 'en-GB',
    viewport: opts.viewport || { width: 1280, height: 900 },
    geolocation: opts.geolocation,
    permissions: opts.geolocation ? ['geolocation'] : [],
  });
  const requests = [];
  await routeAll(context, opts, requests);
  if (opts.host) await context.exposeBinding('__lumaraInvoke', (_src, cmd, args) => opts.host.invoke(cmd, args));
  await context.addInitScript(bridgeScript, { shell: !!opts.shell, host: !!opts.host, answers: opts.answers || {}, refusePlay: opts.refusePlay || [] });
  const seed = { storage: opts.storage || {}, session: opts.session || {} };
  await context.addInitScript((s) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(s.storage)) localStorage.setItem(k, v);
    for (const [k, v] of Object.entries(s.session)) sessionStorage.setItem(k, v);
  }, seed);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (opts.time !== undefined) {
    const t0 = new Date(opts.time).getTime();
    await page.clock.install({ time: t0 - 60000 });
    await page.clock.pauseAt(t0);
  }
  if (opts.host) opts.host.attach(page);
  await page.goto(PAGE_URL);
  const h = {
    context, page, requests, errors,
    calls: (cmd) => page.evaluate((c) => window.__calls.filter((x) => !c || x.cmd === c), cmd || null),
    clearCalls: () => page.evaluate(() => { window.__calls.length = 0; }),
    emit: (name, payload) => page.evaluate(([n, p]) => window.__fireEvent(n, p), [name, payload]),
    notes: () => page.evaluate(() => window.__notes),
    plays: () => page.evaluate(() => window.__plays),
    // Lets pending replies and promise continuations land (real time; the page's clock stays put).
    settle: async (ms = 60) => { await new Promise((r) => setTimeout(r, ms)); await page.evaluate(() => 0); },
    // Moves the page's clock on, running its timers (the one-second tick among them).
    run: (ms) => page.clock.runFor(ms),
    close: () => context.close(),
  };
  return h;
}

// Replaces page functions by recorders, so a test can see that (and how often) they ran.
export async function spyOn(page, names) {
  await page.evaluate((list) => {
    window.__spied = window.__spied || {};
    for (const n of list) {
      window.__spied[n] = [];
      window[n] = function (...args) { window.__spied[n].push(args.map((a) => (a && a.nodeType ? '[node]' : a))); };
    }
  }, names);
  return () => page.evaluate(() => window.__spied);
}

export function at(iso) {
  return new Date(iso).getTime();
}

// A host answer of prayer_times.
export function times(f, d, a, m, i, sunrise = '06:10') {
  return { Fajr: f, Sunrise: sunrise, Dhuhr: d, Asr: a, Maghrib: m, Isha: i };
}

export function cityJson(c) {
  return JSON.stringify(c);
}

// Waits until fn (run in the page) returns a truthy value.
export async function until(page, fn, arg, timeout = 10000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 20 });
}
