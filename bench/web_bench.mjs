// Whole-page timings of the browser build in headless Chromium (software WebGL):
// the first visit's bytes on the wire with the offline copy (as a host would send them), the first frame after the
// page load, the long tasks of the start, and frame times during a match, at 540 x 960.
// Usage: node bench/web_bench.mjs [PAGE_DIR] [--seconds N] [--screenshot PNG] [--software-compositing]
//                                 [--profile-start] [--locale TAG]
// (--locale: the browser's language, en-US unless given: a first visit in another script's
// language also downloads that script's face)
// (--profile-start: the game's own times for each step of its start-up, from the page's console)
//
// The whole browser draws with SwiftShader through ANGLE, the page composited on that "GPU" as a
// phone's is on its own. Chromium's default on a machine with no GPU draws only WebGL there and
// composites in software: each frame the canvas is copied back to the page, whose thread waits
// until the frame is drawn (--software-compositing measures that, for comparison).
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {existsSync} from 'node:fs';
import {Serve, Launch, NewProfileDir, Query, WaitFor, TapElement} from '../tests/web/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const secondsAt = args.indexOf('--seconds');
const seconds = secondsAt >= 0 ? Number(args.splice(secondsAt, 2)[1]) : 10;
const shotAt = args.indexOf('--screenshot');
const screenshot = shotAt >= 0 ? path.resolve(args.splice(shotAt, 2)[1]) : '';
const profileAt = args.indexOf('--profile-start');
if (profileAt >= 0) args.splice(profileAt, 1);
const localeAt = args.indexOf('--locale');
const locale = localeAt >= 0 ? args.splice(localeAt, 2)[1] : 'en-US';
const softwareAt = args.indexOf('--software-compositing');
if (softwareAt >= 0) args.splice(softwareAt, 1);
else process.env.DIALBRAWL_CHROMIUM_FLAGS = `--use-gl=angle --use-angle=swiftshader ${process.env.DIALBRAWL_CHROMIUM_FLAGS || ''}`;
const root = path.resolve(args[0] || path.join(here, '../build/web'));
if (!existsSync(path.join(root, 'index.html'))) {
  console.error(`no page at ${root}: run scripts/build-web first`);
  process.exit(2);
}

const server = await Serve(root);
const [benchW, benchH] = (process.env.DIALBRAWL_BENCH_SIZE || '540x960').split('x').map(Number);
const ctx = await Launch(NewProfileDir(), {width: benchW, height: benchH, locale});
const page = ctx.pages()[0] || (await ctx.newPage());

// Every animation frame the game asks for, timed where it runs: its start, and
// how long the game's own work in it took.
// And every task of the page's thread past 50 ms, the browser's own "long task" (what
// Lighthouse counts as blocking), from the navigation on.
await page.addInitScript(() => {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push([e.startTime, e.duration]);
  }).observe({type: 'longtask'});
  // When the page's loader went: the game's start-up had ended.
  new MutationObserver((_, observer) => {
    const status = document.getElementById('status');
    if (!status || status.textContent !== '' || !window.Module || !Module.calledRun) return;
    window.__startedAt = performance.now();
    window.__framesAtStart = window.__frames.length;
    observer.disconnect();
  }).observe(document, {childList: true, subtree: true, characterData: true});
  const ask = window.requestAnimationFrame.bind(window);
  window.__frames = [];
  window.requestAnimationFrame = (cb) => ask((t) => {
    const start = performance.now();
    cb(t);
    window.__frames.push([start, performance.now() - start]);
  });
});

// What a phone downloads on its first visit is counted where it leaves: the host's own count of
// every answer (headers and body), the page's fetches and the offline copy's alike. The browser's
// profile is new, so nothing is cached before; within the visit the browser may keep what it got.
server.resetSent();
const startLines = [];
page.on('console', (m) => { if (m.text().startsWith('start: ')) startLines.push(m.text()); });
await page.goto(server.url + (profileAt >= 0 ? '?profile-start' : ''));
await page.waitForFunction(() => window.__startedAt !== undefined &&
  window.__frames.some((f) => f[0] >= window.__startedAt), null, {timeout: 30000});
// The end of the first frame the game drew, the one after its start-up's last step.
const firstFrame = await page.evaluate(() => {
  const [start, work] = window.__frames.find((f) => f[0] >= window.__startedAt);
  return start + work;
});
await page.waitForLoadState('networkidle');
// The start's long tasks: those up to two seconds after the first frame.
await page.waitForTimeout(2000);
const startTasks = await page.evaluate((until) => window.__longTasks.filter((t) => t[0] < until), firstFrame + 2000);
// The first visit ends once the offline copy is stored: the worker controls the page and its
// cache holds the bundle.
await page.waitForFunction(async () => navigator.serviceWorker && navigator.serviceWorker.controller &&
  (await caches.keys()).length === 1 && (await (await caches.open((await caches.keys())[0])).keys()).length >= 9,
  null, {timeout: 60000, polling: 250});
const transfer = server.sent();
const totalBytes = transfer.reduce((n, r) => n + r.bytes, 0);
const twice = [...new Set(transfer.filter((r) => r.status === 200).map((r) => r.path))]
  .filter((p) => transfer.filter((r) => r.path === p && r.status === 200).length > 1);

// Into a match: the first-run panels, then tap to start; punch whenever it is our turn.
await WaitFor(page, 'active', 'NamePanel', true);
// The first tap's frame also opens the page's sound (allowed only from the first touch on).
const beforeTap = await page.evaluate(() => window.__frames.length);
await TapElement(page, 'NameConfirm');
await WaitFor(page, 'active', 'CharacterSelectionPanel', true);
const firstTapMs = await page.evaluate((n) => Math.max(...window.__frames.slice(n).map((f) => f[1])), beforeTap);
await TapElement(page, 'Character0');
await WaitFor(page, 'active', 'main', true);
await TapElement(page, 'main');
await WaitFor(page, 'active', 'TapArea', true);
const from = await page.evaluate(() => window.__frames.length);
const until = Date.now() + seconds * 1000;
while (Date.now() < until) {
  if (await Query(page, 'active', 'TapArea')) await TapElement(page, 'TapArea');
  await page.waitForTimeout(300);
}
const frames = await page.evaluate((n) => window.__frames.slice(n), from);
if (screenshot) await page.screenshot({path: screenshot});
await ctx.close();
await server.close();

const intervals = frames.slice(1).map((f, i) => f[0] - frames[i][0]).sort((a, b) => a - b);
const work = frames.map((f) => f[1]).sort((a, b) => a - b);
const pct = (list, p) => list[Math.min(list.length - 1, Math.floor(list.length * p))];
const span = (frames[frames.length - 1][0] - frames[0][0]) / 1000;
const result = {
  locale,
  transferBytes: totalBytes,
  // Each file's answers, in order: bytes, and 304 where the host only confirmed what the browser had.
  transfer: transfer.reduce((o, r) => ({...o, [r.path]: [...(o[r.path] || []), r.status === 200 ? r.bytes : r.status]}), {}),
  downloadedTwice: twice,
  firstFrameMs: Math.round(firstFrame),
  // Blocking as the browser counts it (each long task's time past 50 ms), and as Lighthouse's
  // phone would, its CPU four times as slow (a floor: there tasks from 13 ms on count, and the
  // browser reports only those past 50).
  startLongTasks: startTasks.map(([at, ms]) => [Math.round(at), Math.round(ms)]),
  startBlockingMs: Math.round(startTasks.reduce((n, t) => n + Math.max(0, t[1] - 50), 0)),
  startBlockingSlowedMs: Math.round(startTasks.reduce((n, t) => n + Math.max(0, 4 * t[1] - 50), 0)),
  // The longest frame from the first tap until the panel it opens shows.
  firstTapMs: Math.round(firstTapMs),
  matchSeconds: Number(span.toFixed(1)),
  framesPerSecond: Number(((frames.length - 1) / span).toFixed(1)),
  frameP50Ms: Number(pct(intervals, 0.5).toFixed(1)),
  frameP95Ms: Number(pct(intervals, 0.95).toFixed(1)),
  frameMaxMs: Number(intervals[intervals.length - 1].toFixed(1)),
  workP95Ms: Number(pct(work, 0.95).toFixed(1)),
};
result.compositing = softwareAt >= 0 ? 'software' : 'SwiftShader';
for (const line of startLines) console.log(line);
console.log(JSON.stringify(result));
const ok = totalBytes < 1.2 * 1000 * 1000 && twice.length === 0 && firstFrame < 1500 && result.frameP95Ms < 20;
console.log(`first visit ${(totalBytes / 1000).toFixed(0)} kB with the offline copy (target < 1200 kB` +
  `${twice.length ? ', downloaded twice: ' + twice.join(' ') : ''}), first frame ${result.firstFrameMs} ms ` +
  `(target < 1500), match ${result.framesPerSecond} fps, frame P95 ${result.frameP95Ms} ms (target < 20), ` +
  `game work P95 ${result.workP95Ms} ms: ${ok ? 'within targets' : 'OUTSIDE TARGETS'}`);
process.exit(ok ? 0 : 1);
