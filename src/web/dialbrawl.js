// The page's half of the browser build: the profile in IndexedDB, loaded before the game starts,
// the phone's vibrator and screen wake lock as the game asks for them, and the replay download.
//
// The game reads its profile synchronously, so every record is read into memory
// before main() runs; each write then goes to IndexedDB in its own transaction,
// committed at once with strict durability. A write counts as kept once its
// transaction completes; `pending` says how many have not yet.
var DialBrawlProfile = {
  dbName: 'dialbrawl',
  storeName: 'profile',
  db: null,
  records: [],       // [{k, t, v}] as read at start; t is 'i', 'f' or 's'
  movedAside: '',    // the database an unreadable profile was copied to
  unavailable: '',   // why the browser keeps no profile, if it does not
  pending: 0,
  failures: [],      // write errors the game has not yet logged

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
      tx.onerror = function () { reject(tx.error); };
      tx.onabort = function () { reject(tx.error || new Error('aborted')); };
    });
  },

  openDatabase: function (name) {
    var self = this;
    return new Promise(function (resolve, reject) {
      var req = indexedDB.open(name, 1);
      req.onupgradeneeded = function () {
        if (!req.result.objectStoreNames.contains(self.storeName)) req.result.createObjectStore(self.storeName);
      };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error); };
      req.onblocked = function () { reject(new Error('the profile is held open by an older page')); };
    });
  },

  // Copies every raw record to a database of its own, then empties the profile:
  // nothing the player had is deleted, and the game starts fresh.
  keepAside: function (db, keys, values) {
    var self = this;
    var name = self.dbName + '-unreadable-' + new Date().toISOString().replace(/[:.]/g, '-');
    return self.openDatabase(name).then(function (aside) {
      var tx = aside.transaction(self.storeName, 'readwrite', {durability: 'strict'});
      var store = tx.objectStore(self.storeName);
      for (var i = 0; i < keys.length; ++i) store.put(values[i], keys[i]);
      return self.done(tx).then(function () {
        aside.close();
        var clear = db.transaction(self.storeName, 'readwrite', {durability: 'strict'});
        clear.objectStore(self.storeName).clear();
        return self.done(clear);
      });
    }).then(function () { self.movedAside = name; });
  },

  load: function () {
    var self = this;
    if (typeof indexedDB === 'undefined') {
      self.unavailable = 'this browser has no IndexedDB';
      return Promise.resolve();
    }
    return self.openDatabase(self.dbName).then(function (db) {
      self.db = db;
      var tx = db.transaction(self.storeName, 'readonly');
      var store = tx.objectStore(self.storeName);
      return Promise.all([self.request(store.getAllKeys()), self.request(store.getAll())]).then(function (kv) {
        var keys = kv[0], values = kv[1];
        var readable = keys.length === values.length;
        for (var i = 0; readable && i < keys.length; ++i) readable = self.validRecord(keys[i], values[i]);
        if (!readable) return self.keepAside(db, keys, values);
        for (var j = 0; j < keys.length; ++j) self.records.push({k: keys[j], t: values[j].t, v: values[j].v});
      });
    }).catch(function (e) {
      self.db = null;
      self.records = [];
      self.unavailable = String(e && e.message || e);
    });
  },

  put: function (key, type, value) {
    var self = this;
    if (!self.db) return false;
    var tx;
    try {
      tx = self.db.transaction(self.storeName, 'readwrite', {durability: 'strict'});
      tx.objectStore(self.storeName).put({t: type, v: value}, key);
    } catch (e) {
      self.failures.push(key + ': ' + (e && e.message || e));
      return false;
    }
    ++self.pending;
    self.done(tx).then(function () { --self.pending; }, function (e) {
      --self.pending;
      self.failures.push(key + ': ' + (e && e.message || e));
    });
    if (tx.commit) tx.commit();
    return true;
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
