import {Serve, Launch, NewProfileDir} from './harness.mjs';
process.env.DIALBRAWL_CHROMIUM_FLAGS = '--use-gl=angle --use-angle=swiftshader';
const server = await Serve(process.argv[2] || '/work/main/build/web');
const runs = Number(process.argv[3] || 1);
for (let run = 0; run < runs; ++run) {
const ctx = await Launch(NewProfileDir(), {width: 412, height: 823, scale: 1.75});
const page = ctx.pages()[0] || await ctx.newPage();
const marks = [];
page.on('console', m => { const t = m.text(); const r = /^start: (.*?) +at +([\d.]+) ms/.exec(t); if (r) marks.push([Number(r[2]), r[1]]); });
const cdp = await ctx.newCDPSession(page);
const events = [];
cdp.on('Tracing.dataCollected', e => events.push(...e.value));
const done = new Promise(r => cdp.once('Tracing.tracingComplete', r));
await cdp.send('Tracing.start', {categories: process.env.CATS || 'devtools.timeline,toplevel,blink.user_timing,loading,v8,blink,cc,gpu,disabled-by-default-devtools.timeline,renderer.scheduler,mojom,ipc', transferMode: 'ReportEvents'});
await page.goto(`http://localhost:${server.port}/?profile-start`);
await page.waitForFunction(() => document.getElementById('status').textContent === '', null, {timeout: 30000});
await page.waitForTimeout(2500);
await cdp.send('Tracing.end'); await done;
const nav = events.find(e => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame) || events.find(e => e.name === 'navigationStart');
const mainTid = (events.find(e => e.name === "TracingStartedInBrowser") || {}).args; const names = events.filter(e => e.name === "thread_name" && e.args.name === "CrRendererMain").map(e => e.pid + ":" + e.tid); const tasks = events.filter(e => (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask") && names.includes(e.pid + ":" + e.tid) && e.dur > 10000);
console.log("events", events.length, "threads", JSON.stringify(events.filter(e => e.name === "thread_name").map(e => e.args.name + " " + e.pid + ":" + e.tid).slice(0, 30)), "nav", nav && nav.pid + ":" + nav.tid, "runtasks", events.filter(e => e.name === "RunTask").length);
{ const by = {}; for (const e of events) if (e.pid === nav.pid && e.tid === nav.tid && e.dur > 10000) by[e.name + "/" + e.cat] = (by[e.name + "/" + e.cat] || 0) + 1; console.log(JSON.stringify(by)); }
let blocking = 0;
const lines = [];
for (const t of tasks) {
  const at = (t.ts - nav.ts) / 1000, d = t.dur / 1000;
  blocking += Math.max(0, 4 * d - 50);
  const inside = marks.filter(m => m[0] >= at && m[0] <= at + d).map(m => m[1]);
  const kid = events.find(e => e.pid === t.pid && e.tid === t.tid && e.ts >= t.ts && e.ts < t.ts + t.dur && e !== t && /FunctionCall|TimerFire|EventDispatch|FireAnimationFrame|HandlePostMessage|EvaluateScript|v8.compile|ParseHTML|XHRReadyStateChange|v8.wasm/.test(e.name));
  inside.push('[' + (t.args?.src_func || '') + (kid ? ' ' + kid.name + ' ' + JSON.stringify(kid.args?.data?.functionName || kid.args?.data?.type || kid.args?.data?.url || '').slice(0, 60) : '') + ']');
  lines.push(`${at.toFixed(0).padStart(5)} ${d.toFixed(1).padStart(6)}  ${inside.join(', ')}`);
}
if (run === 0 || process.env.ALL) console.log(lines.join('\n'));
for (const t of tasks.filter(t => t.dur > 100000)) {
  const kids = events.filter(e => e.pid === t.pid && e.tid === t.tid && e.ts >= t.ts && e.ts < t.ts + t.dur && e !== t && (e.dur || 0) > 1000);
  for (const th of events.filter(e => e.name === 'thread_name' && /CrGpuMain/.test(e.args.name))) {
    const busy = events.filter(e => e.pid === th.pid && e.tid === th.tid && e.ph === 'X' && e.ts < t.ts + t.dur && e.ts + (e.dur || 0) > t.ts && (e.dur || 0) > 3000);
    for (const b of busy) console.log('   gpu', ((b.ts - t.ts)/1000).toFixed(1), (b.dur/1000).toFixed(1), b.cat, b.name, JSON.stringify(b.args || {}).slice(0, 120));
  }
  console.log('BIG task at', ((t.ts - nav.ts) / 1000).toFixed(0), (t.dur / 1000).toFixed(1), JSON.stringify(t.args).slice(0, 300));
  for (const k of kids) console.log('   ', ((k.ts - t.ts) / 1000).toFixed(1), (k.dur / 1000).toFixed(1), k.cat, k.name, JSON.stringify(k.args || {}).slice(0, 200));
}
console.log(`run ${run}: tasks over 12.5 ms: ${tasks.filter(t => t.dur > 12500).length}, x4 blocking ${blocking.toFixed(0)} ms`);
await ctx.close();
}
await server.close();
