#!/usr/bin/env node
// Writes the real page with the probe's script added at the end of its body:
//   node insert-probe.mjs PAGE PROBE_JS OUT
import fs from 'node:fs';

const [page, probe, out] = process.argv.slice(2);
const html = fs.readFileSync(page, 'utf8');
const at = html.lastIndexOf('</body>');
if (at < 0) {
  process.stderr.write('insert-probe: the page has no </body>\n');
  process.exit(1);
}
const script = fs.readFileSync(probe, 'utf8');
if (/<\/script/i.test(script)) {
  process.stderr.write('insert-probe: the probe holds "</script"\n');
  process.exit(1);
}
fs.writeFileSync(out, html.slice(0, at) + '<script>\n' + script + '</script>\n' + html.slice(at));
