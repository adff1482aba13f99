// Drives the browser build in Debian's headless Chromium as a player would: by
// touch, a whole match, then reloads and relaunches to see the profile kept.
// Usage: node web_test.mjs [PAGE_DIR]   (default: build/web)
import assert from 'node:assert/strict';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {existsSync} from 'node:fs';
import {Serve, Launch, NewProfileDir, Query, WaitFor, TapElement, CanvasToPage} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, '../../build/web'));
if (!existsSync(path.join(root, 'index.html'))) {
  console.error(`no page at ${root}: run scripts/build-web first`);
  process.exit(2);
}

const server = await Serve(root);
const tests = [];
function Test(name, fn, shape) { tests.push({name, fn, shape}); }

async function Open(ctx, query = '') {
  const page = ctx.pages()[0] || (await ctx.newPage());
  page.messages = [];
  page.on('console', (m) => page.messages.push(m.text()));
  page.on('pageerror', (e) => page.messages.push('pageerror: ' + e.message));
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  return page;
}

async function WritesDone(page) {
  await page.waitForFunction(() => Module.dialbrawlProfile && Module.dialbrawlProfile.pending === 0, null, {timeout: 10000});
}

// Distinct colours of a screenshot, counted in the page from the PNG itself.
async function ColoursOf(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width, c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4 * 7) seen.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3));
    return seen.size;
  }, png);
}

// The first run: the name, the first fighter, then the start panel.
async function FirstRun(page, name) {
  await WaitFor(page, 'active', 'NamePanel', true);
  await TapElement(page, 'InputF');
  await page.keyboard.type(name, {delay: 30});
  await TapElement(page, 'NameConfirm');
  await WaitFor(page, 'active', 'CharacterSelectionPanel', true);
  await TapElement(page, 'Character0');
  await WaitFor(page, 'active', 'CharacterSelectionPanel', false);
}

Test('the page renders the game, not a blank canvas; one tap is one click', async (ctx) => {
  const page = await Open(ctx);
  await WaitFor(page, 'active', 'NamePanel', true);
  await page.waitForTimeout(500);
  const colours = await ColoursOf(page);
  assert.ok(colours > 50, `only ${colours} colours on screen`);
  // A touch must not also arrive as the mouse click browsers make of it.
  await TapElement(page, 'NameConfirm');
  await WaitFor(page, 'active', 'NamePanel', false);
  await page.waitForTimeout(300);
  assert.equal(page.messages.filter((m) => m.startsWith('analytics') && m.includes('"Name change panel closed"')).length, 1);
});

Test('a whole match by touch; a relaunched browser keeps the profile', async (ctx, profileDir) => {
  let page = await Open(ctx);
  await FirstRun(page, 'Tester');
  await WaitFor(page, 'store', 'UserName', {type: 'string', value: 'Tester'});
  await WaitFor(page, 'active', 'main', true);
  await TapElement(page, 'main');
  await WaitFor(page, 'active', 'TapArea', true, 30);
  const before = await Query(page, 'text', 'aHealth');
  // As a player does: tap until a punch lands. A tap in the first half second of
  // the match is lost by design, and a tap with the needle at an end deals 0.
  const end = Date.now() + 30000;
  while ((await Query(page, 'text', 'aHealth')) === before && Date.now() < end) {
    await TapElement(page, 'TapArea');
    const landed = Date.now() + 1500;
    while ((await Query(page, 'text', 'aHealth')) === before && Date.now() < landed) await page.waitForTimeout(100);
  }
  assert.notEqual(await Query(page, 'text', 'aHealth'), before, 'the punch did no damage');

  // Punch on every turn of ours until the match ends.
  const matchEnd = Date.now() + 360000;
  while (!(await Query(page, 'active', 'gameEnd'))) {
    assert.ok(Date.now() < matchEnd, 'the match did not end within 6 minutes');
    if (await Query(page, 'active', 'TapArea')) await TapElement(page, 'TapArea');
    await page.waitForTimeout(250);
  }
  const title = await Query(page, 'text', 'eTitle');
  assert.ok(['YOU WIN !', 'YOU LOSE !'].includes(title), `the end panel says ${title}`);
  const cashBefore = await Query(page, 'store', 'GameCash');
  await WaitFor(page, 'active', 'eButton', true);
  await TapElement(page, 'eButton');
  await WaitFor(page, 'active', 'gameEnd', false);
  await WaitFor(page, 'active', 'main', true);
  // A claimed win raises the stage; either way the reward is paid.
  const after = await Query(page, 'store', 'GameLevel');
  assert.deepEqual(after, title === 'YOU WIN !' ? {type: 'int', value: 2} : null);
  const cash = await Query(page, 'store', 'GameCash');
  assert.ok(cash && cash.value > (cashBefore ? cashBefore.value : 0), `cash ${JSON.stringify(cash)}`);
  await WritesDone(page);

  // Close the whole browser right after the writes completed, then start a new one.
  await ctx.close();
  const again = await Launch(profileDir);
  try {
    page = await Open(again);
    await WaitFor(page, 'active', 'main', true);
    assert.deepEqual(await Query(page, 'store', 'UserName'), {type: 'string', value: 'Tester'});
    assert.deepEqual(await Query(page, 'store', 'GameLevel'), after);
    assert.deepEqual(await Query(page, 'store', 'GameCash'), cash);
    assert.equal(await Query(page, 'active', 'NamePanel'), false, 'the name was asked for again');
    assert.equal(await Query(page, 'text', 'StageNumber'), `Stage ${after ? after.value : 1}`);
  } finally {
    await again.close();
  }
});

Test('a reload keeps a name written just before it', async (ctx) => {
  let page = await Open(ctx);
  await FirstRun(page, 'Reloader');
  await WritesDone(page);
  await page.reload();
  await WaitFor(page, 'active', 'main', true);
  assert.deepEqual(await Query(page, 'store', 'UserName'), {type: 'string', value: 'Reloader'});
});

Test('an unreadable profile is kept aside and the game starts fresh', async (ctx) => {
  const page = await Open(ctx);
  await FirstRun(page, 'Keeper');
  await WritesDone(page);
  // A record no build of the game writes: a type the profile does not know.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const tx = Module.dialbrawlProfile.db.transaction('profile', 'readwrite');
    tx.objectStore('profile').put({t: 'x', v: [1, 2]}, 'GameLevel');
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  }));
  await page.reload();
  await WaitFor(page, 'active', 'NamePanel', true);
  assert.equal(await Query(page, 'store', 'UserName'), null);
  assert.ok(page.messages.some((m) => /profile could not be read; it was kept as/.test(m)), 'no warning in the console');
  const kept = await page.evaluate(async () => {
    const names = (await indexedDB.databases()).map((d) => d.name).filter((n) => n.startsWith('dialbrawl-unreadable-'));
    if (names.length !== 1) return names;
    const db = await new Promise((r) => { const q = indexedDB.open(names[0]); q.onsuccess = () => r(q.result); });
    const get = (k) => new Promise((r) => { const q = db.transaction('profile').objectStore('profile').get(k); q.onsuccess = () => r(q.result); });
    return {name: await get('UserName'), level: await get('GameLevel')};
  });
  assert.deepEqual(kept, {name: {t: 's', v: 'Keeper'}, level: {t: 'x', v: [1, 2]}});
});

Test('a hidden tab comes back paused on the settings panel; a mouse click resumes', async (ctx) => {
  const page = await Open(ctx);
  await FirstRun(page, 'Pauser');
  await TapElement(page, 'main');
  await WaitFor(page, 'active', 'TapArea', true);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.equal(await Query(page, 'active', 'settings'), true);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', {value: false, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const analytics = page.messages.filter((m) => m.includes('"Settings pressed"')).length;
  assert.equal(analytics, 1, 'the pause was counted once');
  await TapElement(page, 'ResumeButton', {mouse: true});
  await WaitFor(page, 'active', 'settings', false);
});

Test('the rating link opens the store page in a new tab', async (ctx) => {
  const page = await Open(ctx);
  await FirstRun(page, 'Rater');
  await WaitFor(page, 'active', 'main', true);
  // No store is reachable from here: the browser answers for it.
  await ctx.route('**/store/**', (route) => route.fulfill({contentType: 'text/html', body: '<title>store</title>'}));
  const popup = ctx.waitForEvent('page', {timeout: 10000});
  await TapElement(page, 'RateButton');
  const tab = await popup;
  await tab.waitForLoadState();
  assert.match(tab.url(), /^https?:\/\/.+\/store\//);
  assert.equal(await tab.evaluate(() => window.opener), null, 'the store page has a handle on the game');
  assert.ok(page.messages.some((m) => m.includes('"Rate us pressed"')), 'no analytics event in the console');
});

// Screens of any shape: the canvas fills the page at the device's pixel density,
// and a tap lands where the letterboxed canvas shows the button.
for (const shape of [
  {width: 540, height: 960, scale: 1}, {width: 390, height: 844, scale: 3},
  {width: 1024, height: 600, scale: 1}, {width: 360, height: 900, scale: 2},
]) {
  Test(`a ${shape.width} x ${shape.height} page at ${shape.scale}x: sharp canvas, taps hit`, async (ctx) => {
    const page = await Open(ctx);
    await WaitFor(page, 'active', 'NamePanel', true);
    const size = await page.evaluate(() => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]);
    assert.deepEqual(size, [shape.width * shape.scale, shape.height * shape.scale, shape.width, shape.height]);
    // The OK button's centre, mapped through the letterbox, closes the name panel.
    await TapElement(page, 'NameConfirm');
    await WaitFor(page, 'active', 'NamePanel', false);
    // A tap in the letterbox bar (outside the canvas) reaches nothing.
    const corner = await CanvasToPage(page, -5, -5);
    if (corner.x >= 0 && corner.y < shape.height) await page.touchscreen.tap(Math.max(0, corner.x), corner.y);
  }, shape);
}

let failed = 0;
const only = process.env.DIALBRAWL_WEB_TEST;
for (const t of tests) {
  if (only && !t.name.includes(only)) continue;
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
  }
}
await server.close();
console.log(failed ? `${failed} failed` : 'all passed');
process.exit(failed ? 1 : 0);
