// Drives the browser build in Debian's headless Chromium as a player would: by
// touch, a whole match, then reloads and relaunches to see the profile kept.
// Usage: node web_test.mjs [PAGE_DIR]   (default: build/web)
import assert from 'node:assert/strict';
import path from 'node:path';
import {readFileSync} from 'node:fs';
import {PageRoot, Serve, Launch, Query, WaitFor, TapElement, SetHidden, CanvasToPage, RunTests} from './harness.mjs';

const root = PageRoot();

const server = await Serve(root);
const tests = [];
function Test(name, fn, shape) { tests.push({name, fn, shape}); }

async function Open(ctx, query = '', into = null) {
  const page = into || ctx.pages()[0] || (await ctx.newPage());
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

// As a player does: tap until a punch lands. A tap in the first half second of
// the match is lost by design, and a tap with the needle at an end deals 0.
async function LandAPunch(page) {
  const before = await Query(page, 'text', 'aHealth');
  const end = Date.now() + 30000;
  while ((await Query(page, 'text', 'aHealth')) === before && Date.now() < end) {
    await TapElement(page, 'TapArea');
    const landed = Date.now() + 1500;
    while ((await Query(page, 'text', 'aHealth')) === before && Date.now() < landed) await page.waitForTimeout(100);
  }
  assert.notEqual(await Query(page, 'text', 'aHealth'), before, 'the punch did no damage');
}

// Punches on every turn of ours until the match ends; returns the end panel's title.
async function PlayToTheEnd(page) {
  const matchEnd = Date.now() + 360000;
  while (!(await Query(page, 'active', 'gameEnd'))) {
    assert.ok(Date.now() < matchEnd, 'the match did not end within 6 minutes');
    if (await Query(page, 'active', 'TapArea')) await TapElement(page, 'TapArea');
    await page.waitForTimeout(250);
  }
  const title = await Query(page, 'text', 'eTitle');
  assert.ok(['YOU WIN !', 'YOU LOSE !'].includes(title), `the end panel says ${title}`);
  return title;
}

// Stands in for the phone's vibrator and screen wake lock, which headless Chromium
// has no hardware behind: each call is written down in window.__device.
async function StubDevice(ctx) {
  await ctx.addInitScript(() => {
    const log = window.__device = [];
    Object.defineProperty(Navigator.prototype, 'vibrate', {configurable: true, value: (p) => { log.push(['vibrate', p]); return true; }});
    const wakeLock = {
      request: async (type) => {
        log.push(['request', type]);
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = async () => {
          if (lock.released) return;
          lock.released = true;
          log.push(['release']);
          lock.dispatchEvent(new Event('release'));
        };
        return lock;
      },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', {configurable: true, get: () => wakeLock});
  });
}
const DeviceLog = (page) => page.evaluate(() => window.__device.slice());
// Whether the page holds the screen awake now, by its own requests and releases.
async function Awake(page) {
  const log = await DeviceLog(page);
  return log.filter((e) => e[0] === 'request').length > log.filter((e) => e[0] === 'release').length;
}
async function WaitAwake(page, want, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  while ((await Awake(page)) !== want) {
    assert.ok(Date.now() < end, `the screen lock is ${want ? 'not held' : 'still held'}: ${JSON.stringify(await DeviceLog(page))}`);
    await page.waitForTimeout(100);
  }
}
const Buzzes = async (page) => (await DeviceLog(page)).filter((e) => e[0] === 'vibrate');

// The first visit leaves the page's worker in charge of it.
async function OfflineReady(page) {
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, {timeout: 30000});
  return page.evaluate(() => caches.keys());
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

Test('keys typed right after the tap on the name field reach it, however late the next frame comes', async (ctx) => {
  const page = await Open(ctx);
  await WaitFor(page, 'active', 'NamePanel', true);
  // The tap, the keys and Enter all reach the page before the game's next frame, as on a slow phone.
  await page.evaluate(() => Module.pauseMainLoop());
  await TapElement(page, 'InputF');
  await page.keyboard.type('Swiftx');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await page.evaluate(() => Module.resumeMainLoop());
  await WaitFor(page, 'store', 'UserName', {type: 'string', value: 'Swift'});
  await WaitFor(page, 'active', 'NamePanel', false);
});

Test('a whole match by touch; a relaunched browser keeps the profile', async (ctx, profileDir) => {
  let page = await Open(ctx);
  await FirstRun(page, 'Tester');
  await WaitFor(page, 'store', 'UserName', {type: 'string', value: 'Tester'});
  await WaitFor(page, 'active', 'main', true);
  await TapElement(page, 'main');
  await WaitFor(page, 'active', 'TapArea', true, 30);
  await LandAPunch(page);
  const title = await PlayToTheEnd(page);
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

Test('a browser set to Spanish shows the game in Spanish, numbers as they are', async (ctx) => {
  const page = await Open(ctx);
  await WaitFor(page, 'active', 'NamePanel', true);
  assert.equal(await Query(page, 'text', 'NameTitle'), 'NOMBRE DE TU LUCHADOR');
  await TapElement(page, 'NameConfirm');
  await WaitFor(page, 'active', 'NamePanel', false);
  assert.equal(await Query(page, 'text', 'TapToStartCaption'), 'TOCA PARA EMPEZAR');
  assert.equal(await Query(page, 'text', 'healthTitle'), 'SALUD(1)');
  assert.equal(await Query(page, 'text', 'cash'), '100');
}, {locale: 'es-ES'});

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

// The console's lines reach the test a moment after the page writes them.
async function WaitForMessage(page, pattern, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  while (!page.messages.some((m) => pattern.test(m))) {
    assert.ok(Date.now() < end, `no console line like ${pattern}: ${JSON.stringify(page.messages.slice(-5))}`);
    await page.waitForTimeout(100);
  }
}

// Writes records into the page's profile as an earlier game would have left them.
async function PutRecords(page, records) {
  await page.evaluate((rs) => new Promise((resolve, reject) => {
    const tx = Module.dialbrawlProfile.db.transaction('profile', 'readwrite');
    for (const [k, t, v] of rs) tx.objectStore('profile').put({t, v}, k);
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  }), records);
}

// A player past the first run with 5000 cash, on the start panel of a fresh page load.
async function RichPlayer(page, name) {
  await FirstRun(page, name);
  await WritesDone(page);
  await PutRecords(page, [['GameCash', 'i', 5000]]);
  await page.reload();
  await WaitFor(page, 'active', 'main', true);
}

// The records as the profile holds them, read by a page of the same site.
async function StoredRecords(page, keys) {
  return page.evaluate((ks) => new Promise((resolve, reject) => {
    const q = indexedDB.open('dialbrawl');
    q.onerror = () => reject(q.error);
    q.onsuccess = () => {
      const tx = q.result.transaction('profile');
      const out = {};
      for (const k of ks) tx.objectStore('profile').get(k).onsuccess = (e) => { out[k] = e.target.result && e.target.result.v; };
      tx.oncomplete = () => { q.result.close(); resolve(out); };
    };
  }), keys);
}

Test('where site data is blocked the game plays all the same, keeping nothing, and says so', async (ctx) => {
  // As a browser does when the player blocks the site's data: even asking for IndexedDB fails.
  await ctx.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', {configurable: true,
      get() { throw new DOMException('The operation is insecure.', 'SecurityError'); }});
  });
  const page = await Open(ctx);
  await FirstRun(page, 'Nobody');
  await WaitFor(page, 'store', 'UserName', {type: 'string', value: 'Nobody'});
  await WaitFor(page, 'active', 'main', true);
  await WaitForMessage(page, /keeps no profile \(site data is blocked: SecurityError: The operation is insecure\); progress lasts/);
  assert.equal(await page.locator('#status').textContent(), '');
});

Test('a purchase the browser cannot keep takes no cash and gives no level, then or after a reload', async (ctx) => {
  // Each transaction that writes a key ending in window.__refuse fails as a full disk fails it,
  // after its writes were sent: the second add of a key is refused and aborts the transaction.
  await ctx.addInitScript(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      const req = put.call(this, value, key);
      if (window.__refuse && typeof key === 'string' && key.endsWith(window.__refuse)) {
        this.add(value, key);
      }
      return req;
    };
  });
  let page = await Open(ctx);
  await RichPlayer(page, 'Buyer');
  const level = await Query(page, 'store', 'PlayerHealthLevel');
  await page.evaluate(() => { window.__refuse = 'HealthLevel'; });
  await TapElement(page, 'healthButton');
  // The refusal first: the cash is 5000 before the tap too, and on a busy machine the tap may be
  // taken a few frames later, while the game holds the purchase it has not yet been refused.
  await WaitForMessage(page, /could not save "GameCash" and "PlayerHealthLevel" together: ConstraintError/);
  await WritesDone(page);
  // The game goes back to what the profile holds, as the desktop's rolled-back purchase does.
  await WaitFor(page, 'store', 'GameCash', {type: 'int', value: 5000});
  await WaitFor(page, 'store', 'PlayerHealthLevel', level);
  await page.evaluate(() => { window.__refuse = ''; });
  await page.reload();
  await WaitFor(page, 'active', 'main', true);
  assert.deepEqual(await Query(page, 'store', 'GameCash'), {type: 'int', value: 5000});
  assert.deepEqual(await Query(page, 'store', 'PlayerHealthLevel'), level);
  // Once the browser keeps writes again, the same purchase is kept whole.
  await TapElement(page, 'healthButton');
  await WaitFor(page, 'store', 'PlayerHealthLevel', {type: 'int', value: (level ? level.value : 0) + 1});
  await WritesDone(page);
  const cash = await Query(page, 'store', 'GameCash');
  assert.ok(cash.value < 5000, `cash ${JSON.stringify(cash)}`);
  assert.deepEqual(await StoredRecords(page, ['GameCash', 'PlayerHealthLevel']),
    {GameCash: cash.value, PlayerHealthLevel: (level ? level.value : 0) + 1});
});

// Another tab of the same browser on the game's page, not waiting for the game to start.
async function OpenTab(ctx) {
  const page = await ctx.newPage();
  page.messages = [];
  page.on('console', (m) => page.messages.push(m.text()));
  page.on('pageerror', (e) => page.messages.push('pageerror: ' + e.message));
  await page.goto(server.url);
  return page;
}
const Started = (page) => page.evaluate(() => !!(window.Module && Module.calledRun));

// Buys a health level by touch; returns the cash and level the game then holds.
async function BuyHealth(page) {
  const level = ((await Query(page, 'store', 'PlayerHealthLevel')) || {value: 0}).value;
  await TapElement(page, 'healthButton');
  await WaitFor(page, 'store', 'PlayerHealthLevel', {type: 'int', value: level + 1});
  await WritesDone(page);
  return {cash: (await Query(page, 'store', 'GameCash')).value, level: level + 1};
}

Test('two tabs: the second waits and takes the game over at a tap, from what the first kept; the first stops', async (ctx) => {
  const first = await Open(ctx);
  await RichPlayer(first, 'Alpha');
  await WaitFor(first, 'store', 'GameCash', {type: 'int', value: 5000});

  const second = await OpenTab(ctx);
  await second.locator('#elsewhere').waitFor({state: 'visible'});
  assert.equal(await second.locator('#elsewhere-text').textContent(), 'Dial Brawl is open in another tab.');
  assert.equal(await Started(second), false, 'the second tab started the game beside the first');
  // The first plays on meanwhile, and what it buys is kept.
  const bought = await BuyHealth(first);
  assert.ok(bought.cash < 5000);

  await second.tap('#play-here');
  await second.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  await WaitFor(second, 'active', 'main', true);
  assert.deepEqual(await Query(second, 'store', 'GameCash'), {type: 'int', value: bought.cash});
  assert.deepEqual(await Query(second, 'store', 'PlayerHealthLevel'), {type: 'int', value: bought.level});
  await first.locator('#elsewhere').waitFor({state: 'visible'});
  assert.equal(await first.locator('#elsewhere-text').textContent(), 'Dial Brawl is now playing in another tab.');
  // The first writes nothing more, whatever it still holds.
  assert.match(await first.evaluate(() => {
    const p = Module.dialbrawlProfile;
    p.stage('GameCash', 'i', 99999);
    return p.commit();
  }), /another tab/);
  const again = await BuyHealth(second);
  assert.ok(again.cash < bought.cash);
  assert.deepEqual(await StoredRecords(second, ['GameCash', 'PlayerHealthLevel']),
    {GameCash: again.cash, PlayerHealthLevel: again.level});

  // A third tab waits too, and starts by itself once the one playing closes.
  const third = await OpenTab(ctx);
  await third.locator('#elsewhere').waitFor({state: 'visible'});
  await second.close();
  await third.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  await third.locator('#elsewhere').waitFor({state: 'hidden'});
  await WaitFor(third, 'active', 'main', true);
  assert.deepEqual(await Query(third, 'store', 'GameCash'), {type: 'int', value: again.cash});
});

Test('two tabs without Web Locks: the newer plays, and the older one\'s next write is refused and stops it', async (ctx) => {
  await ctx.addInitScript(() => { Object.defineProperty(Navigator.prototype, 'locks', {configurable: true, get: () => undefined}); });
  const first = await Open(ctx);
  await RichPlayer(first, 'Alpha');

  const second = await OpenTab(ctx);
  await second.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  await WaitFor(second, 'active', 'main', true);
  const bought = await BuyHealth(second);
  // The first still shows the profile it read, and buys from it: that write is refused.
  await TapElement(first, 'healthButton');
  await first.locator('#elsewhere').waitFor({state: 'visible'});
  assert.equal(await first.locator('#elsewhere-text').textContent(), 'Dial Brawl is now playing in another tab.');
  await WritesDone(first);
  assert.deepEqual(await StoredRecords(second, ['GameCash', 'PlayerHealthLevel']),
    {GameCash: bought.cash, PlayerHealthLevel: bought.level});
  // Its "Play here" starts it afresh from what the profile holds.
  await first.tap('#play-here');
  await first.waitForFunction(() => window.Module && Module.calledRun && !Module.dialbrawlProfile.lost, null, {timeout: 30000});
  await WaitFor(first, 'active', 'main', true);
  assert.deepEqual(await Query(first, 'store', 'GameCash'), {type: 'int', value: bought.cash});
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

Test('offline after the first visit: a whole match; the screen awake only in it; a landed hit buzzes', async (ctx) => {
  await StubDevice(ctx);
  const page = await Open(ctx);
  await FirstRun(page, 'Offline');
  await WritesDone(page);
  const caches = await OfflineReady(page);
  assert.equal(caches.length, 1, `caches ${caches}`);
  assert.match(caches[0], /^dialbrawl-[0-9a-f]{16}$/);
  await ctx.setOffline(true);
  const fromNetwork = [];
  page.on('response', (r) => { if (!r.fromServiceWorker()) fromNetwork.push(r.url()); });
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  await WaitFor(page, 'active', 'main', true);
  assert.deepEqual(fromNetwork.filter((u) => u.startsWith('http')), [], 'fetched past the offline copy');
  assert.deepEqual(await Query(page, 'store', 'UserName'), {type: 'string', value: 'Offline'});
  assert.equal(await Awake(page), false, 'the menu keeps the screen awake');
  await TapElement(page, 'main');
  await WaitAwake(page, true);
  await LandAPunch(page);
  // The punch's "Hit" reaches the page a moment after the health label changes, at most.
  await page.waitForFunction(() => window.__device.some((e) => e[0] === 'vibrate'), null, {timeout: 5000});
  assert.deepEqual((await Buzzes(page))[0], ['vibrate', 180]);
  await PlayToTheEnd(page);
  await WaitAwake(page, false);
  assert.deepEqual((await DeviceLog(page)).filter((e) => e[0] === 'request'), [['request', 'screen']], 'asked once a match');
  await TapElement(page, 'eButton');
  await WaitFor(page, 'active', 'main', true);
  assert.equal(await Awake(page), false);
});

Test('Vibration 0: a landed hit does not buzz; a hidden tab or the pause lets the screen sleep', async (ctx) => {
  await StubDevice(ctx);
  const page = await Open(ctx);
  await FirstRun(page, 'Quiet');
  await WritesDone(page);
  // As the settings panel's switch keeps it.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const tx = Module.dialbrawlProfile.db.transaction('profile', 'readwrite');
    tx.objectStore('profile').put({t: 'i', v: 0}, 'Vibration');
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  }));
  await page.reload();
  await WaitFor(page, 'store', 'Vibration', {type: 'int', value: 0});
  await WaitFor(page, 'active', 'main', true);
  await TapElement(page, 'main');
  await WaitAwake(page, true);
  await LandAPunch(page);
  await page.waitForTimeout(1000);
  assert.deepEqual(await Buzzes(page), []);

  // Hidden: the game pauses on the settings panel and lets go of the screen, and coming
  // back to the paused game does not take it again; resuming does.
  await SetHidden(page, true);
  await WaitAwake(page, false);
  await SetHidden(page, false);
  assert.equal(await Query(page, 'active', 'settings'), true);
  await page.waitForTimeout(500);
  assert.equal(await Awake(page), false, 'a paused match keeps the screen awake');
  await TapElement(page, 'ResumeButton');
  await WaitAwake(page, true);
  assert.deepEqual(await Buzzes(page), []);
});

Test('the manifest is valid and the page installable', async (ctx) => {
  const page = await Open(ctx);
  await OfflineReady(page);
  const cdp = await ctx.newCDPSession(page);
  const {errors, data, url} = await cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  assert.equal(url, server.url + 'manifest.webmanifest');
  const m = JSON.parse(data);
  assert.deepEqual([m.name, m.short_name, m.display, m.orientation, m.theme_color, m.start_url],
    ['Dial Brawl', 'Dial Brawl', 'standalone', 'portrait', '#08080d', './']);
  assert.equal(await page.evaluate(() => document.querySelector('meta[name=theme-color]').content), m.theme_color);
  // Each icon is a PNG of the size it says, and one may be cut to any mask shape.
  for (const icon of m.icons) {
    const png = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return `${img.naturalWidth}x${img.naturalHeight}`;
    }, icon.src);
    assert.equal(png, icon.sizes, icon.src);
  }
  assert.ok(m.icons.some((i) => i.purpose === 'maskable' && i.sizes === '512x512'), 'no maskable icon');
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  // The worker answers for the game's page only, not for whatever else the host serves beside it.
  const other = await ctx.newPage();
  // (Chromium reports the host's empty 404 as a failed navigation.)
  const status = await other.goto(server.url + 'elsewhere/').then((r) => r.status(),
    (e) => (/ERR_HTTP_RESPONSE_CODE_FAILURE/.test(e.message) ? 404 : e.message));
  assert.equal(status, 404);
  assert.equal((await (await ctx.newPage()).goto(server.url + '?seed=3')).status(), 200);
});

Test('a new build replaces the offline copy', async (ctx) => {
  const page = await Open(ctx);
  const [old] = await OfflineReady(page);
  // The next build: another page and a worker stamped with another hash.
  const sw = readFileSync(path.join(root, 'sw.js'), 'utf8');
  const version = sw.match(/const version = '([0-9a-f]+)'/)[1];
  const next = version.split('').reverse().join('');
  server.replace('sw.js', Buffer.from(sw.replace(`'${version}'`, `'${next}'`)));
  server.replace('index.html', Buffer.from(readFileSync(path.join(root, 'index.html'), 'utf8')
    .replace('</body>', '<div id="next-build"></div></body>')));
  try {
    await page.reload();
    // The page asks for a new worker on each visit; the old cache goes once the new one is filled.
    // (This Chromium under playwright starts that check up to a minute after the visit.)
    const end = Date.now() + 120000;
    while ((await page.evaluate(() => caches.keys())).join() !== 'dialbrawl-' + next) {
      assert.ok(Date.now() < end, `caches still ${await page.evaluate(() => caches.keys())}`);
      await page.waitForTimeout(200);
    }
    assert.notEqual(old, 'dialbrawl-' + next);
    await ctx.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
    assert.equal(await page.locator('#next-build').count(), 1, 'the offline copy is still the old build');
    // The name panel was shown on the first visit; the profile carried over.
    await WaitFor(page, 'active', 'main', true);
  } finally {
    server.replace('sw.js', readFileSync(path.join(root, 'sw.js')));
    server.replace('index.html', readFileSync(path.join(root, 'index.html')));
  }
});

Test('the canvas keeps out of the notch; no zoom, pull-to-refresh, selection or long-press menu', async (ctx) => {
  const page = await ctx.newPage();
  const cdp = await ctx.newCDPSession(page);
  // A phone's notch above and its home bar below.
  await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 47, bottom: 34, left: 0, right: 0}});
  await Open(ctx, '', page);
  await WaitFor(page, 'active', 'NamePanel', true);
  const box = await page.locator('#canvas').boundingBox();
  assert.deepEqual([box.x, box.y, box.width, box.height], [0, 47, 540, 960 - 47 - 34]);
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [540, 960 - 47 - 34]);
  await TapElement(page, 'NameConfirm');
  await WaitFor(page, 'active', 'NamePanel', false);

  const page_ = await page.evaluate(() => {
    const css = (e) => getComputedStyle(e);
    const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
    canvas.dispatchEvent(menu);
    return {
      viewport: document.querySelector('meta[name=viewport]').content,
      touch: [css(document.documentElement).touchAction, css(canvas).touchAction],
      overscroll: css(document.documentElement).overscrollBehaviorY,
      select: [css(document.body).userSelect, css(canvas).userSelect],
      menuRefused: menu.defaultPrevented,
    };
  });
  assert.match(page_.viewport, /viewport-fit=cover/);
  assert.deepEqual(page_.touch, ['none', 'none']);
  assert.equal(page_.overscroll, 'none');
  assert.deepEqual(page_.select, ['none', 'none']);
  assert.equal(page_.menuRefused, true);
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

// The F9 link is for a keyboard: a page with a mouse shows it with the settings panel (a click
// on it downloads the replay); a touch-only screen never shows it.
for (const touch of [false, true]) {
  Test(`the replay link with the settings panel, ${touch ? 'hidden on a touch-only screen' : 'shown to a mouse'}`, async (ctx) => {
    const page = await Open(ctx);
    await WaitFor(page, 'active', 'NamePanel', true);
    await TapElement(page, 'NameConfirm', {mouse: !touch});
    await WaitFor(page, 'active', 'NamePanel', false);
    await page.keyboard.press('Escape');
    await WaitFor(page, 'active', 'settings', true);
    if (touch) {
      await page.waitForTimeout(300);
      assert.equal(await page.locator('#replay').isVisible(), false);
      return;
    }
    await page.locator('#replay').waitFor({state: 'visible', timeout: 5000});
    const download = page.waitForEvent('download', {timeout: 10000});
    await page.locator('#replay').click();
    assert.match((await download).suggestedFilename(), /^replay-\d{8}-\d{6}\.txt$/);
  }, {touch});
}

await RunTests(tests, server);
