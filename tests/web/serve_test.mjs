// scripts/serve-web, the page's serving command: the smallest encoding the browser takes, a
// bodiless 304 for what it holds, nothing from outside the page's folder.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {request} from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {PageRoot} from './harness.mjs';

const root = PageRoot();
const here = path.dirname(fileURLToPath(import.meta.url));
const serve = spawn(path.join(here, '../../scripts/serve-web'), [root, '0'],
  {stdio: ['ignore', 'pipe', 'inherit'], env: {...process.env, SERVE_WEB_QUIET: '1'}});
const url = await new Promise((resolve, reject) => {
  serve.stdout.on('data', (d) => { const m = /http:\/\/\S+\//.exec(String(d)); if (m) resolve(m[0]); });
  serve.on('exit', (code) => reject(new Error(`serve-web exited ${code}`)));
  setTimeout(() => reject(new Error('serve-web said nothing in 30 s')), 30000);
});

function Get(pathname, headers = {}) {
  return new Promise((resolve, reject) => {
    // The path goes as written, unnormalised, as a hostile client would send it.
    const {hostname, port} = new URL(url);
    request({host: hostname, port, path: pathname, headers}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject).end();
  });
}

let failed = 0;
async function Case(name, fn) {
  try { await fn(); console.log(`ok ${name}`); } catch (e) { failed++; console.log(`FAIL ${name}: ${e.message}`); }
}

const wasm = readFileSync(path.join(root, 'dialbrawl.wasm'));
await Case('each file in the smallest encoding the browser takes', async () => {
  for (const [takes, encoding, file] of [['gzip, deflate, br', 'br', 'dialbrawl.wasm.br'],
    ['gzip', 'gzip', 'dialbrawl.wasm.gz'], ['', undefined, 'dialbrawl.wasm']]) {
    const r = await Get('/dialbrawl.wasm', {'Accept-Encoding': takes});
    assert.equal(r.status, 200);
    assert.equal(r.headers['content-encoding'], encoding, takes);
    assert.equal(r.headers['content-type'], 'application/wasm');
    assert.deepEqual(r.body, readFileSync(path.join(root, file)), takes);
  }
  assert.ok(readFileSync(path.join(root, 'dialbrawl.wasm.br')).length < wasm.length / 2);
});
await Case('what the browser holds is confirmed without a body', async () => {
  const first = await Get('/', {'Accept-Encoding': 'br'});
  assert.equal(first.status, 200);
  const again = await Get('/index.html', {'If-None-Match': first.headers.etag});
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  assert.equal((await Get('/index.html', {'If-None-Match': '"another build"'})).status, 200);
});
await Case('nothing outside the page folder', async () => {
  for (const p of ['/../README.md', '/%2e%2e/README.md', '/icons/../../README.md', '/no-such-file'])
    assert.equal((await Get(p)).status, 404, p);
});
serve.kill();
process.exit(failed ? 1 : 0);
