// The page's faces of other scripts than DejaVu's come when the game wants them, not before:
// a first visit downloads only the faces of the player's language, a letter of another script
// fetches its face the first time it is drawn, and the offline copy keeps a face once fetched.
// Usage: node faces_test.mjs [PAGE_DIR]   (default: build/web)
import assert from 'node:assert/strict';
import {PageRoot, Serve, Query, WaitFor, TapElement, RunTests} from './harness.mjs';

const server = await Serve(PageRoot());
const tests = [];
function Test(name, fn, shape) { tests.push({name, fn, shape}); }

const faces = {
  arabic: ['/fonts/NotoSansArabic-Regular.ttf', '/fonts/NotoSansArabic-Bold.ttf'],
  devanagari: ['/fonts/NotoSansDevanagari-Regular.ttf', '/fonts/NotoSansDevanagari-Bold.ttf'],
  cjk: ['/fonts/NotoSansCJK-Regular.ttc'],
  symbols: ['/fonts/Symbola_hint.ttf'],
};
const fetched = () => new Set(server.sent().filter((s) => s.status === 200 && s.path.startsWith('/fonts/')).map((s) => s.path));

// The page opened for the first time, its offline copy stored and the first panel drawn.
async function FirstVisit(ctx) {
  server.resetSent();
  const page = ctx.pages()[0] || (await ctx.newPage());
  await page.goto(server.url);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, {timeout: 30000});
  await WaitFor(page, 'active', 'NamePanel', true);
  return page;
}

// Every script's face the first visit fetched, checked against the ones wanted.
function OnlyFetched(want) {
  const got = fetched();
  for (const [script, files] of Object.entries(faces))
    for (const f of files) assert.equal(got.has(f), want.includes(script), `${f} ${got.has(f) ? 'was' : 'was not'} fetched`);
}

Test('a first visit in English fetches no other script\'s face', async (ctx) => {
  const page = await FirstVisit(ctx);
  assert.equal(await Query(page, 'glyphs', 'NameTitle'), true);
  // Frames drawn after the panel: a face asked for by any of them has had time to be fetched.
  await page.waitForTimeout(1500);
  OnlyFetched([]);
});

Test('a first visit in Japanese fetches the CJK face alone, and the start panel draws with it', async (ctx) => {
  const page = await FirstVisit(ctx);
  // Until the face comes the text draws with what is there; once it comes every letter has a glyph.
  await WaitFor(page, 'glyphs', 'NameTitle', true);
  assert.match(await Query(page, 'text', 'NameTitle'), /[\u3040-\u30ff\u4e00-\u9fff]/);
  await TapElement(page, 'NameConfirm');
  await WaitFor(page, 'active', 'NamePanel', false);
  await WaitFor(page, 'glyphs', 'TapToStartCaption', true);
  OnlyFetched(['cjk']);
  // The offline copy kept it, so the language reads offline too.
  const kept = await page.evaluate(async () => !!(await caches.match('fonts/NotoSansCJK-Regular.ttc')));
  assert.equal(kept, true, 'the service worker did not keep the face');
}, {locale: 'ja-JP'});

Test('an Arabic name typed in an English game fetches the Arabic faces, and draws with them', async (ctx) => {
  const page = await FirstVisit(ctx);
  await TapElement(page, 'InputF');
  // Typed as a phone's keyboard does, one letter at a time (the browser's own typing of letters
  // no key makes skips the key events the game reads).
  for (const letter of 'سلمى')
    await page.evaluate((c) => document.dispatchEvent(new KeyboardEvent('keypress',
      {key: c, charCode: c.codePointAt(0), bubbles: true, cancelable: true})), letter);
  await WaitFor(page, 'store', 'UserName', {type: 'string', value: 'سلمى'});
  await WaitFor(page, 'glyphs', 'InputF', true);
  OnlyFetched(['arabic']);
});

await RunTests(tests, server);
