#!/usr/bin/env node
// Writes page/devotional/verses.js, the verse texts the du'a and tasbih screens quote, from the
// Quran sources in node_modules (see scripts/devotional-verses.mjs):
//   node scripts/make-devotional-verses.mjs
import fs from 'node:fs';
import path from 'node:path';
import { REPO, loadSources, buildVerseTables, renderVersesJs } from './devotional-verses.mjs';

const out = path.join(REPO, 'page', 'devotional', 'verses.js');
fs.writeFileSync(out, renderVersesJs(buildVerseTables(loadSources())));
process.stdout.write(`wrote ${path.relative(REPO, out)}\n`);
