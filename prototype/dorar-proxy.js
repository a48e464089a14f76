// Development relay for previewing the page in a plain browser: GET /dorar?q=TEXT on the loopback
// interface, port 8788, answers the Dorar site's JSON search for TEXT. Neither the page nor the program
// runs it. Start it with: node dorar-proxy.js
'use strict';
const http = require('http');
const https = require('https');

const PORT = 8788;
const UPSTREAM = 'https://dorar.net/dorar_api.json';
const HEADERS = {
  'User-Agent': 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36',
  Referer: 'https://dorar.net/',
  Accept: 'application/json, text/javascript, */*',
};

function createProxy(upstream = UPSTREAM) {
  return http.createServer((req, res) => {
    const cors = { 'Access-Control-Allow-Origin': '*' };
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.method !== 'GET' || url.pathname !== '/dorar') {
      res.writeHead(404, { ...cors, 'content-type': 'text/plain; charset=utf-8' });
      res.end('not found');
      return;
    }
    const target = new URL(upstream);
    target.searchParams.set('skey', url.searchParams.get('q') || '');
    target.searchParams.set('specialist', 'true');
    const fail = (err) => {
      if (res.headersSent) { res.destroy(); return; }
      res.writeHead(502, { ...cors, 'content-type': 'application/json; charset=utf-8' });
      res.end(JSON.stringify({ error: String(err && err.message || err) }));
    };
    const client = target.protocol === 'http:' ? http : https;
    const up = client.get(target, { headers: HEADERS }, (upRes) => {
      const chunks = [];
      upRes.on('data', (c) => chunks.push(c));
      upRes.on('end', () => {
        res.writeHead(200, { ...cors, 'content-type': 'application/json; charset=utf-8' });
        res.end(Buffer.concat(chunks));
      });
      upRes.on('error', fail);
    });
    up.on('error', fail);
  });
}

if (require.main === module) {
  createProxy().listen(PORT, '127.0.0.1', () => console.log(`dorar proxy on http://127.0.0.1:${PORT}/dorar?q=`));
}
module.exports = { createProxy };
