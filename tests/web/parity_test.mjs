// The browser page against the headless runner: one script played in both (the page at the
// fixed step) leaves the same trace, event for event and frame for frame; and a game played
// in the page by touch, in real time, downloaded as a replay, replays headless to the trace
// the page left.
// Usage: node parity_test.mjs [PAGE_DIR]   (default: build/web; the game: build/debug/dialbrawl or DIALBRAWL_EXE)
import assert from 'node:assert/strict';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {Serve, Query, WaitFor, TapElement, SetHidden, RunTests} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, '../../build/web'));
const exe = path.resolve(process.env.DIALBRAWL_EXE || path.join(here, '../../build/debug/dialbrawl'));
for (const [what, file, how] of [['page', path.join(root, 'index.html'), 'scripts/build-web'],
  ['game', exe, 'cmake --build --preset debug']]) {
  if (!existsSync(file)) {
    console.error(`no ${what} at ${file}: run ${how} first`);
    process.exit(2);
  }
}

// The golden script, its seed and length, and the pinned hash of its trace.
const goldenDir = path.join(here, '../app');
const goldenHeader = readFileSync(path.join(goldenDir, 'golden_trace.h'), 'utf8');
const kSeed = Number(goldenHeader.match(/kSeed = (\d+);/)[1]);
const kSeconds = Number(goldenHeader.match(/kSeconds = ([\d.]+);/)[1]);
const kTraceHash = goldenHeader.match(/kTraceHash = "([0-9a-f]{16})"/)[1];
const script = readFileSync(path.join(goldenDir, 'first_turns.txt'), 'utf8');

// As golden::Hash: FNV-1a, 64 bits, over the trace's bytes.
function Hash(text) {
  let h = 14695981039346656037n;
  for (const b of Buffer.from(text, 'utf8')) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 1099511628211n);
  return h.toString(16).padStart(16, '0');
}

const work = mkdtempSync(path.join(tmpdir(), 'dialbrawl-parity-'));
const server = await Serve(root);
const tests = [];
function Test(name, fn) { tests.push({name, fn}); }

// The headless game's trace lines for these arguments.
function Headless(args) {
  const trace = path.join(work, `headless-${tests.indexOf(current)}.jsonl`);
  execFileSync(exe, ['--headless', ...args, '--trace', trace], {stdio: ['ignore', 'ignore', 'pipe']});
  return readFileSync(trace, 'utf8').split('\n').filter(Boolean);
}
let current = null;

// Opens the page with ?trace: its trace lines gather in page.trace as the console gets them.
async function Open(ctx, query) {
  const page = ctx.pages()[0] || (await ctx.newPage());
  page.trace = [];
  page.messages = [];
  page.on('console', (m) => (m.type() === 'debug' ? page.trace : page.messages).push(m.text()));
  page.on('pageerror', (e) => page.messages.push('pageerror: ' + e.message));
  await page.goto(server.url + '?trace&' + query);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  return page;
}

// Points out the first line where two traces part.
function SameTrace(got, want, gotName, wantName) {
  for (let i = 0; i < Math.min(got.length, want.length); ++i)
    assert.equal(got[i], want[i], `the traces part at line ${i + 1} (${gotName}'s first, ${wantName}'s second)`);
  assert.equal(got.length, want.length, `one trace is a prefix of the other (${gotName} ${got.length} lines, ${wantName} ${want.length})`);
}

Test('the golden script leaves the headless trace in the page, event for event and frame for frame', async (ctx) => {
  const headless = Headless(['--profile', ':memory:', '--seed', String(kSeed), '--seconds', String(kSeconds),
    '--script', path.join(goldenDir, 'first_turns.txt')]);
  const page = await Open(ctx, `seed=${kSeed}&seconds=${kSeconds}&script=${encodeURIComponent(script)}`);
  // The script quits at 20 s of its clock; at the fixed step the page takes about as long.
  await page.waitForFunction(() => Module.dialbrawlEnded === true, null, {timeout: 180000, polling: 250});
  // The console may still be handing over the last lines.
  await page.waitForTimeout(500);
  assert.ok(headless.length > 100, `only ${headless.length} headless lines`);
  SameTrace(page.trace, headless, 'the page', 'headless');
  assert.equal(Hash(page.trace.map((l) => l + '\n').join('')), kTraceHash, 'both differ from the pinned trace: see the golden trace test');
});

// A game as a player plays it: the name, the first character, the match by taps, the claim.
// The pack of tests/data with a ninth character, given to the page as the command line's --pack:
// the page names it first in its trace and plays the Knight as headless does.
Test('a page given a pack plays by it as --pack does, a ninth character and all', async (ctx) => {
  const packFile = path.join(here, '../data/nine-fighters.json');
  const packScript = '0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n' +
    '0 store set UserName string "Mira"\n0 store set SelectedPlayer int 8\n0 store set KnightPlayer int 1\n' +
    '0.5 click main\n2.0 click TapArea\n3.3 click TapArea\n4.6 click TapArea\n';
  const scriptFile = path.join(work, 'knight.txt');
  writeFileSync(scriptFile, packScript);
  const headless = Headless(['--profile', ':memory:', '--seed', '3', '--seconds', '6', '--pack', packFile,
    '--script', scriptFile]);
  await ctx.addInitScript((text) => { globalThis.dialbrawlTestPack = text; }, readFileSync(packFile, 'utf8'));
  const page = await Open(ctx, `seed=3&seconds=6&script=${encodeURIComponent(packScript)}`);
  await page.waitForFunction(() => Module.dialbrawlEnded === true, null, {timeout: 180000, polling: 250});
  await page.waitForTimeout(500);
  assert.match(page.trace[0] || '', /"kind":"pack","hash":"[0-9a-f]{16}"/, 'the trace begins by naming the pack');
  assert.ok(page.trace.some((l) => l.includes('"kind":"active","object":"Knight","value":true')), 'the Knight is not worn');
  SameTrace(page.trace, headless, 'the page', 'headless');
});

Test('a game played by touch replays headless to the trace the page left', async (ctx) => {
  const page = await Open(ctx, 'seed=4242');
  await WaitFor(page, 'active', 'NamePanel', true);
  await TapElement(page, 'InputF');
  await page.keyboard.type('Mira', {delay: 40});
  await TapElement(page, 'NameConfirm');
  await WaitFor(page, 'active', 'CharacterSelectionPanel', true);
  await TapElement(page, 'Character0');
  await WaitFor(page, 'active', 'CharacterSelectionPanel', false);
  await WaitFor(page, 'active', 'main', true);
  await TapElement(page, 'main');
  await WaitFor(page, 'active', 'TapArea', true, 30);
  // A hidden tab pauses the match between two frames: the replay must meet that pause too.
  await SetHidden(page, true);
  assert.equal(await Query(page, 'active', 'settings'), true);
  await SetHidden(page, false);
  await TapElement(page, 'ResumeButton');
  await WaitFor(page, 'active', 'settings', false);
  const matchEnd = Date.now() + 360000;
  while (!(await Query(page, 'active', 'gameEnd'))) {
    assert.ok(Date.now() < matchEnd, 'the match did not end within 6 minutes');
    if (await Query(page, 'active', 'TapArea')) await TapElement(page, 'TapArea');
    await page.waitForTimeout(250);
  }
  await WaitFor(page, 'active', 'eButton', true);
  await TapElement(page, 'eButton');
  await WaitFor(page, 'active', 'main', true);

  // The link shows with the settings panel only; F9 downloads the replay at any time.
  assert.equal(await page.locator('#replay').isVisible(), false, 'the replay link shows outside the settings panel');
  const download = page.waitForEvent('download', {timeout: 10000});
  await page.keyboard.press('F9');
  const file = path.join(work, 'touch-replay.txt');
  const got = await download;
  assert.match(got.suggestedFilename(), /^replay-\d{8}-\d{6}\.txt$/);
  await got.saveAs(file);
  const replay = readFileSync(file, 'utf8');
  assert.match(replay, /^# dialbrawl replay \d+ build /);
  for (const line of ['seed 4242', 'profile file', 'tap NameConfirm', 'type InputF "Mira"', 'tap Character0', 'tap main',
    'settings', 'tap ResumeButton', 'tap eButton'])
    assert.ok(replay.includes(line), `the replay has no "${line}" line`);
  // The hidden tab's pause came in a frame that let no time pass.
  assert.match(replay, /^f\d+ step 0(\.0+)?\n/m);
  const last = Number(replay.match(/^f(\d+) end$/m)[1]);
  // Every line of the frames the replay holds has reached the console once one of a later frame has.
  const frameOf = (l) => JSON.parse(l).frame;
  const settled = Date.now() + 10000;
  while (!page.trace.length || frameOf(page.trace[page.trace.length - 1]) <= last) {
    assert.ok(Date.now() < settled, `the page's trace stops at frame ${frameOf(page.trace[page.trace.length - 1])}`);
    await page.waitForTimeout(100);
  }
  const played = page.trace.filter((l) => frameOf(l) <= last);
  // The page started from an empty profile: so does the replay, from a profile file not made yet.
  SameTrace(Headless(['--replay', file, '--profile', path.join(work, 'fresh-profile.db')]), played, 'the replay', 'the page');

  // Escape pauses on the settings panel; on this touch-only screen the page shows no F9 link
  // there (a mouse's page does), and F9 downloads the same game, paused.
  await page.keyboard.press('Escape');
  await WaitFor(page, 'active', 'settings', true);
  await page.waitForTimeout(300);
  assert.equal(await page.locator('#replay').isVisible(), false, 'the F9 link shows on a touch-only screen');
  const linked = page.waitForEvent('download', {timeout: 10000});
  await page.keyboard.press('F9');
  const paused = readFileSync(await (await linked).path(), 'utf8');
  assert.ok(paused.startsWith(replay.slice(0, replay.indexOf(`f${last} end`))), 'the second download is not the same game');
  assert.match(paused, /^f\d+ settings$/m);
  await TapElement(page, 'ResumeButton');
  await WaitFor(page, 'active', 'settings', false);
  await page.locator('#replay').waitFor({state: 'hidden', timeout: 5000});
});

await RunTests(tests, server, {onStart: (t) => { current = t; }, onEnd: () => rmSync(work, {recursive: true, force: true})});
