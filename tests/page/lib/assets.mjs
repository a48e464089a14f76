// Where the served assets come from: the assembled page (from the build folder when LUMARA_BUILD_DIR
// names one that holds it, else assembled here into a temporary folder) and every file of prototype/.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { assemble } from '../../../scripts/assemble-page.mjs';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const PROTOTYPE = path.join(REPO, 'prototype');
export const PAGE_NAME = 'lumara-prototype.html';

let cachedPage = null;

export function pageFile() {
  if (cachedPage) return cachedPage;
  const build = process.env.LUMARA_BUILD_DIR;
  const built = build ? path.join(build, 'prototype', PAGE_NAME) : null;
  if (built && fs.existsSync(built)) {
    cachedPage = built;
  } else {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumara-page-'));
    cachedPage = path.join(dir, PAGE_NAME);
    fs.writeFileSync(cachedPage, assemble());
  }
  return cachedPage;
}

export function assetMap() {
  const files = new Map();
  for (const name of fs.readdirSync(PROTOTYPE)) files.set(`/${name}`, path.join(PROTOTYPE, name));
  files.set(`/${PAGE_NAME}`, pageFile());
  return files;
}

export function artifactsDir() {
  const dir = process.env.LUMARA_PAGE_ARTIFACTS
    ?? (process.env.LUMARA_BUILD_DIR ? path.join(process.env.LUMARA_BUILD_DIR, 'page-artifacts')
      : path.join(REPO, 'tests', 'page', 'artifacts'));
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}
