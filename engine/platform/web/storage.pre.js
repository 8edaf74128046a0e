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
    try {
      tx = db.transaction('files', 'readwrite', { durability: 'strict' });
      work(tx.objectStore('files'));
    } catch (e) {
      refused(path, e);
      return;
    }
    ++pending;
    tx.oncomplete = function () {
      store.failure = '';
      finish();
    };
    tx.onabort = function () {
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
          if (entry && entry.contents) files.put(new Uint8Array(entry.contents), path);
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

  function load(opened, folder, done) {
    var tx = opened.transaction('files');
    var files = tx.objectStore('files');
    // One snapshot: both lists come in the order of the keys.
    var keys = files.getAllKeys();
    var values = files.getAll();
    tx.oncomplete = function () {
      try {
        keys.result.forEach(function (path, i) {
          if (typeof path === 'string' && path.indexOf(folder + '/') === 0)
            lay(path, new Uint8Array(values.result[i]));
        });
      } catch (e) {
        done(e);
        return;
      }
      // Deleting the store (clearing the site's data) closes it here first.
      opened.onversionchange = function () { opened.close(); };
      db = opened;
      root = folder;
      done(null);
    };
    tx.onabort = function () { done(tx.error); };
  }

  var store = {
    // Why the store refused its last change; '' while it takes them.
    failure: '',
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
