import {Serve, Launch, NewProfileDir} from './harness.mjs';
process.env.DIALBRAWL_CHROMIUM_FLAGS = '--use-gl=angle --use-angle=swiftshader';
const server = await Serve('/work/main/build/web');
const ctx = await Launch(NewProfileDir(), {width: 412, height: 823, scale: 1.75});
const page = ctx.pages()[0] || await ctx.newPage();
page.on('console', m => { if (m.text().startsWith('start:')) console.log(m.text()); });
await page.addInitScript(() => {
  window.__t = {};
  const wrap = (proto, name) => { const f = proto[name]; if (!f) return; proto[name] = function (...a) { const s = performance.now(); const r = f.apply(this, a); const d = performance.now() - s; const k = window.__t[name] ||= [0, 0, 0]; k[0] += d; k[1]++; k[2] = Math.max(k[2], d); return r; }; };
  wrap(HTMLCanvasElement.prototype, 'getContext');
  for (const n of Object.getOwnPropertyNames(WebGL2RenderingContext.prototype)) { try { if (typeof WebGL2RenderingContext.prototype[n] === 'function') wrap(WebGL2RenderingContext.prototype, n); } catch (e) {} }
  window.__tasks = [];
  new PerformanceObserver(l => { for (const e of l.getEntries()) window.__tasks.push([Math.round(e.startTime), Math.round(e.duration)]); }).observe({type: 'longtask', buffered: true});
});
await page.goto(`http://localhost:${server.port}/?profile-start`);
await page.waitForFunction(() => document.getElementById('status').textContent === '', null, {timeout: 30000});
await page.waitForTimeout(1500);
const t = await page.evaluate(() => [window.__t, window.__tasks]);
console.log('long tasks', JSON.stringify(t[1]));
for (const [k, v] of Object.entries(t[0]).sort((a, b) => b[1][0] - a[1][0]).slice(0, 25)) console.log(k.padEnd(28), v[0].toFixed(1), 'ms', v[1], 'calls, max', v[2].toFixed(1));
await ctx.close(); await server.close();
