// The assembler that turns page/ into the one document.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { assemble } from '../../scripts/assemble-page.mjs';
import { REPO } from './lib/assets.mjs';
import { tempDir } from './lib/harness.mjs';

const SCRIPT = path.join(REPO, 'scripts', 'assemble-page.mjs');

function tree(files) {
  const root = tempDir('lumara-assemble-');
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
    fs.writeFileSync(path.join(root, rel), text);
  }
  return root;
}

// assemble() stops the process on a fault, so faulty trees are assembled in a child process.
function assembleFails(root) {
  const r = spawnSync(process.execPath, ['--input-type=module', '-e',
    `import { assemble } from ${JSON.stringify(SCRIPT)}; assemble(${JSON.stringify(root)});`], { encoding: 'utf8' });
  assert.notEqual(r.status, 0, 'assembly should fail');
  return r.stderr;
}

describe('page assembler', () => {
  it('inlines the includes of each kind where their directive lines stand', () => {
    const root = tree({
      'document.html': '<head>\n<style>\n/* #include a/s.css */\n</style>\n</head>\n<body>\n  <!-- #include a/x.html -->\n<script>\n// #include a/one.js\n</script>\n</body>\n',
      'a/s.css': 'body { color: red; }\n',
      'a/x.html': '<p>x</p>\n<!-- #include a/y.html -->\n',
      'a/y.html': '<p>y</p>\n',
      'a/one.js': 'var one = 1; // #include is only a directive alone on its line\n',
    });
    assert.equal(assemble(root),
      '<head>\n<style>\nbody { color: red; }\n</style>\n</head>\n<body>\n<p>x</p>\n<p>y</p>\n<script>\nvar one = 1; // #include is only a directive alone on its line\n</script>\n</body>\n');
  });

  it('refuses a forgotten file, a file included twice, a missing file and a cycle', () => {
    assert.match(assembleFails(tree({ 'document.html': 'x\n', 'a/left.js': '1\n' })), /a\/left\.js is not included/);
    assert.match(assembleFails(tree({ 'document.html': '<!-- #include b.html -->\n<!-- #include b.html -->\n', 'b.html': 'b\n' })), /included 2 times/);
    assert.match(assembleFails(tree({ 'document.html': '// #include gone.js\n' })), /missing file gone\.js/);
    assert.match(assembleFails(tree({ 'document.html': '<!-- #include a.html -->\n', 'a.html': '<!-- #include b.html -->\n', 'b.html': '<!-- #include a.html -->\n' })), /include cycle/);
    assert.match(assembleFails(tree({ 'document.html': '<!-- #include ../x.html -->\n' })), /outside page/);
  });

  it('refuses text that would end the inline script or style sheet', () => {
    assert.match(assembleFails(tree({ 'document.html': '// #include a.js\n', 'a.js': 'var s = "</script>";\n' })), /<\/script/);
    assert.match(assembleFails(tree({ 'document.html': '/* #include a.css */\n', 'a.css': 'p{} </STYLE>\n' })), /<\/style/);
  });

  it('embeds a library\'s browser build from node_modules without its source map, and refuses a missing one', () => {
    const base = tempDir('lumara-assemble-');
    const write = (rel, text) => {
      fs.mkdirSync(path.dirname(path.join(base, rel)), { recursive: true });
      fs.writeFileSync(path.join(base, rel), text);
    };
    write('page/document.html', '<script>\n// #vendor lib/dist/lib.min.js\n// #include a.js\n</script>\n');
    write('page/a.js', 'var a = lib();\n');
    write('node_modules/lib/dist/lib.min.js', '/*! lib 1.0 */\nwindow.lib=function(){};\n//# sourceMappingURL=lib.min.js.map');
    assert.equal(assemble(path.join(base, 'page')), '<script>\n/*! lib 1.0 */\nwindow.lib=function(){};\nvar a = lib();\n</script>\n');
    write('page/document.html', '<script>\n// #vendor lib/dist/gone.js\n// #include a.js\n</script>\n');
    assert.match(assembleFails(path.join(base, 'page')), /vendor file lib\/dist\/gone\.js is missing/);
    write('page/document.html', '<script>\n// #vendor ../page/a.js\n</script>\n');
    assert.match(assembleFails(path.join(base, 'page')), /outside node_modules/);
  });

  it('writes the real page: one inline script after the surah table, no directive left', () => {
    const out = path.join(tempDir('lumara-page-'), 'sub', 'lumara-prototype.html');
    execFileSync(process.execPath, [SCRIPT, out]);
    const html = fs.readFileSync(out, 'utf8');
    assert.equal(html, assemble());
    assert.doesNotMatch(html, /#include|#vendor|sourceMappingURL/);
    assert.match(html, /@license DOMPurify 3\.5\.1/);
    const scripts = [...html.matchAll(/<script([^>]*)>/g)].map((m) => m[1].trim());
    assert.deepEqual(scripts, ['src="surah-meta.js"', '']);
    assert.equal((html.match(/<style>/g) || []).length, 1);
    assert.ok(html.indexOf('<script src="surah-meta.js"></script>\n<script>') > 0, 'the table just before the inline script');
    const r = spawnSync(process.execPath, [SCRIPT], { encoding: 'utf8' });
    assert.notEqual(r.status, 0);
    assert.match(r.stderr, /usage/);
  });
});
