// Lumara and the same assembled page in Chromium's app mode, side by side on one X display: memory
// of all processes with the page loaded, CPU over an idle spell with the window shown and hidden,
// exec → window mapped and exec → first content on screen, and whether a light frame showed
// before the content. Runs are interleaved (each round starts the variants in a rotated order),
// every start gets a fresh private HOME and browser profile. It reports; it asserts nothing.
//
// Run through bench/run-side-by-side.sh (a 1920x1080 Xvfb and a session bus), see bench/README.md.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { chromium as cdp } from 'playwright-core';
import { assetMap } from '../tests/page/lib/assets.mjs';
import { findInvoke, HostProcess } from '../tests/page/lib/host.mjs';
import { QURAN_TEXT_API } from '../tests/page/lib/services.mjs';
import { startServer } from '../tests/page/lib/server.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 ? args[i + 1] : fallback;
};
const BUILD = path.resolve(process.env.LUMARA_BUILD_DIR ?? 'build');
const RUNS = Number(option('runs', 5));          // start-ups per variant (memory, start-up times)
const FULL = Number(option('full', 3));          // of which, runs with the idle CPU spells
const IDLE = Number(option('idle', 60));         // seconds of each idle spell
const SETTLE = Number(option('settle', 10));     // seconds after first content before the memory
const CHROMIUM = process.env.LUMARA_CHROMIUM ?? '/usr/bin/chromium';
// With --quran every start opens the Qur'an reader at Al-Baqarah (286 verses) after the settle,
// and memory and idle CPU are measured there.
const QURAN = args.includes('--quran');
const SHOTS = option('shots', null);             // a folder for a screenshot of each variant's first run
const PROBE = path.join(BUILD, 'tests/desktop/first-paint-probe');
const CLOSE = path.join(BUILD, 'tests/desktop/x-close-request');
const TICK = 100;  // clock ticks a second (USER_HZ on Linux)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- processes --------------------------------------------------------------------------------
function readProc(pid, file) {
  try { return fs.readFileSync(`/proc/${pid}/${file}`, 'utf8'); } catch { return null; }
}
function statOf(pid) {
  const text = readProc(pid, 'stat');
  if (!text) return null;
  const rest = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { state: rest[0], ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) };
}
// Every process of one start: those that carry its private HOME in their environment or name it on
// their command line (Chromium writes its title over its environment), and their descendants.
// Chromium's zygote and crash handler leave the browser's process tree, so a tree alone would miss
// its renderers.
function members(home) {
  const mark = `\0HOME=${home}\0`;
  const children = new Map();
  const seeds = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = statOf(name);
    if (!s || s.state === 'Z') continue;
    if (!children.has(s.ppid)) children.set(s.ppid, []);
    children.get(s.ppid).push(Number(name));
    const env = readProc(name, 'environ') ?? '';
    const cmd = readProc(name, 'cmdline') ?? '';
    if (`\0${env}`.includes(mark) || cmd.includes(`${home}/`)) seeds.push(Number(name));
  }
  const all = new Set(seeds);
  const queue = [...seeds];
  while (queue.length) {
    for (const c of children.get(queue.pop()) ?? []) if (!all.has(c)) { all.add(c); queue.push(c); }
  }
  return [...all];
}
function pssKb(pid) {
  const m = /^Pss:\s+(\d+)/m.exec(readProc(pid, 'smaps_rollup') ?? '');
  return m ? Number(m[1]) : 0;
}
// Memory no other process shares: PSS also counts a share of the libraries that other programs on
// the machine (another WebKit or Chromium) happen to map, USS does not.
function ussKb(pid) {
  const text = readProc(pid, 'smaps_rollup') ?? '';
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
  return field('Private_Clean') + field('Private_Dirty');
}
function windowOrigin(window) {
  const out = spawnSync('xdotool', ['getwindowgeometry', '--shell', window], { encoding: 'utf8' }).stdout;
  return [Number(/X=(-?\d+)/.exec(out)?.[1] ?? 0), Number(/Y=(-?\d+)/.exec(out)?.[1] ?? 0)];
}
// What a process is for: the program's own process, WebKit's web and network processes, or
// Chromium's browser and its --type= children.
function role(pid) {
  const cmd = (readProc(pid, 'cmdline') ?? '').split(/[\0 ]/);  // Chromium rewrites its title with spaces
  const comm = (readProc(pid, 'comm') ?? '').trim();
  if (/WebKitWebProces/.test(comm)) return 'web';
  if (/WebKitNetworkPr/.test(comm)) return 'network';
  const type = cmd.find((a) => a.startsWith('--type='));
  if (type) {
    const sub = cmd.find((a) => a.startsWith('--utility-sub-type='));
    return type.slice(7) + (sub ? `:${sub.split('.').pop()}` : '');
  }
  return 'ui';
}
function cpuTicks(pids) {
  const ticks = new Map();
  for (const pid of pids) { const s = statOf(pid); if (s) ticks.set(pid, s.ticks); }
  return ticks;
}
// CPU seconds the tree spent over `seconds`; processes born meanwhile count from zero.
async function idleCpu(home, seconds) {
  const before = cpuTicks(members(home));
  await sleep(seconds * 1000);
  const after = cpuTicks(members(home));
  let total = 0;
  for (const [pid, t] of after) total += t - (before.get(pid) ?? 0);
  return total / TICK;
}
async function stopAll(home) {
  const pids = members(home);
  for (const pid of pids) { try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ } }
  for (let i = 0; i < 100 && pids.some((p) => statOf(p)); ++i) await sleep(100);
  for (const pid of pids) { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
  for (let i = 0; i < 50 && pids.some((p) => statOf(p)); ++i) await sleep(100);
}

// ---- the probe --------------------------------------------------------------------------------
function startProbe() {
  const probe = spawn(PROBE, ['90'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: probe.stdout });
  const found = {};
  let wake = null;
  lines.on('line', (line) => {
    const [key, ...rest] = line.split(' ');
    found[key] = rest;
    if (wake) wake();
  });
  probe.on('exit', () => { found.exited = true; if (wake) wake(); });
  return {
    async until(key) {
      while (!(key in found) && !found.exited) await new Promise((r) => { wake = r; });
      return found[key];
    },
  };
}

// ---- the variants -----------------------------------------------------------------------------
function privateHome(tag) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), `lumara-side-${tag}-`));
  for (const d of ['.config', '.local/share', '.cache', '.run']) fs.mkdirSync(path.join(home, d), { recursive: true });
  fs.chmodSync(path.join(home, '.run'), 0o700);
  return home;
}
function envFor(home, extra = {}) {
  return {
    ...process.env, HOME: home, XDG_CONFIG_HOME: `${home}/.config`, XDG_DATA_HOME: `${home}/.local/share`,
    XDG_CACHE_HOME: `${home}/.cache`, XDG_RUNTIME_DIR: `${home}/.run`, ...extra,
  };
}

function variants(pageUrl) {
  const list = [];
  const lumara = (label, program, extraEnv) => ({
    label,
    kind: 'lumara',
    start: (home) => spawn(program, [], { env: envFor(home, extraEnv), stdio: 'ignore' }),
    hide: (window) => spawnSync(CLOSE, [window]),
    // As a user would: the rail's Qur'an item (the reader opens Al-Fatihah), then the second row of
    // the surah list (the window is 1360x900, centred, undecorated).
    openQuran: async (window) => {
      const [x, y] = windowOrigin(window);
      for (const [dx, dy, wait] of [[125, 227, 3000], [1185, 265, 4000]]) {
        spawnSync('xdotool', ['mousemove', String(x + dx), String(y + dy), 'click', '1']);
        await sleep(wait);
      }
    },
  });
  list.push(lumara('Lumara', process.env.LUMARA_PROGRAM ?? path.join(BUILD, 'lumara')));
  if (process.env.LUMARA_BASELINE) list.push(lumara('Lumara (baseline)', process.env.LUMARA_BASELINE));
  const chromium = (label, extra) => ({
    label,
    kind: 'chromium',
    start: (home) => spawn(CHROMIUM, [
      `--app=${pageUrl}`, `--user-data-dir=${home}/chromium`, '--no-first-run', '--no-default-browser-check',
      '--no-sandbox', '--password-store=basic', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--window-size=1360,900', '--window-position=280,90',
      ...(QURAN ? ['--remote-debugging-port=0'] : []), ...extra,
    ], { env: envFor(home), stdio: 'ignore' }),
    hide: (window) => spawnSync('xdotool', ['windowunmap', window]),
    // The same two clicks, through the debugging port (Chromium draws its own title bar, so screen
    // positions differ); without a host the page reads the verses from its text service, answered
    // here with the host's own rows, and the port is let go before anything is measured.
    openQuran: async (window, home) => {
      const port = fs.readFileSync(`${home}/chromium/DevToolsActivePort`, 'utf8').split('\n')[0];
      const browser = await cdp.connectOverCDP(`http://127.0.0.1:${port}`);
      try {
        const context = browser.contexts()[0];
        await context.route(`${QURAN_TEXT_API}/**`, (route) => route.fulfill({ json: textServiceAnswer(route.request().url()) }));
        const page = context.pages()[0];
        await page.click('.rail .nav-item[data-view="quran"]');
        await sleep(3000);
        await page.click('#browseList .b-row[data-key="s2"]');
        await page.waitForFunction(() => document.querySelectorAll('.ayah').length >= 286, null, { timeout: 30000 });
        await context.unroute(`${QURAN_TEXT_API}/**`);
      } finally {
        await browser.close();
      }
      await sleep(1000);
    },
  });
  list.push(chromium('Chromium --app', []));
  if (args.includes('--with-disable-gpu')) list.push(chromium('Chromium --app --disable-gpu', ['--disable-gpu']));
  return list;
}

async function oneRun(variant, full) {
  const home = privateHome(variant.kind);
  const probe = startProbe();
  await probe.until('ready');
  const exec = process.hrtime.bigint();
  variant.start(home);
  const ms = (ns) => Number(BigInt(ns) - exec) / 1e6;
  const result = { label: variant.label };
  try {
    const mapped = await probe.until('mapped');
    if (!mapped) throw new Error('no window appeared');
    result.mapped = ms(mapped[0]);
    const window = mapped[1];
    const first = await probe.until('first-frame');
    const content = await probe.until('content');
    const luma = await probe.until('blank-max-luma');
    if (!content) throw new Error('no content appeared');
    result.content = ms(content[0]);
    // On a loaded machine the wall-clock start-up mostly measures the wait for a core; the CPU
    // the program spent until its first content does not.
    result.cpuToContent = [...cpuTicks(members(home)).values()].reduce((a, b) => a + b, 0) / TICK;
    result.firstFrame = first ? first.slice(1).map(Number) : null;
    result.blankMaxLuma = luma ? Number(luma[0]) : null;
    await sleep(SETTLE * 1000);
    if (QURAN) {
      await variant.openQuran(window, home);
      await sleep(SETTLE * 1000);
    }
    if (SHOTS && !shotTaken.has(variant.label)) {
      shotTaken.add(variant.label);
      spawnSync('import', ['-window', 'root', path.join(SHOTS, `${variant.label.replace(/[^A-Za-z0-9]+/g, '-')}.png`)]);
    }
    const pids = members(home);
    result.roles = {};
    result.pss = 0;
    result.uss = 0;
    for (const pid of pids) {
      const kb = pssKb(pid);
      result.pss += kb / 1024;
      result.uss += ussKb(pid) / 1024;
      const r = role(pid);
      result.roles[r] = (result.roles[r] ?? 0) + kb / 1024;
    }
    if (full) {
      result.cpuShown = await idleCpu(home, IDLE);
      variant.hide(window);
      await sleep(1000);
      result.cpuHidden = await idleCpu(home, IDLE);
    }
  } catch (e) {
    result.error = e.message;
  } finally {
    await stopAll(home);
    fs.rmSync(home, { recursive: true, force: true });
  }
  return result;
}

// ---- the table --------------------------------------------------------------------------------
function stats(values) {
  const v = values.filter((x) => typeof x === 'number' && Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) return null;
  const mid = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return { min: v[0], median: mid, max: v[v.length - 1], n: v.length };
}
const fmt = (s, digits) => (s ? `${s.min.toFixed(digits)} / ${s.median.toFixed(digits)} / ${s.max.toFixed(digits)}` : '—');

function report(list, results) {
  const by = (label) => results.filter((r) => r.label === label && !r.error);
  const rows = [
    ['PSS of all processes, page loaded (MB)', (r) => r.pss, 0, 0.55],
    ['USS of all processes (MB)', (r) => r.uss, 0, null],
    ['CPU s over idle, window shown', (r) => r.cpuShown, 2, 0.5],
    ['CPU s over idle, hidden', (r) => r.cpuHidden, 2, null],
    ['exec → window mapped (ms)', (r) => r.mapped, 0, null],
    ['exec → first content (ms)', (r) => r.content, 0, 0.6],
    ['CPU s exec → first content (all processes)', (r) => r.cpuToContent, 2, null],
    ['lightest blank frame before content (luma 0–255)', (r) => r.blankMaxLuma, 0, null],
  ];
  const reference = 'Chromium --app';
  const out = [];
  out.push(`# ${RUNS} start-ups per variant (${FULL} with ${IDLE} s idle spells), interleaved; min / median / max` +
    (QURAN ? '; measured with the Qur\'an reader open at Al-Baqarah' : ''));
  out.push(`| measure | ${list.map((v) => v.label).join(' | ')} | Lumara ÷ ${reference} (medians) | goal |`);
  out.push(`|---|${list.map(() => '---|').join('')}---|---|`);
  for (const [name, pick, digits, goal] of rows) {
    const cells = list.map((v) => stats(by(v.label).map(pick)));
    const ref = stats(by(reference).map(pick));
    const own = cells[0];
    const ratio = own && ref && ref.median > 0 ? (own.median / ref.median).toFixed(2) : '—';
    out.push(`| ${name} | ${cells.map((c) => fmt(c, digits)).join(' | ')} | ${ratio} | ${goal ? `≤ ${goal}` : ''} |`);
  }
  out.push('');
  out.push('PSS by process (MB, medians):');
  for (const v of list) {
    const roles = new Set(by(v.label).flatMap((r) => Object.keys(r.roles ?? {})));
    const parts = [...roles].sort().map((role) => `${role} ${stats(by(v.label).map((r) => r.roles[role] ?? 0)).median.toFixed(0)}`);
    out.push(`  ${v.label}: ${parts.join(', ')}`);
  }
  out.push('First frame colour (RGB, first run of each):');
  for (const v of list) {
    const r = by(v.label).find((x) => x.firstFrame);
    out.push(`  ${v.label}: ${r ? r.firstFrame.join(',') : '—'}`);
  }
  const failed = results.filter((r) => r.error);
  for (const f of failed) out.push(`run failed: ${f.label}: ${f.error}`);
  return out.join('\n');
}

// The text service's answer for a surah, from the host's own rows in the page's default translation
// (the one Lumara's page asks its host for): the Arabic for the Arabic
// editions, the translation for the others.
let quranRows = [];
const ARABIC_EDITIONS = ['quran-uthmani', 'quran-simple-clean', 'quran-tajweed'];
function textServiceAnswer(url) {
  const edition = decodeURIComponent(url.split('/').pop());
  const arabic = ARABIC_EDITIONS.includes(edition);
  return { code: 200, status: 'OK', data: { ayahs: quranRows.map((r) => ({ numberInSurah: r.ayah, text: arabic ? r.ar : r.en })) } };
}
async function loadQuranRows() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-side-host-'));
  const host = await HostProcess.start({ bin: findInvoke(), resources: path.join(BUILD, 'resources'), data });
  try {
    const reply = await host.invoke('quran_surah', { surah: 2, edition: 'Dovrel' });
    if (!Array.isArray(reply.ok) || reply.ok.length !== 286) throw new Error(`the host's Al-Baqarah: ${JSON.stringify(reply).slice(0, 200)}`);
    quranRows = reply.ok;
  } finally {
    await host.stop();
    fs.rmSync(data, { recursive: true, force: true });
  }
}

const shotTaken = new Set();

async function main() {
  for (const tool of [PROBE, CLOSE]) {
    if (!fs.existsSync(tool)) throw new Error(`${tool} is missing: build first (scripts/build.sh)`);
  }
  if (QURAN) await loadQuranRows();
  if (SHOTS) fs.mkdirSync(SHOTS, { recursive: true });
  const server = await startServer(assetMap());
  const list = variants(`${server.origin}/lumara-prototype.html`);
  const results = [];
  try {
    for (let round = 0; round < RUNS; ++round) {
      const order = list.map((_, i) => list[(i + round) % list.length]);
      for (const variant of order) {
        const r = await oneRun(variant, round < FULL);
        results.push(r);
        console.error(`round ${round + 1}/${RUNS} ${r.label}: ${r.error ?? `content ${r.content?.toFixed(0)} ms, PSS ${r.pss?.toFixed(0)} MB` +
          (r.cpuShown !== undefined ? `, CPU shown ${r.cpuShown.toFixed(2)} s, hidden ${r.cpuHidden.toFixed(2)} s` : '')}`);
      }
    }
  } finally {
    await server.close();
  }
  if (option('json')) fs.writeFileSync(option('json'), JSON.stringify(results, null, 1));
  console.log(report(list, results));
}

main().catch((e) => { console.error(e); process.exit(1); });
