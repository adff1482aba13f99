// A new player's taps on the match screen, by touch in headless Chromium: a tap on the dial
// itself (its middle, its number, its end) punches, in portrait and landscape pages.
// Usage: node taps_test.mjs [PAGE_DIR]   (default: build/web)
import assert from 'node:assert/strict';
import {PageRoot, Serve, Query, WaitFor, TapElement, CanvasToPage, RunTests} from './harness.mjs';

const server = await Serve(PageRoot());
const tests = [];

// Taps one point of the dial (canvas offset from the dial's centre) on every turn of ours until
// a punch lands, as a player who never touches the arena above the dial would.
async function PunchOnTheDial(page, dx, dy) {
  const before = await Query(page, 'text', 'aHealth');
  const end = Date.now() + 60000;
  while ((await Query(page, 'text', 'aHealth')) === before) {
    assert.ok(Date.now() < end, `a tap at the dial's centre + (${dx}, ${dy}) never punched`);
    const dial = await Query(page, 'center', 'Dial');
    if (dial) {
      const p = await CanvasToPage(page, dial[0] + dx, dial[1] + dy);
      await page.touchscreen.tap(p.x, p.y);
    }
    await page.waitForTimeout(400);
  }
}

const cases = [
  {name: "the dial's middle", dx: 0, dy: 0, shape: {width: 412, height: 915}},
  {name: 'the number under the dial', dx: 0, dy: -165, shape: {width: 360, height: 640}},
  {name: "the dial's left end", dx: -180, dy: 10, shape: {width: 915, height: 412}},
];
for (const c of cases) {
  tests.push({
    name: `a touch on ${c.name} punches (${c.shape.width}x${c.shape.height})`,
    shape: c.shape,
    fn: async (ctx) => {
      const page = ctx.pages()[0] || (await ctx.newPage());
      await page.goto(server.url);
      await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
      // The first run's panels: an empty name is given one, then the first fighter.
      await WaitFor(page, 'active', 'NamePanel', true);
      await TapElement(page, 'NameConfirm');
      await WaitFor(page, 'active', 'CharacterSelectionPanel', true);
      await TapElement(page, 'Character0');
      await WaitFor(page, 'active', 'main', true);
      await TapElement(page, 'main');
      await WaitFor(page, 'active', 'TapArea', true, 30);
      await PunchOnTheDial(page, c.dx, c.dy);
    },
  });
}

await RunTests(tests, server);
