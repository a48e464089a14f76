// Starts Debian's Chromium for the page tests, without the browser parts that no test uses but every
// opened page pays for.
import fs from 'node:fs';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.LUMARA_CHROMIUM ?? '/usr/bin/chromium';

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

// The switches the browser process was started with.
async function commandLine(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  const main = processInfo.find((p) => p.type === 'browser');
  return fs.readFileSync(`/proc/${main.id}/cmdline`, 'utf8').split('\0');
}

// options: playwright-core's launch options (executablePath defaults to CHROMIUM).
export async function launchChromium(options = {}) {
  for (;;) {
    const args = [...(options.args ?? []), `${DISABLE}${disabled.join(',')}`];
    const browser = await chromium.launch({ executablePath: CHROMIUM, ...options, args });
    const given = (await commandLine(browser)).filter((a) => a.startsWith(DISABLE))
      .flatMap((a) => a.slice(DISABLE.length).split(',')).filter(Boolean);
    const missing = given.filter((f) => !disabled.includes(f));
    if (missing.length === 0) return browser;
    await browser.close();
    disabled = [...disabled, ...new Set(missing)];
  }
}
