// The page against a real league: dialbrawl-league on 127.0.0.1 (its store holding a player's
// ghost, the page's origin allowed), the page fielding that ghost in its versus search and
// match, the page's queue of uploads kept in its profile while offline, through a closed
// browser, then sent: an accepted one rates the player, a refused one is dropped with a log line;
// and a whole versus match played in the page, recorded, verified by the league and rated.
// Usage: node league_test.mjs [PAGE_DIR]   (default: build/web; the server: build/debug/dialbrawl-league
// or DIALBRAWL_LEAGUE_EXE; the pack's hash from build/debug/dialbrawl or DIALBRAWL_EXE)
import assert from 'node:assert/strict';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {execFileSync, spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {PageRoot, Serve, Query, WaitFor, Launch, TapElement, RunTests} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = PageRoot();
const build = path.join(here, '../../build/debug');
const leagueExe = path.resolve(process.env.DIALBRAWL_LEAGUE_EXE || path.join(build, 'dialbrawl-league'));
const gameExe = path.resolve(process.env.DIALBRAWL_EXE || path.join(build, 'dialbrawl'));
for (const exe of [leagueExe, gameExe]) {
  if (!existsSync(exe)) {
    console.error(`no ${exe}: run cmake --build --preset debug first`);
    process.exit(2);
  }
}

const work = mkdtempSync(path.join(tmpdir(), 'dialbrawl-league-page-'));
const server = await Serve(root);
const origin = new URL(server.url).origin;

// The league, as a process, with the page's origin allowed; its port read from its log.
const league = spawn(leagueExe, ['--db', path.join(work, 'league.db'), '--listen', '127.0.0.1:0', '--allow-origin', origin],
  {stdio: ['ignore', 'ignore', 'pipe']});
let leagueLog = '';
const leagueUrl = await new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('the league did not listen within a minute:\n' + leagueLog)), 60000);
  league.stderr.on('data', (d) => {
    leagueLog += d;
    const m = leagueLog.match(/"event":"listening".*?"port":(\d+)/);
    if (m) {
      clearTimeout(timer);
      resolve(`http://127.0.0.1:${m[1]}`);
    }
  });
  league.on('exit', (code) => reject(new Error(`the league exited (${code}):\n${leagueLog}`)));
});

async function Ask(method, route, {body, secret} = {}) {
  const headers = {};
  if (secret) headers.Authorization = 'Bearer ' + secret;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const r = await fetch(leagueUrl + route, {method, headers, body: body === undefined ? undefined : JSON.stringify(body)});
  return {status: r.status, body: await r.json()};
}

async function Register(name) {
  const r = await Ask('POST', '/players', {body: {name}});
  assert.equal(r.status, 201, JSON.stringify(r.body));
  return {id: r.body.player, secret: r.body.secret};
}

// A versus match from the "Multiplayer" scene's start, the meter tapped every 37 frames of 1/50 s,
// as the league's own tests record one; the build and pack are this game's.
const pack = execFileSync(gameExe, ['--check-pack', path.join(here, '../../data/default-pack.json')], {encoding: 'utf8'})
  .match(/pack ([0-9a-f]{16})/)[1];
const version = execFileSync(gameExe, ['--version'], {encoding: 'utf8'}).trim().split(' ')[1];
function VersusReplay(seed) {
  let r = `# dialbrawl replay 1 build ${version}\nseed ${seed}\nscene 1\ndev off\nprofile memory\npack ${pack}\n` +
    'f0 store set GameLevel int 5\nf1 step 0.02\n';
  for (let f = 200 + (seed % 17); f < 6000; f += 37) r += `f${f} tap TapArea\n`;
  return r + 'f6000 end\n';
}
// The upload the game sends: the replay and how it ended, as the server's own play of it says.
function Upload(player, opponent, replay) {
  const file = path.join(work, `replay-${Date.now()}-${Math.random()}.txt`);
  writeFileSync(file, replay);
  const {won, damageDealt, healthLeft, endHash} = JSON.parse(execFileSync(leagueExe, ['--verify-replay', file], {encoding: 'utf8'}));
  return {player, opponent, replay, result: {won, damageDealt, healthLeft, endHash}};
}

// Alice's verified match leaves her ghost in the league's store.
const alice = await Register('Alice');
const aliceReplay = VersusReplay(11);
{
  const r = await Ask('POST', '/matches', {body: Upload(alice.id, null, aliceReplay), secret: alice.secret});
  assert.equal(r.status, 201, JSON.stringify(r.body));
}

const tests = [];
function Test(name, fn) { tests.push({name, fn}); }

async function Open(ctx, query = '', into = null) {
  const page = into || ctx.pages()[0] || (await ctx.newPage());
  page.messages = [];
  page.trace = [];
  page.on('console', (m) => (m.type() === 'debug' ? page.trace : page.messages).push(m.text()));
  page.on('pageerror', (e) => page.messages.push('pageerror: ' + e.message));
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 30000});
  return page;
}
const WritesDone = (page) =>
  page.waitForFunction(() => Module.dialbrawlProfile && Module.dialbrawlProfile.pending === 0, null, {timeout: 10000});
// A script's store line; the value quoted as the script's strings are.
const StoreLine = (key, type, value) =>
  `0 store set ${key} ${type} ${type === 'string' ? '"' + value.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"' : value}\n`;
const Str = (value) => ({type: 'string', value});

// A returning player at stage 4 who opens the versus search at once.
const versusScript = StoreLine('IsNameEntered', 'int', 99) + StoreLine('IsFirstCharacterSelected', 'int', 99) +
  StoreLine('UserName', 'string', 'Mira') + StoreLine('GameLevel', 'int', 4) + '1 click MultiplayerButton\n';

Test('the page registers and fields a league ghost: its name on the search and in the match', async (ctx) => {
  const page = await Open(ctx, `?trace&seed=5&league=${encodeURIComponent(leagueUrl)}&script=${encodeURIComponent(versusScript)}`);
  await WaitFor(page, 'store', 'LeagueAddress', Str(leagueUrl));
  // Within the search's own wait (5 to 19 s), on the search screen.
  await WaitFor(page, 'store', 'OpponentName', Str('Alice'), 25);
  const shown = () => page.trace.map((l) => JSON.parse(l)).filter((e) => e.kind === 'text' && e.object === 'OpponentName' &&
    e.value === 'Alice' || e.kind === 'scene');
  assert.ok(shown().some((e) => e.kind === 'text'), 'the search shows another name');
  const ghost = JSON.parse((await Query(page, 'store', 'LeagueGhost')).value);
  assert.equal(ghost.player, alice.id);
  assert.equal(ghost.closeness.length, 10);
  // Registered under the game's name; the secret is the one the league keeps the hash of.
  const player = (await Query(page, 'store', 'LeaguePlayer')).value;
  const secret = (await Query(page, 'store', 'LeagueSecret')).value;
  const me = await Ask('GET', `/players/${player}`);
  assert.equal(me.status, 200);
  assert.equal(me.body.name, 'Mira');
  assert.match(secret, /^[0-9a-f]{64}$/);
  // The match after the search: the ghost's name on the fighter's plate.
  const versus = () => shown().findIndex((e) => e.kind === 'scene' && e.name === 'Multiplayer');
  for (const end = Date.now() + 40000; versus() < 0; await page.waitForTimeout(200))
    assert.ok(Date.now() < end, 'no versus match within 40 s');
  await WaitFor(page, 'active', 'TapArea', true);
  assert.ok(shown().slice(versus()).some((e) => e.kind === 'text'), 'the match shows another name');
  assert.ok(!page.messages.some((m) => /pageerror|CORS|blocked/.test(m)), page.messages.join('\n'));
});

Test('an upload queued offline outlives a closed browser and is sent online; a refused one is dropped', async (ctx, dir) => {
  const mira = await Register('Mira');
  assert.equal((await Ask('GET', `/opponent?player=${mira.id}`, {secret: mira.secret})).body.player, alice.id);
  // Oldest first: Alice's replay again (refused: uploaded already), then Mira's match against Alice's ghost.
  const refused = Upload(mira.id, null, aliceReplay), won = Upload(mira.id, alice.id, VersusReplay(12));
  const queued = StoreLine('LeaguePlayer', 'string', mira.id) + StoreLine('LeagueSecret', 'string', mira.secret) +
    StoreLine('LeagueUpload.0', 'string', JSON.stringify(refused)) + StoreLine('LeagueUpload.1', 'string', JSON.stringify(won)) +
    StoreLine('LeagueUploadFirst', 'int', 0) + StoreLine('LeagueUploadNext', 'int', 2);

  // The first visit keeps the page for offline play; offline, the queue is written and not sent.
  let page = await Open(ctx);
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, {timeout: 30000});
  await ctx.setOffline(true);
  page = await Open(ctx, `?league=${encodeURIComponent(leagueUrl)}&script=${encodeURIComponent(queued)}`, page);
  await WaitFor(page, 'store', 'LeagueUploadNext', {type: 'int', value: 2});
  await WritesDone(page);
  await page.waitForTimeout(1500);
  assert.deepEqual(await Query(page, 'store', 'LeagueUploadFirst'), {type: 'int', value: 0}, 'sent while offline');
  assert.equal((await Ask('GET', `/players/${mira.id}`)).body.games, 0);
  // The game stops before the browser does: a browser closing lifts its offline emulation first.
  await page.goto('about:blank');
  await ctx.close();

  // A new browser, online: the stored league is used and the queue sent, oldest first.
  const again = await Launch(dir);
  try {
    page = await Open(again);
    await WaitFor(page, 'store', 'LeagueUploadFirst', {type: 'int', value: 2}, 30);
    for (const key of ['LeagueUpload.0', 'LeagueUpload.1']) assert.deepEqual(await Query(page, 'store', key), Str(''));
    const me = (await Ask('GET', `/players/${mira.id}`)).body;
    assert.equal(me.games, 1, JSON.stringify(me));
    assert.notEqual(me.rating.rating, 1500);
    assert.ok(page.messages.some((m) => m.includes('an upload was refused (HTTP 409) and is dropped')), page.messages.join('\n'));
    // Nothing is sent again: the queue is empty and the league saw each upload once.
    await page.waitForTimeout(1000);
    const uploads = leagueLog.split('\n').filter((l) => l.includes('"path":"/matches"') && l.includes(`"addr":"127.0.0.1"`));
    assert.equal(uploads.filter((l) => l.includes('"status":409')).length, 1, uploads.join('\n'));
  } finally {
    await again.close();
  }
});

Test('a league address against the rule is said, not kept and not called', async (ctx) => {
  const asked = [];
  ctx.on('request', (r) => { if (/^https?:/.test(r.url()) && !r.url().startsWith(server.url)) asked.push(r.url()); });
  const page = await Open(ctx, `?league=${encodeURIComponent('http://example.com')}&script=${encodeURIComponent(versusScript)}`);
  // The versus search opens at 1 s and draws its simulated opponent.
  for (const end = Date.now() + 20000; !(await Query(page, 'store', 'OpponentName')); await page.waitForTimeout(100))
    assert.ok(Date.now() < end, 'the versus search did not open');
  await page.waitForTimeout(2000);
  assert.equal(asked.join(' '), '');
  assert.ok(page.messages.some((m) => m.includes('?league is not used') && m.includes('https://')), page.messages.join('\n'));
  assert.equal(await Query(page, 'store', 'LeagueAddress'), null);
});

// Last: its player's ghost, once rated, would be another one near the others' ratings.
Test('a whole versus match in the page against the ghost: recorded, verified by the league, its rating change and rank shown', async (ctx) => {
  const script = versusScript.replace('"Mira"', '"Noor"');
  const page = await Open(ctx, `?league=${encodeURIComponent(leagueUrl)}&script=${encodeURIComponent(script)}`);
  await WaitFor(page, 'store', 'OpponentName', Str('Alice'), 25);
  const player = (await Query(page, 'store', 'LeaguePlayer')).value;
  const ghost = JSON.parse((await Query(page, 'store', 'LeagueGhost')).value);
  assert.equal(ghost.player, alice.id);
  // Our turns tapped as a player taps them, until the end panel stands.
  const matchEnd = Date.now() + 360000;
  while (!(await Query(page, 'active', 'gameEnd'))) {
    assert.ok(Date.now() < matchEnd, 'the versus match did not end within 6 minutes');
    if (await Query(page, 'active', 'TapArea')) await TapElement(page, 'TapArea');
    await page.waitForTimeout(250);
  }
  // Its upload, sent with the player in it, is played again by the league and rated.
  for (const end = Date.now() + 30000; !(await Query(page, 'store', 'LeagueRatingChange')); await page.waitForTimeout(200))
    assert.ok(Date.now() < end, 'no rating change within 30 s:\n' + page.messages.join('\n') + '\n' +
      leagueLog.split('\n').filter((l) => l.includes('/matches')).join('\n'));
  const uploads = leagueLog.split('\n').filter((l) => l.includes('"path":"/matches"') && l.includes('"status":201'));
  assert.ok(uploads.length >= 2, uploads.join('\n'));  // Alice's, then the page's
  const me = (await Ask('GET', `/players/${player}`)).body;
  assert.equal(me.games, 1, JSON.stringify(me));
  const change = (await Query(page, 'store', 'LeagueRatingChange')).value;
  assert.ok(Math.abs(me.rating.rating - 1500 - change) < 0.01, `${JSON.stringify(me.rating)} moved by ${change}`);
  // Shown on this match's end panel, rounded and signed.
  const rounded = Math.round(change);
  assert.equal(await Query(page, 'text', 'LeagueRating'), `RATING ${rounded >= 0 ? '+' : ''}${rounded}`);
  // The rank is asked after the answered upload and kept for the settings panel.
  for (const end = Date.now() + 20000; ; await page.waitForTimeout(200)) {
    const rank = await Query(page, 'store', 'LeagueRank');
    if (rank && rank.value >= 1) {
      assert.equal(rank.value, me.rank);
      break;
    }
    assert.ok(Date.now() < end, `no rank within 20 s: ${JSON.stringify(rank)}`);
  }
  assert.deepEqual(await Query(page, 'store', 'LeagueUploadFirst'), await Query(page, 'store', 'LeagueUploadNext'));
  assert.ok(!page.messages.some((m) => /pageerror|refused|CORS|blocked/.test(m)), page.messages.join('\n'));
});

await RunTests(tests, server, {onEnd: () => {
  league.kill('SIGTERM');
  rmSync(work, {recursive: true, force: true});
}});
