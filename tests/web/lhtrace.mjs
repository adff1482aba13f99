// Lighthouse (pinned in package.json) against build/web/ served from localhost, in the
// local headless Chromium, as a phone with Lighthouse's default simulated slow network and CPU.
// Fails below 90 in Performance, Accessibility or Best Practices.
// Usage: node lighthouse.mjs [PAGE_DIR] [--json FILE] [--desktop] [--software-compositing]
// (--desktop: Lighthouse's desktop preset, unthrottled CPU and a wide screen; only for comparison,
// the phone is what counts)
//
// The whole browser draws with SwiftShader through ANGLE, its page composited on that "GPU" as a
// phone's is on its own. Chromium's default on a machine with no GPU draws only WebGL there and
// composites in software, which copies the canvas back to the page every frame and holds the
// page's thread until the frame is drawn (--software-compositing measures that, for comparison).
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {existsSync, writeFileSync} from 'node:fs';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import * as chromeLauncher from 'chrome-launcher';
import {Serve, ChromiumPath, NewProfileDir} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const jsonAt = args.indexOf('--json');
const jsonOut = jsonAt >= 0 ? path.resolve(args.splice(jsonAt, 2)[1]) : '';
const desktopAt = args.indexOf('--desktop');
if (desktopAt >= 0) args.splice(desktopAt, 1);
const softwareAt = args.indexOf('--software-compositing');
if (softwareAt >= 0) args.splice(softwareAt, 1);
const gpuFlags = softwareAt >= 0 ? [] : ['--use-gl=angle', '--use-angle=swiftshader'];
const root = path.resolve(args[0] || path.join(here, '../../build/web'));
if (!existsSync(path.join(root, 'index.html'))) {
  console.error(`no page at ${root}: run scripts/build-web first`);
  process.exit(2);
}

const categories = ['performance', 'accessibility', 'best-practices'];
const server = await Serve(root);
const chrome = await chromeLauncher.launch({
  chromePath: process.env.CHROME_PATH || ChromiumPath(),
  userDataDir: NewProfileDir(),
  chromeFlags: ['--headless=new', '--enable-unsafe-swiftshader', ...gpuFlags, '--ignore-gpu-blocklist', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
let failed = false;
try {
  // "localhost", not 127.0.0.1: the address a developer opens, and a secure origin for the worker.
  const url = `http://localhost:${server.port}/` + (process.env.LHQ || '');
  const result = await lighthouse(url, {port: chrome.port, onlyCategories: categories, output: 'json', logLevel: 'error'},
    desktopAt >= 0 ? desktopConfig : undefined);
  const lhr = result.lhr;
  {
    const ev = result.artifacts.Trace.traceEvents;
    const nav = ev.find(e => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame) || ev.find(e => e.name === 'navigationStart');
    const main = nav.pid + ':' + nav.tid;
    const tasks = ev.filter(e => e.name === 'RunTask' && (e.pid + ':' + e.tid) === main && e.dur > 8000);
    let sum = 0;
    for (const t of tasks) { console.log('task', ((t.ts - nav.ts) / 1000).toFixed(0), (t.dur / 1000).toFixed(1)); sum += Math.max(0, t.dur/1000*4 - 50); }
    console.log('x4 blocking estimate', sum.toFixed(0));
    for (const t of tasks.filter(t => t.dur > 100000)) {
      const kids = ev.filter(e => e.pid === t.pid && e.tid === t.tid && e.ts >= t.ts && e.ts < t.ts + t.dur && e !== t);
      const gpuThreads = ev.filter(e => e.name === 'thread_name' && /CrGpuMain|VizCompositor|Compositor/.test(e.args.name)).map(e => [e.pid + ':' + e.tid, e.args.name]);
      for (const [id, nm] of gpuThreads) {
        const busy = ev.filter(e => (e.pid + ':' + e.tid) === id && e.ph === 'X' && e.ts < t.ts + t.dur && e.ts + (e.dur || 0) > t.ts && (e.dur || 0) > 5000);
        for (const b of busy.filter(b => b.dur > 100000)) {
          const inner = ev.filter(e => (e.pid + ':' + e.tid) === id && e.ts >= b.ts && e.ts < b.ts + b.dur && e !== b && (e.dur || 0) > 2000);
          console.log('     inside', nm, inner.slice(0, 15).map(e => e.name + ' ' + ((e.ts - b.ts)/1000).toFixed(0) + '+' + (e.dur/1000).toFixed(0) + ' ' + JSON.stringify(e.args || {}).slice(0, 80)).join(' | '));
        }
        console.log('   during, on', nm, busy.slice(0, 8).map(e => e.name + ' ' + ((e.ts - t.ts)/1000).toFixed(0) + '+' + (e.dur/1000).toFixed(0)).join(', '));
      }
      const by = {}; for (const k of kids) { const b = by[k.name] ||= [0, 0]; b[0]++; b[1] += (k.dur || 0) / 1000; }
      console.log('   in kids', JSON.stringify(Object.entries(by).sort((a, b) => b[1][1] - a[1][1]).slice(0, 12)));
      for (const k of kids.filter(k => k.dur > 2000)) console.log('   in', ((k.ts - nav.ts)/1000).toFixed(0), (k.dur/1000).toFixed(1), k.name, JSON.stringify(k.args?.data || {}).slice(0, 160));
    }
    for (const e of ev) if (e.name === 'ConsoleAPICalled' || (e.cat === 'blink.console')) console.log('console', JSON.stringify(e.args).slice(0,100));
  }
  if (jsonOut) writeFileSync(jsonOut, result.report);
  console.log(`Lighthouse ${lhr.lighthouseVersion}, ${lhr.environment.hostUserAgent}, ` +
    `${softwareAt >= 0 ? 'software compositing' : 'composited with SwiftShader'}`);
  for (const id of categories) {
    const score = Math.round(lhr.categories[id].score * 100);
    failed ||= score < 90;
    console.log(`${score >= 90 ? 'ok  ' : 'LOW '} ${lhr.categories[id].title}: ${score}`);
    // What cost points, so a low score says why.
    for (const ref of lhr.categories[id].auditRefs) {
      const a = lhr.audits[ref.id];
      if (ref.weight > 0 && a.score !== null && a.score < 0.9)
        console.log(`       ${a.id}: ${a.score}${a.displayValue ? ' (' + a.displayValue + ')' : ''}`);
    }
  }
  const bytes = lhr.audits['total-byte-weight'].numericValue;
  console.log(`transfer: ${(bytes / 1024).toFixed(0)} KB`);
  for (const m of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift', 'speed-index'])
    console.log(`  ${lhr.audits[m].title}: ${lhr.audits[m].displayValue}`);
} finally {
  await chrome.kill();
  await server.close();
}
process.exit(failed ? 1 : 0);
