// Starts Debian's Chromium for the page tests, without the browser parts that no test uses but every
// opened page pays for.
import fs from 'node:fs';
import { chromium } from 'playwright-core';

const CHROMIUM = process.env.LUMARA_CHROMIUM ?? '/usr/bin/chromium';

// Each page is a browser window whose address bar builds its two pop-ups (web pages of their own,
// each in a renderer process of its own), and a spare renderer is kept ready for the next window.
// Together they cost more than the page under test: without them, opening the page takes less than
// half the processor time it took (measured on an 8-core machine: 2.3 s instead of 5.8 s).
const UNUSED_FEATURES = ['WebUIOmniboxPopup', 'WebUIOmniboxAimPopup', 'SpareRendererForSitePerProcess'];

// Chromium keeps only the last --disable-features switch, and playwright-core passes its own list
// before ours, so ours repeats it. This is its list as of the locked version; should a new version
// change it, the launch below notices and starts again with both.
let disabled = [
  'AvoidUnnecessaryBeforeUnloadCheckSync', 'DestroyProfileOnBrowserClose', 'DialMediaRouteProvider',
  'GlobalMediaControls', 'HttpsUpgrades', 'LensOverlay', 'MediaRouter', 'PaintHolding',
  'ThirdPartyStoragePartitioning', 'BlockOriginHeaderModificationOnRedirect',
  'AvoidCorsURLLoaderRestartOnRedirect', 'Translate', 'AutoDeElevate', 'OptimizationHints',
  'NetworkTimeServiceQuerying', 'AimEnabled', 'msForceBrowserSignIn',
  'msEdgeUpdateLaunchServicesPreferredVersion', ...UNUSED_FEATURES,
];

const DISABLE = '--disable-features=';

// The browser's main process.
async function browserPid(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo.find((p) => p.type === 'browser').id;
}

// playwright-core starts the browser in a session of its own, and Linux shares the processor between
// sessions before it shares it between their processes: each browser of a page test weighed as much
// as every desktop test together, whose real windows then missed their moments (a beep cut short, a
// tray click left unanswered). The browser's session yields instead, as batch work.
function yieldProcessor(pid) {
  try {
    fs.writeFileSync(`/proc/${pid}/autogroup`, '10');
  } catch {
    // A kernel without session groups shares by process, and the browser is no heavier than any other.
  }
}

// options: playwright-core's launch options (executablePath defaults to CHROMIUM).
export async function launchChromium(options = {}) {
  for (;;) {
    const args = [...(options.args ?? []), `${DISABLE}${disabled.join(',')}`];
    const browser = await chromium.launch({ executablePath: CHROMIUM, ...options, args });
    const pid = await browserPid(browser);
    const given = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')
      .filter((a) => a.startsWith(DISABLE))
      .flatMap((a) => a.slice(DISABLE.length).split(',')).filter(Boolean);
    const missing = given.filter((f) => !disabled.includes(f));
    if (missing.length === 0) {
      yieldProcessor(pid);
      return browser;
    }
    await browser.close();
    disabled = [...disabled, ...new Set(missing)];
  }
}
