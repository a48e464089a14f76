// The development relay prototype/dorar-proxy.js, against a local stand-in for the Dorar site.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { createRequire } from 'node:module';
import { PROTOTYPE } from './lib/assets.mjs';

const { createProxy } = createRequire(import.meta.url)(`${PROTOTYPE}/dorar-proxy.js`);

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

describe('dorar relay', () => {
  let upstream;
  let proxy;
  let base;
  const seen = [];
  before(async () => {
    upstream = http.createServer((req, res) => {
      seen.push({ url: req.url, headers: req.headers });
      res.writeHead(500, { 'content-type': 'text/html' }); // the relay passes the body on whatever the status
      res.end('{"ahadith":{"result":"<div>نص</div>"}}');
    });
    const up = await listen(upstream);
    proxy = createProxy(`http://127.0.0.1:${up}/dorar_api.json`);
    base = `http://127.0.0.1:${await listen(proxy)}`;
  });
  after(async () => {
    proxy.closeAllConnections(); proxy.close();
    upstream.closeAllConnections(); upstream.close();
  });

  it('passes a search on with the site\'s query keys and headers and returns the body unchanged', async () => {
    const res = await fetch(`${base}/dorar?q=${encodeURIComponent('إنما الأعمال & more')}`);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'application/json; charset=utf-8');
    assert.equal(res.headers.get('access-control-allow-origin'), '*');
    assert.equal(await res.text(), '{"ahadith":{"result":"<div>نص</div>"}}');
    const got = seen.at(-1);
    const u = new URL(got.url, 'http://x');
    assert.equal(u.pathname, '/dorar_api.json');
    assert.deepEqual([...u.searchParams], [['skey', 'إنما الأعمال & more'], ['specialist', 'true']]);
    assert.match(got.headers['user-agent'], /Mozilla\/5\.0/);
    assert.equal(got.headers.referer, 'https://dorar.net/');
    assert.equal(got.headers.accept, 'application/json, text/javascript, */*');
  });

  it('answers 404 "not found" for any other path', async () => {
    for (const p of ['/', '/dorar/x', '/other?q=1']) {
      const res = await fetch(base + p);
      assert.equal(res.status, 404, p);
      assert.equal(await res.text(), 'not found');
      assert.equal(res.headers.get('access-control-allow-origin'), '*');
    }
  });

  it('answers 502 with the failure\'s text when the site cannot be reached', async () => {
    const dead = http.createServer();
    const port = await listen(dead);
    dead.close();
    const p = createProxy(`http://127.0.0.1:${port}/dorar_api.json`);
    const pb = `http://127.0.0.1:${await listen(p)}`;
    try {
      const res = await fetch(`${pb}/dorar?q=x`);
      assert.equal(res.status, 502);
      assert.equal(res.headers.get('access-control-allow-origin'), '*');
      const body = await res.json();
      assert.match(body.error, /ECONNREFUSED/);
    } finally { p.closeAllConnections(); p.close(); }
  });
});
