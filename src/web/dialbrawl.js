// The page's half of the browser build: the profile in IndexedDB, loaded before the game starts,
// the phone's vibrator and screen wake lock as the game asks for them, and the replay download.
//
// The game reads its profile synchronously, so every record is read into memory before main()
// runs. The writes the game makes together (a purchase: the cash and what it bought) go to
// IndexedDB in one transaction, a lone write in one of its own, committed at once with strict
// durability: all of a group is kept, or none. A write counts as kept once its transaction
// completes; `pending` says how many have not yet. When one fails, those sent after it are not
// made (they were made from what it wrote), and the game goes back to what the profile holds.
//
// One tab plays a profile at a time. It holds the profile's lock (Web Locks) for its life; a
// second tab says the game is open elsewhere until the first closes or the player takes the
// game over. The tab that plays also marks the profile as its own in the transaction that reads
// it, and each of its writes first checks the mark: a tab taken over writes nothing more, so no
// write is ever made from a profile read before another tab's writes. (Where the browser has no
// Web Locks, the mark alone keeps that: the newest tab plays, and an older one stops.)
var DialBrawlProfile = {
  dbName: 'dialbrawl',
  storeName: 'profile',
  lockName: 'dialbrawl-profile',
  writerKey: '#writer',  // the playing tab's mark; not a record of the game's
  writer: '',
  db: null,
  records: [],       // [{k, t, v}] as read at start; t is 'i', 'f' or 's'
  movedAside: '',    // the database an unreadable profile was copied to
  unavailable: '',   // why the browser keeps no profile, if it does not
  pending: 0,
  failures: [],      // write errors the game has not yet logged
  staged: [],        // [key, {t, v}]: the writes the game is grouping
  kept: new Map(),   // key -> {t, v}: what the profile holds, as far as this tab knows
  broken: false,     // a write failed: none is made until the game has gone back to `kept`
  lost: false,       // another tab plays the profile now

  // "QuotaExceededError: ..." as a line of the game's log: the kind of failure, then the browser's words.
  describe: function (e) {
    if (!e || typeof e !== 'object') return String(e);
    var words = String(e.message || '').replace(/\.$/, '');
    return e.name && e.name !== 'Error' ? e.name + (words ? ': ' + words : '') : words || String(e);
  },

  validRecord: function (key, value) {
    if (typeof key !== 'string' || !value || typeof value !== 'object') return false;
    if (value.t === 'i') return Number.isInteger(value.v) && value.v >= -2147483648 && value.v <= 2147483647;
    if (value.t === 'f') return typeof value.v === 'number';
    if (value.t === 's') return typeof value.v === 'string';
    return false;
  },

  request: function (req) {
    return new Promise(function (resolve, reject) {
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error); };
    });
  },

  done: function (tx) {
    return new Promise(function (resolve, reject) {
      tx.oncomplete = function () { resolve(); };
      // A refused request's error reaches the transaction before the transaction has one of its own.
      tx.onerror = function (e) { reject(tx.error || e.target && e.target.error); };
      tx.onabort = function () { reject(tx.error || new Error('aborted')); };
    });
  },

  openDatabase: function (idb, name) {
    var self = this;
    return new Promise(function (resolve, reject) {
      var req = idb.open(name, 1);
      req.onupgradeneeded = function () {
        if (!req.result.objectStoreNames.contains(self.storeName)) req.result.createObjectStore(self.storeName);
      };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error); };
      req.onblocked = function () { reject(new Error('the profile is held open by an older page')); };
    });
  },

  // Copies every raw record to a database of its own, then empties the profile (keeping this
  // tab's mark): nothing the player had is deleted, and the game starts fresh.
  keepAside: function (idb, db, keys, values) {
    var self = this;
    var name = self.dbName + '-unreadable-' + new Date().toISOString().replace(/[:.]/g, '-');
    return self.openDatabase(idb, name).then(function (aside) {
      var tx = aside.transaction(self.storeName, 'readwrite', {durability: 'strict'});
      var store = tx.objectStore(self.storeName);
      for (var i = 0; i < keys.length; ++i) store.put(values[i], keys[i]);
      return self.done(tx).then(function () {
        aside.close();
        var clear = db.transaction(self.storeName, 'readwrite', {durability: 'strict'});
        var profile = clear.objectStore(self.storeName);
        profile.clear();
        profile.put({t: 's', v: self.writer}, self.writerKey);
        return self.done(clear);
      });
    }).then(function () { self.movedAside = name; });
  },

  // Resolves once this tab may play the profile: at once where no other tab holds it, else
  // when the other closes or the player takes the game over here.
  holdLock: function () {
    var self = this;
    if (!navigator.locks || !navigator.locks.request) return Promise.resolve();
    return new Promise(function (resolve) {
      var held = false;
      var waiting = null;
      var ask = function (options, orElse) {
        var mine = false;
        navigator.locks.request(self.lockName, options, function (lock) {
          if (!lock) return orElse();
          if (held) return null;
          mine = held = true;
          if (waiting) waiting.abort();
          DialBrawlElsewhere.hide();
          resolve();
          // Held for the page's life; the browser lets go when the tab closes.
          return new Promise(function () {});
        }).catch(function (e) {
          // Taken over: the request that held the lock is refused.
          if (mine) return self.takenOver();
          // A browser that will not lock for this page (site data blocked): the mark alone keeps
          // one tab writing.
          if (!held && !(e && e.name === 'AbortError')) {
            held = true;
            DialBrawlElsewhere.hide();
            resolve();
          }
        });
      };
      ask({ifAvailable: true}, function () {
        waiting = new AbortController();
        ask({signal: waiting.signal});
        DialBrawlElsewhere.show(false, function () { ask({steal: true}); });
        return null;
      });
    });
  },

  load: function () {
    var self = this;
    var idb;
    // Where the player blocks site data the browser may refuse even to say whether it has IndexedDB.
    try {
      idb = window.indexedDB;
    } catch (e) {
      self.unavailable = 'site data is blocked: ' + self.describe(e);
      return Promise.resolve();
    }
    if (!idb) {
      self.unavailable = 'this browser has no IndexedDB';
      return Promise.resolve();
    }
    self.writer = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    return self.holdLock().then(function () {
      return self.openDatabase(idb, self.dbName);
    }).then(function (db) {
      self.db = db;
      // Read and marked in one transaction: no other tab's write falls between the two.
      var tx = db.transaction(self.storeName, 'readwrite', {durability: 'strict'});
      var store = tx.objectStore(self.storeName);
      var read = Promise.all([self.request(store.getAllKeys()), self.request(store.getAll())]);
      store.put({t: 's', v: self.writer}, self.writerKey);
      return Promise.all([read, self.done(tx)]).then(function (r) {
        var keys = [], values = [];
        for (var i = 0; i < r[0][0].length; ++i) {
          if (r[0][0][i] === self.writerKey) continue;
          keys.push(r[0][0][i]);
          values.push(r[0][1][i]);
        }
        var readable = r[0][0].length === r[0][1].length;
        for (var j = 0; readable && j < keys.length; ++j) readable = self.validRecord(keys[j], values[j]);
        if (!readable) return self.keepAside(idb, db, r[0][0], r[0][1]);
        for (var k = 0; k < keys.length; ++k) {
          self.records.push({k: keys[k], t: values[k].t, v: values[k].v});
          self.kept.set(keys[k], values[k]);
        }
      });
    }).catch(function (e) {
      self.db = null;
      self.records = [];
      self.kept = new Map();
      self.unavailable = self.describe(e);
    });
  },

  stage: function (key, type, value) { this.staged.push([key, {t: type, v: value}]); },
  discard: function () { this.staged = []; },

  // Sends the staged writes as one transaction; '' once sent, else why not.
  commit: function () {
    var self = this;
    var writes = self.staged;
    self.staged = [];
    if (!writes.length) return '';
    if (self.lost) return 'the game is playing in another tab';
    if (!self.db) return 'the profile is not open';
    if (self.broken) return 'an earlier write failed';
    var tx;
    try {
      tx = self.db.transaction(self.storeName, 'readwrite', {durability: 'strict'});
      var store = tx.objectStore(self.storeName);
      var mark = store.get(self.writerKey);
      mark.onsuccess = function () {
        if (!mark.result || mark.result.v !== self.writer) {
          self.takenOver();
          tx.abort();
          return;
        }
        // Made from a write that failed: the game is about to go back to what was kept.
        if (self.broken) {
          tx.abort();
          return;
        }
        for (var i = 0; i < writes.length; ++i) store.put(writes[i][1], writes[i][0]);
        if (tx.commit) tx.commit();
      };
    } catch (e) {
      return self.describe(e);
    }
    ++self.pending;
    self.done(tx).then(function () {
      --self.pending;
      for (var i = 0; i < writes.length; ++i) self.kept.set(writes[i][0], writes[i][1]);
    }, function (e) {
      --self.pending;
      if (self.lost || self.broken) return;
      self.broken = true;
      var names = writes.map(function (w) { return '"' + w[0] + '"'; });
      var what = names.length > 1 ? names.slice(0, -1).join(', ') + ' and ' + names[names.length - 1] + ' together' : names[0];
      self.failures.push(what + ': ' + self.describe(e));
    });
    return '';
  },

  // After a failed write, once nothing is in flight: what the profile holds, for the game to
  // go on from (null until then, and when nothing failed).
  takeBack: function () {
    if (!this.broken || this.pending > 0 || this.lost) return null;
    this.broken = false;
    var records = [];
    this.kept.forEach(function (value, key) { records.push({k: key, t: value.t, v: value.v}); });
    return records;
  },

  // Another tab plays the profile now: this one stops, and offers to take the game back,
  // which starts it afresh from what the profile then holds.
  takenOver: function () {
    var self = this;
    if (self.lost) return;
    self.lost = true;
    console.warn('dialbrawl: the game is playing in another tab; this one stopped');
    if (Module.pauseMainLoop) Module.pauseMainLoop();
    if (Module.SDL2 && Module.SDL2.audioContext) Module.SDL2.audioContext.suspend().catch(function () {});
    DialBrawlDevice.keepAwake(false);
    DialBrawlElsewhere.show(true, function () {
      if (!navigator.locks || !navigator.locks.request) return location.reload();
      navigator.locks.request(self.lockName, {steal: true}, function () {
        location.reload();
        return new Promise(function () {});
      }).catch(function () {});
    });
  },
};

// The notice of a game open in another tab, over the page, with its "Play here" button.
var DialBrawlElsewhere = {
  show: function (stopped, playHere) {
    var box = document.getElementById('elsewhere');
    if (!box) return;
    document.getElementById('elsewhere-text').textContent = stopped
      ? 'Dial Brawl is now playing in another tab.' : 'Dial Brawl is open in another tab.';
    var button = document.getElementById('play-here');
    button.disabled = false;
    button.onclick = function () {
      button.disabled = true;
      playHere();
    };
    box.hidden = false;
    button.focus();
  },

  hide: function () {
    var box = document.getElementById('elsewhere');
    if (box) box.hidden = true;
  },
};

// The game says when a match is on; the screen is held awake only while the page is also
// visible. The browser lets go of the lock itself in a hidden tab, so it is asked for again
// on return if the match is still on (a paused match is not: the game says so).
var DialBrawlDevice = {
  wanted: false,
  lock: null,
  asking: false,

  keepAwake: function (on) {
    this.wanted = on;
    this.update();
  },

  update: function () {
    var self = this;
    if (!navigator.wakeLock) return;
    var keep = self.wanted && document.visibilityState === 'visible';
    if (keep && !self.lock && !self.asking) {
      self.asking = true;
      navigator.wakeLock.request('screen').then(function (lock) {
        self.asking = false;
        lock.addEventListener('release', function () { if (self.lock === lock) self.lock = null; });
        self.lock = lock;
        // The match may have ended, or the tab been hidden, while the browser was asked.
        self.update();
      }, function (e) {
        // Refused (a battery saver, a page not in front): the screen sleeps as it would anyway.
        self.asking = false;
        console.warn('the screen may sleep: ' + (e && e.message || e));
      });
    } else if (!keep && self.lock) {
      var lock = self.lock;
      self.lock = null;
      lock.release().catch(function () {});
    }
  },

  vibrate: function (ms) {
    if (typeof navigator.vibrate === 'function') navigator.vibrate(ms);
  },
};
document.addEventListener('visibilitychange', function () { DialBrawlDevice.update(); });
Module['dialbrawlDevice'] = DialBrawlDevice;

// The replay of the game played so far, as a file a player can attach to a bug report: F9, or
// the link the page shows while the game's settings panel is open.
var DialBrawlReplay = {
  download: function () {
    if (!Module.calledRun || !Module.ccall) return false;
    var text = Module.ccall('dialbrawl_replay', 'string', [], []);
    if (!text) return false;
    // replay-YYYYMMDD-HHMMSS.txt (UTC), the name a crash gives it on the desktop.
    var stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    a.download = 'replay-' + stamp + '.txt';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // Given back once the browser has surely taken the file.
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
    return true;
  },

  showLink: function (shown) {
    var link = document.getElementById('replay');
    if (link) link.hidden = !shown;
  },
};
document.addEventListener('keydown', function (e) {
  if (e.key !== 'F9' || e.repeat) return;
  e.preventDefault();
  DialBrawlReplay.download();
}, true);
Module['dialbrawlReplay'] = DialBrawlReplay;

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // ?profile-start: the game says when each step of its start-up ended (DIALBRAWL_PROFILE_START).
  if (new URLSearchParams(location.search).has('profile-start') && typeof ENV !== 'undefined') ENV['DIALBRAWL_PROFILE_START'] = '0';
  addRunDependency('dialbrawl-profile');
  DialBrawlProfile.load().then(function () { removeRunDependency('dialbrawl-profile'); });
  // The game's GL context waits for the page's WebGL 2 check, which warms the graphics up (index.html).
  if (window.dialbrawlGraphics) {
    addRunDependency('dialbrawl-graphics');
    window.dialbrawlGraphics.then(function () { removeRunDependency('dialbrawl-graphics'); });
  }
});
Module['dialbrawlProfile'] = DialBrawlProfile;
