#!/usr/bin/env node
// Assembles the page sources under page/ into the one document the window shows:
//   node scripts/assemble-page.mjs <out-file>
// page/document.html is the skeleton. A line holding only an include directive
//   <!-- #include frame/rail.html -->   /* #include styles/palette.css */   // #include frame/nav.js
// is replaced by that file (path relative to page/), so the style sheet and the one classic script
// end up inline. Every source file must be included exactly once: a file that is forgotten or pulled in
// twice stops the build rather than shipping a page without it.
// A line holding only
//   // #vendor dompurify/dist/purify.min.js
// is replaced by that file of an npm package (path relative to node_modules/ beside page/), without
// its source-map comment: the page embeds a library's browser build rather than loading it.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'page');
const SKELETON = 'document.html';
const DIRECTIVE = /^[ \t]*(?:<!--|\/\*|\/\/)[ \t]*#include[ \t]+(\S+?)[ \t]*(?:-->|\*\/)?[ \t]*$/;
const VENDOR = /^[ \t]*\/\/[ \t]*#vendor[ \t]+(\S+?)[ \t]*$/;
const SOURCE_EXT = new Set(['.html', '.css', '.js']);

function fail(msg) {
  process.stderr.write(`assemble-page: ${msg}\n`);
  process.exit(1);
}

function listSources(dir, rel = '') {
  const out = [];
  for (const ent of fs.readdirSync(dir, { withFileTypes: true })) {
    const r = rel ? `${rel}/${ent.name}` : ent.name;
    if (ent.isDirectory()) out.push(...listSources(path.join(dir, ent.name), r));
    else if (SOURCE_EXT.has(path.extname(ent.name))) out.push(r);
  }
  return out;
}

// Text that would end the inline element early cannot be allowed into it.
function checkEmbeddable(rel, text) {
  const ext = path.extname(rel);
  if (ext === '.js' && /<\/script/i.test(text)) fail(`${rel} contains "</script", which would end the inline script`);
  if (ext === '.css' && /<\/style/i.test(text)) fail(`${rel} contains "</style", which would end the inline style sheet`);
}

// A library's browser build from node_modules/, checked like a page source.
function vendorText(root, rel) {
  const modules = path.resolve(root, '..', 'node_modules');
  const file = path.resolve(modules, rel);
  if (!file.startsWith(modules + path.sep) || path.extname(file) !== '.js') fail(`vendor file outside node_modules or not a script: ${rel}`);
  if (!fs.existsSync(file)) fail(`vendor file ${rel} is missing (run npm ci)`);
  const text = fs.readFileSync(file, 'utf8').replace(/^\uFEFF/, '').replace(/\n?\/\/# sourceMappingURL=\S*\s*$/, '');
  checkEmbeddable(rel, text);
  return text.replace(/\n$/, '');
}

export function assemble(root = ROOT) {
  const used = new Map();
  const expand = (rel, stack) => {
    if (stack.includes(rel)) fail(`include cycle: ${[...stack, rel].join(' -> ')}`);
    const file = path.join(root, rel);
    if (!path.resolve(file).startsWith(root + path.sep)) fail(`include outside page/: ${rel}`);
    if (!fs.existsSync(file)) fail(`${stack.at(-1) ?? SKELETON} includes missing file ${rel}`);
    used.set(rel, (used.get(rel) ?? 0) + 1);
    const text = fs.readFileSync(file, 'utf8').replace(/^\uFEFF/, '');
    checkEmbeddable(rel, text);
    const lines = text.split('\n');
    if (lines.at(-1) === '') lines.pop();
    const out = [];
    for (const line of lines) {
      const m = DIRECTIVE.exec(line);
      const v = m ? null : VENDOR.exec(line);
      if (m) out.push(expand(m[1], [...stack, rel]));
      else if (v) out.push(vendorText(root, v[1]));
      else out.push(line);
    }
    return out.join('\n');
  };
  const html = expand(SKELETON, []) + '\n';
  for (const rel of listSources(root)) {
    const n = used.get(rel) ?? 0;
    if (n === 0) fail(`${rel} is not included by the page`);
    if (n > 1) fail(`${rel} is included ${n} times`);
  }
  return html;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out || process.argv.length > 3) fail('usage: node scripts/assemble-page.mjs <out-file>');
  const html = assemble();
  fs.mkdirSync(path.dirname(path.resolve(out)), { recursive: true });
  const tmp = `${out}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, html);
  fs.renameSync(tmp, out);
}
