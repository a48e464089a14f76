// Test support for the Hadith and Bookmarks screens: the open hadith dataset answered from the small
// fixtures under tests/page/fixtures/hadith/ (files in the dataset's own formats), with single files
// replaced, failed or held back by a test.
import fs from 'node:fs';
import path from 'node:path';
import { HAD_BASE } from '../lib/services.mjs';
import { REPO } from '../lib/assets.mjs';
import { until as harnessUntil } from '../lib/harness.mjs';

const DIR = path.join(REPO, 'tests', 'page', 'fixtures', 'hadith');

export function fixture(rel) {
  return JSON.parse(fs.readFileSync(path.join(DIR, rel), 'utf8'));
}

// The `hadith` service of Harness.open: the dataset's file path (relative to HAD_BASE) -> the reply.
// overrides: path -> a reply, 'fail', {__status, body}, a promise of one, or a function of the number
// of earlier requests of that path giving one. Other paths come from the fixtures, or 404.
// `requested` lists every path asked for, in order.
export function dataset(overrides = {}) {
  const requested = [];
  const answer = (url) => {
    const rel = url.href.slice(HAD_BASE.length);
    const before = requested.filter((r) => r === rel).length;
    requested.push(rel);
    if (Object.hasOwn(overrides, rel)) {
      const o = overrides[rel];
      return typeof o === 'function' ? o(before) : o;
    }
    const file = path.join(DIR, rel);
    if (!file.startsWith(DIR + path.sep) || !fs.existsSync(file)) return { __status: 404, body: { error: 'not found' } };
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  };
  answer.requested = requested;
  answer.count = (rel) => requested.filter((r) => r === rel).length;
  return answer;
}

// A reply held back until the test lets it go.
export function held(reply) {
  let release;
  const promise = new Promise((resolve) => { release = () => resolve(reply); });
  return { promise, release };
}

// The page's errors other than the failed loads that a test caused on purpose.
export function realErrors(errors) {
  return errors.filter((e) => !/^Failed to load resource/.test(e));
}

// Clicks the rail's entry of a screen, as a user would.
export async function goTo(page, view) {
  await page.click(`.rail .nav-item[data-view="${view}"]`);
}

// Waits for a condition in the page, with room for a page that starts slowly on a loaded machine.
export function until(page, fn, arg, timeout = 30000) {
  return harnessUntil(page, fn, arg, timeout);
}
