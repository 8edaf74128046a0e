// The browser's side of the engine's web storage (WebStorage.hpp): files kept in an
// IndexedDB object store "files", one record a file, its path the key and its bytes
// the value. The page opens the store before the program starts:
//   Module.webStore.open(database, folder, done, earlierDatabase)
// lays the files kept under `folder` out in the in-memory file system and calls
// done(error). `earlierDatabase` names the store of builds that kept the folder through
// the file system's own IndexedDB mount: its files are taken over once, when the new
// store is first made.
Module['webStore'] = (function () {
  var db = null;
  var root = '';
  var pending = 0;
  var settled = [];
  // The files whose last change the store refused: each later change takes them along
  // again, with their text of then, until the store keeps them.
  var refusedFiles = {};
  // The folder being laid out.
  var folder = '';
  // No record larger than this is laid out: a file that size is no save of the game's.
  var MAX_FILE_BYTES = 64 << 20;

  function under(path) {
    return db !== null && path.indexOf(root + '/') === 0;
  }

  function finish() {
    if (--pending > 0) return;
    var waiting = settled;
    settled = [];
    waiting.forEach(function (resolve) { resolve(); });
  }

  // One change, whole or not at all, in a transaction of its own. Transactions on the
  // same store run in the order they are made, so the last text of a file wins.
  function change(path, work) {
    var tx;
    var again = Object.keys(refusedFiles).filter(function (p) { return p !== path; });
    try {
      tx = db.transaction('files', 'readwrite', { durability: 'strict' });
      var files = tx.objectStore('files');
      again.forEach(function (p) {
        if (FS.analyzePath(p).exists) files.put(FS.readFile(p), p);
        else files.delete(p);
      });
      work(files);
    } catch (e) {
      refusedFiles[path] = true;
      refused(path, e);
      return;
    }
    ++pending;
    tx.oncomplete = function () {
      delete refusedFiles[path];
      again.forEach(function (p) { delete refusedFiles[p]; });
      if (Object.keys(refusedFiles).length === 0) store.failure = '';
      finish();
    };
    tx.onabort = function () {
      refusedFiles[path] = true;
      refused(path, tx.error);
      finish();
    };
    if (tx.commit) tx.commit();
  }

  function refused(path, error) {
    var why = ((error && (error.message || error.name)) || String(error || 'refused')).replace(/\.$/, '');
    if (store.failure !== why) console.error('cannot keep ' + path + ' in the browser\'s storage: ' + why);
    store.failure = why;
  }

  // The store's copies "<path>.damaged-N" made the same as the file system's, where the
  // engine keeps only the newest few.
  function keepCopies(path) {
    var dir = path.slice(0, path.lastIndexOf('/'));
    var prefix = path.slice(path.lastIndexOf('/') + 1) + '.damaged-';
    var copies = [];
    try {
      FS.readdir(dir).forEach(function (name) {
        var at = dir + '/' + name;
        if (name.indexOf(prefix) === 0 && FS.isFile(FS.stat(at).mode)) copies.push([at, FS.readFile(at)]);
      });
    } catch (e) {
      return;
    }
    change(path, function (files) {
      files.delete(IDBKeyRange.bound(path + '.damaged-', path + '.damaged-\uffff'));
      copies.forEach(function (copy) { files.put(copy[1], copy[0]); });
    });
  }

  function lay(path, bytes) {
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
  }

  // The files of the earlier store, added to the new one; then done().
  function takeOver(name, opened, done) {
    var request;
    try {
      request = indexedDB.open(name);
    } catch (e) {
      done();
      return;
    }
    // It did not exist: leave it so.
    request.onupgradeneeded = function () { request.transaction.abort(); };
    request.onerror = function (event) {
      event.preventDefault();
      done();
    };
    request.onsuccess = function () {
      var earlier = request.result;
      if (!earlier.objectStoreNames.contains('FILE_DATA')) {
        earlier.close();
        done();
        return;
      }
      var read = earlier.transaction('FILE_DATA').objectStore('FILE_DATA');
      var keys = read.getAllKeys();
      var values = read.getAll();
      read.transaction.oncomplete = function () {
        earlier.close();
        var tx = opened.transaction('files', 'readwrite');
        var files = tx.objectStore('files');
        keys.result.forEach(function (path, i) {
          var entry = values.result[i];
          var bytes = entry && entry.contents;
          if (bytes && (bytes instanceof ArrayBuffer || ArrayBuffer.isView(bytes)) &&
              bytes.byteLength <= MAX_FILE_BYTES)
            files.put(bytesOf(bytes).slice(), path);
        });
        tx.oncomplete = function () { done(); };
        tx.onabort = function () { done(tx.error); };
      };
      read.transaction.onabort = function () {
        earlier.close();
        done();
      };
    };
  }

  // A file's name below the folder in plain steps: no empty step, no '.' or '..', no '/'
  // at the end.
  function plainName(path) {
    return !path.slice(folder.length + 1).split('/').some(function (s) {
      return s === '' || s === '.' || s === '..';
    });
  }

  // Why a record cannot be a file of the folder, or '' when it can: its key must be a
  // plain name and no folder of another record, and its value bytes of a sane size.
  function oddRecord(path, value, folders) {
    if (!plainName(path)) return 'its name is no plain file name';
    if (folders[path]) return 'its name is a folder of other files';
    var bytes = value instanceof ArrayBuffer ? value.byteLength
              : ArrayBuffer.isView(value) ? value.byteLength : -1;
    if (bytes < 0) return 'it holds no bytes';
    if (bytes > MAX_FILE_BYTES) return 'it holds ' + bytes + ' bytes, more than any file of the game';
    return '';
  }

  function bytesOf(value) {
    return value instanceof ArrayBuffer ? new Uint8Array(value)
         : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }

  // A key of its own for a record moved aside: outside the folder, so that it is never
  // laid out as a file, and never one that is taken.
  function asideKey(path, taken) {
    var key = 'aside:' + path;
    for (var n = 2; taken[key]; ++n) key = 'aside:' + path + ' #' + n;
    taken[key] = true;
    return key;
  }

  function load(opened, under, done) {
    folder = under;
    var tx = opened.transaction('files');
    var files = tx.objectStore('files');
    // One snapshot: both lists come in the order of the keys.
    var keys = files.getAllKeys();
    var values = files.getAll();
    tx.oncomplete = function () {
      var mine = [];
      var taken = {};
      var folders = {};
      keys.result.forEach(function (path, i) {
        if (typeof path !== 'string') return;
        taken[path] = true;
        if (path.indexOf(folder + '/') !== 0) return;
        mine.push(i);
        if (!plainName(path)) return;
        for (var cut = path.lastIndexOf('/'); cut > folder.length; cut = path.lastIndexOf('/', cut - 1))
          folders[path.slice(0, cut)] = true;
      });
      // Records that cannot be files are moved aside, each kept whole under a key of its
      // own, and the game starts with the others.
      var aside = [];
      mine.forEach(function (i) {
        var path = keys.result[i];
        var why = oddRecord(path, values.result[i], folders);
        if (!why) {
          try {
            lay(path, bytesOf(values.result[i]));
            return;
          } catch (e) {
            why = 'it cannot be laid out as a file (' + (e.message || e) + ')';
          }
        }
        aside.push({ path: path, key: asideKey(path, taken), value: values.result[i], why: why });
      });
      // Deleting the store (clearing the site's data) closes it here first.
      opened.onversionchange = function () { opened.close(); };
      db = opened;
      root = folder;
      if (aside.length === 0) {
        done(null);
        return;
      }
      var move = opened.transaction('files', 'readwrite');
      var moving = move.objectStore('files');
      aside.forEach(function (a) {
        moving.put(a.value, a.key);
        moving.delete(a.path);
      });
      move.oncomplete = function () {
        aside.forEach(function (a) {
          console.error('parvelo: the browser\'s storage held a record that cannot be a file (' +
                        a.path + ': ' + a.why + '); it is kept aside as ' + a.key);
        });
        done(null);
      };
      move.onabort = function () {
        // Left where they are, and left out again at the next start.
        console.error('parvelo: cannot move ' + aside.length + ' odd records of the browser\'s storage ' +
                      'aside (' + (move.error && (move.error.message || move.error.name)) +
                      '); the game starts without them');
        done(null);
      };
    };
    tx.onabort = function () { done(tx.error); };
  }

  var store = {
    // Why the store refused its last change; '' while it takes them.
    failure: '',
    // 0 once the store has kept every change made so far, 1 while some are on their way,
    // 2 when it refused one (failure says why).
    state: function () {
      if (store.failure) return 2;
      return pending > 0 ? 1 : 0;
    },
    open: function (name, folder, done, earlierName) {
      var request;
      try {
        request = indexedDB.open(name, 1);
      } catch (e) {
        done(e);
        return;
      }
      var made = false;
      request.onupgradeneeded = function () {
        made = true;
        request.result.createObjectStore('files');
      };
      request.onerror = function () { done(request.error); };
      request.onsuccess = function () {
        var opened = request.result;
        if (!made || !earlierName) {
          load(opened, folder, done);
          return;
        }
        takeOver(earlierName, opened, function (error) {
          if (error) done(error);
          else load(opened, folder, done);
        });
      };
    },
    put: function (path, bytes) {
      if (under(path)) change(path, function (files) { files.put(bytes, path); });
    },
    // The file at `from` was moved aside to `to`, beside it.
    moved: function (from, to) {
      if (!under(from)) return;
      change(from, function (files) { files.delete(from); });
      keepCopies(from);
    },
    // The file at `path` was removed.
    removed: function (path) {
      if (under(path)) change(path, function (files) { files.delete(path); });
    },
    // A copy of the file at `path` was kept beside it.
    copied: function (path) {
      if (under(path)) keepCopies(path);
    },
    // Resolves once every change made so far is settled.
    settled: function () {
      return new Promise(function (resolve) {
        if (pending === 0) resolve();
        else settled.push(resolve);
      });
    },
  };
  return store;
})();
