// The real-host mode: a lumara-invoke process (the host's dispatcher, stores and databases behind a
// line protocol) that the page's bridge forwards every command to.
//   stdin:  {"cmd":NAME,"args":{...}}            one line per command
//   stdout: {"ok":V} | {"err":T}                 one line per command, in the order sent
//           {"event":N,"payload":V}              host events, passed on to the page's listeners
//           {"notification":{"title":T,"body":B}} notifications shown by the headless shell
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { spawn } from 'node:child_process';

export function findInvoke() {
  const candidates = [];
  if (process.env.LUMARA_INVOKE) candidates.push(process.env.LUMARA_INVOKE);
  const build = process.env.LUMARA_BUILD_DIR;
  if (build) {
    candidates.push(path.join(build, 'tests', 'tools', 'lumara-invoke'), path.join(build, 'lumara-invoke'),
      path.join(build, 'tests', 'lumara-invoke'));
  }
  return candidates.find((c) => fs.existsSync(c)) ?? null;
}

export class HostProcess {
  // wrap: a command that runs the tool (e.g. inside a session with a credential store).
  static async start({ bin = findInvoke(), resources, data, extraArgs = [], wrap = [] }) {
    if (!bin) throw new Error('lumara-invoke not found (set LUMARA_BUILD_DIR or LUMARA_INVOKE)');
    const h = new HostProcess();
    h.pending = [];
    h.events = [];
    h.notifications = [];
    h.pages = new Set();
    h.stderr = '';
    const argv = [...wrap, bin, '--resources', resources, '--data', data, ...extraArgs];
    h.proc = spawn(argv[0], argv.slice(1), { stdio: ['pipe', 'pipe', 'pipe'] });
    h.proc.stderr.on('data', (d) => { h.stderr += d; });
    h.exited = new Promise((resolve) => h.proc.on('exit', (code) => {
      for (const p of h.pending.splice(0)) p({ err: `lumara-invoke exited (${code}): ${h.stderr.trim()}` });
      resolve(code);
    }));
    readline.createInterface({ input: h.proc.stdout }).on('line', (line) => h.onLine(line));
    return h;
  }

  onLine(line) {
    if (!line.trim()) return;
    let msg;
    try { msg = JSON.parse(line); } catch { return; }
    if ('event' in msg) {
      this.events.push(msg);
      for (const page of this.pages) {
        page.evaluate(([n, p]) => window.__fireEvent && window.__fireEvent(n, p), [msg.event, msg.payload]).catch(() => {});
      }
    } else if ('notification' in msg) {
      this.notifications.push(msg.notification);
    } else {
      const resolve = this.pending.shift();
      if (resolve) resolve(msg);
    }
  }

  invoke(cmd, args = {}) {
    return new Promise((resolve) => {
      this.pending.push(resolve);
      this.proc.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
    });
  }

  attach(page) {
    this.pages.add(page);
    page.on('close', () => this.pages.delete(page));
  }

  async stop() {
    this.proc.stdin.end();
    const timer = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
  }
}
