// Shared by the browser tests and the browser benchmark: a loopback server for
// the built page, Debian's headless Chromium through playwright-core, and the
// game's read-only query hook with the canvas-to-page mapping of taps.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {createHash} from 'node:crypto';
import {chromium} from 'playwright-core';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// The built page's folder: the test's first argument, or build/web; a test without one stops.
export function PageRoot() {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const root = path.resolve(process.argv[2] || path.join(here, '../../build/web'));
  if (!existsSync(path.join(root, 'index.html'))) {
    console.error(`no page at ${root}: run scripts/build-web first`);
    process.exit(2);
  }
  return root;
}

// Serves `root` on 127.0.0.1 at a free port as a real host would: each file in the encoding the
// browser takes (the build's pre-compressed .br or .gz beside it, else gzip made here), with an
// ETag, so a request that revalidates what the browser holds gets a bodiless 304.
// `replace(name, bytes)` serves other contents under a file's name from then on (a new build).
// `sent()` lists every answer (path, status, bytes on the wire with headers) since `resetSent()`.
export async function Serve(root) {
  const files = new Map();
  let sent = [];
  // A file the build did not compress (a test's stand-in) is compressed here, once, when asked.
  const Entry = (raw, br, gz) => {
    const made = {br, gzip: gz};
    const make = {br: () => zlib.brotliCompressSync(raw), gzip: () => zlib.gzipSync(raw, {level: 9})};
    return {etag: '"' + createHash('sha1').update(raw).digest('hex').slice(0, 20) + '"',
      body: (encoding) => made[encoding] || (made[encoding] = make[encoding]())};
  };
  const Load = async (file) => {
    const raw = await readFile(file);
    const near = async (ext) => (existsSync(file + ext) ? readFile(file + ext) : null);
    return Entry(raw, await near('.br'), await near('.gz'));
  };
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const rel = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    const file = path.join(root, path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    const answer = (status, headers, body) => {
      res.writeHead(status, headers);
      res.end(body);
      const head = Object.entries(headers).reduce((n, [k, v]) => n + k.length + String(v).length + 4, 17);
      sent.push({path: rel, status, bytes: head + (body ? body.length : 0)});
    };
    try {
      if (!files.has(file) && (!file.startsWith(root) || !(await stat(file)).isFile())) throw new Error('not a file');
      if (!files.has(file)) files.set(file, await Load(file));
      const entry = files.get(file);
      const headers = {'Cache-Control': 'no-cache', ETag: entry.etag, Vary: 'Accept-Encoding'};
      if (req.headers['if-none-match'] === entry.etag) return answer(304, headers, null);
      const takes = String(req.headers['accept-encoding'] || '');
      const encoding = /\bbr\b/.test(takes) ? 'br' : 'gzip';
      answer(200, {...headers, 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Encoding': encoding}, entry.body(encoding));
    } catch {
      answer(404, {}, null);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/`, port: server.address().port,
    replace: (name, bytes) => files.set(path.join(root, name), Entry(bytes)),
    sent: () => sent.slice(), resetSent: () => { sent = []; },
    close: () => new Promise((r) => server.close(r))};
}

export function ChromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], {encoding: 'utf8'}).trim();
}

// A persistent profile folder, so a relaunched browser finds the page's IndexedDB again.
// Runs each test ({name, fn(ctx, dir), shape}) in a browser of its own with a fresh profile
// folder, one line each (DIALBRAWL_WEB_TEST picks tests by a part of their name), then
// stops the server and exits 1 if any failed.
export async function RunTests(tests, server, {onStart = () => {}, onEnd = () => {}} = {}) {
  let failed = 0;
  const only = process.env.DIALBRAWL_WEB_TEST;
  for (const t of tests) {
    if (only && !t.name.includes(only)) continue;
    onStart(t);
    const dir = NewProfileDir();
    const ctx = await Launch(dir, t.shape || {});
    const started = Date.now();
    try {
      await t.fn(ctx, dir);
      console.log(`ok   ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${t.name}\n     ${String(e && e.stack || e).split('\n').slice(0, 4).join('\n     ')}`);
    } finally {
      await ctx.close().catch(() => {});
      // Each browser's profile is some 17 MB: left behind, a few runs fill the disk.
      rmSync(dir, {recursive: true, force: true});
    }
  }
  await server.close();
  onEnd();
  console.log(failed ? `${failed} failed` : 'all passed');
  process.exit(failed ? 1 : 0);
}

export function NewProfileDir() { return mkdtempSync(path.join(tmpdir(), 'dialbrawl-chromium-')); }

// The browser's language is set, so navigator.languages (which the game follows) is the same on every machine.
export async function Launch(userDataDir, {width = 540, height = 960, touch = true, scale = 1, locale = 'en-US'} = {}) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: ChromiumPath(),
    headless: true,
    viewport: {width, height},
    deviceScaleFactor: scale,
    hasTouch: touch,
    locale,
    isMobile: false,
    args: ['--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=user-gesture-required', ...(process.env.DIALBRAWL_CHROMIUM_FLAGS || '').split(' ').filter(Boolean)],
  });
}

// Asks the running game; null until the game has started.
export async function Query(page, what, name = '') {
  return page.evaluate(([w, n]) => {
    if (!window.Module || !Module.calledRun || !Module.ccall) return null;
    return JSON.parse(Module.ccall('dialbrawl_test_query', 'string', ['string', 'string'], [w, n]));
  }, [what, name]);
}

export async function WaitFor(page, what, name, want, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let got;
  while (Date.now() < end) {
    got = await Query(page, what, name);
    if (JSON.stringify(got) === JSON.stringify(want)) return got;
    await page.waitForTimeout(100);
  }
  throw new Error(`${what} ${name}: still ${JSON.stringify(got)} after ${seconds} s, wanted ${JSON.stringify(want)}`);
}

// The canvas (origin bottom left) letterboxed into the page's canvas element: the part the game
// shows, 720 x 1280, or the menus' wider one on a page wider than tall.
export async function CanvasToPage(page, cx, cy) {
  const box = await page.locator('#canvas').boundingBox();
  const [rx, ry, rw, rh] = (await Query(page, 'canvas')) || [0, 0, 720, 1280];
  const scale = Math.min(box.width / rw, box.height / rh);
  const left = box.x + (box.width - rw * scale) / 2, top = box.y + (box.height - rh * scale) / 2;
  return {x: left + (cx - rx) * scale, y: top + (ry + rh - cy) * scale};
}

// Tells the page its tab was hidden or shown again, as a phone's home button would.
export async function SetHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {value: h, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Taps the centre of a shown element by touch (or by mouse), as a player would.
export async function TapElement(page, name, {mouse = false} = {}) {
  const c = await Query(page, 'center', name);
  if (!c) throw new Error(`${name} is not shown`);
  const p = await CanvasToPage(page, c[0], c[1]);
  if (mouse) await page.mouse.click(p.x, p.y);
  else await page.touchscreen.tap(p.x, p.y);
  return p;
}
