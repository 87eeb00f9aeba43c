// The module's files: folders and files kept in memory, behind the calls the C library makes
// for them (open, read, write, seek, close, the stat calls, a folder's listing, rename,
// unlink, rmdir, ioctl). It stands in for Emscripten's own file system, most of which the
// PC never uses: there are no links, devices, permissions or mounts here, and the current
// folder is always the root. Failures are the C library's errno numbers, and the stat and
// dirent records are laid out as it reads them (both come from the toolchain's headers).
// Standard output and error go to the console a line at a time.
//
// The pages put files in with Module.files.put(path, bytes) and make folders with
// Module.files.folder(path); both throw an Error that names the path when they cannot.

mergeInto(LibraryManager.library, {
  $FileStore__postset: 'FileStore.root = FileStore.folderNode();' +
      'Module["files"] = {put: FileStore.put, folder: FileStore.folder};',
  $FileStore: {
    root: null,
    nextIno: 1,
    // Open files by number; 0, 1 and 2 are the console.
    streams: [{tty: 1}, {tty: 1}, {tty: 1}],
    // The unfinished lines of standard output and error.
    lines: [null, [], []],

    folderNode: function() {
      return {ino: FileStore.nextIno++, time: Date.now(), entries: new Map()};
    },
    fileNode: function() {
      return {ino: FileStore.nextIno++, time: Date.now(), data: new Uint8Array(0), size: 0};
    },

    // The path made whole: relative to the folder open as dirfd (or the root), without
    // '.', '..' or repeated slashes, as a list of names.
    names: function(path, dirfd) {
      var whole = path;
      if (path[0] !== '/' && dirfd !== {{{ cDefine('AT_FDCWD') }}}) {
        var at = FileStore.stream(dirfd);
        if (!at.path) throw {{{ cDefine('ENOTDIR') }}};
        whole = at.path + '/' + path;
      }
      var names = [];
      whole.split('/').forEach(function(name) {
        if (name === '..') names.pop();
        else if (name !== '' && name !== '.') names.push(name);
      });
      return names;
    },

    // Where a path leads: its folder (null for the root), its name there and its node (when
    // there is one). A missing folder on the way is ENOENT, a file on the way ENOTDIR.
    lookup: function(path, dirfd) {
      if (path === '') throw {{{ cDefine('ENOENT') }}};
      var names = FileStore.names(path, dirfd === undefined ? {{{ cDefine('AT_FDCWD') }}} : dirfd);
      if (names.length === 0) return {parent: null, name: '', node: FileStore.root, path: '/'};
      var folder = FileStore.root;
      for (var i = 0; i < names.length - 1; ++i) {
        folder = folder.entries.get(names[i]);
        if (folder === undefined) throw {{{ cDefine('ENOENT') }}};
        if (!folder.entries) throw {{{ cDefine('ENOTDIR') }}};
      }
      var name = names[names.length - 1];
      var node = folder.entries.get(name);
      if (node !== undefined && !node.entries && path[path.length - 1] === '/')
        throw {{{ cDefine('ENOTDIR') }}};
      return {parent: folder, name: name, node: node, path: '/' + names.join('/')};
    },
    existing: function(path, dirfd) {
      var at = FileStore.lookup(path, dirfd);
      if (at.node === undefined) throw {{{ cDefine('ENOENT') }}};
      return at;
    },
    stream: function(fd) {
      var stream = FileStore.streams[fd];
      if (!stream) throw {{{ cDefine('EBADF') }}};
      return stream;
    },
    // Runs a call, its failure as the C library wants it: a syscall's negated, a WASI
    // call's as it is.
    call: function(body, wasi) {
      try {
        return body();
      } catch (e) {
        if (typeof e !== 'number') throw e;
        return wasi ? e : -e;
      }
    },

    writeStat: function(node, buf) {
      var mode = node.tty ? {{{ cDefine('S_IFCHR') }}} | 438 :
                 node.entries ? {{{ cDefine('S_IFDIR') }}} | 511 : {{{ cDefine('S_IFREG') }}} | 438;
      var size = node.entries ? 4096 : node.size || 0;
      var seconds = ((node.time || 0) / 1000) | 0;
      HEAPU8.fill(0, buf, buf + {{{ C_STRUCTS.stat.__size__ }}});
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_dev, '1', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.__st_ino_truncated, 'node.ino', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_mode, 'mode', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_nlink, '1', 'i32') }}};
      FileStore.put64(buf + {{{ C_STRUCTS.stat.st_size }}}, size);
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_blksize, '4096', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_blocks, 'Math.ceil(size / 512)', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_atim.tv_sec, 'seconds', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_mtim.tv_sec, 'seconds', 'i32') }}};
      {{{ makeSetValue('buf', C_STRUCTS.stat.st_ctim.tv_sec, 'seconds', 'i32') }}};
      FileStore.put64(buf + {{{ C_STRUCTS.stat.st_ino }}}, node.ino);
      return 0;
    },

    // A 64-bit field, of a value below 2^53, where its record is 4-byte aligned.
    put64: function(at, value) {
      HEAPU32[at >> 2] = value >>> 0;
      HEAPU32[(at >> 2) + 1] = value / 0x100000000 >>> 0;
    },

    // Room for `end` bytes in a file, zeros after its last byte.
    reserve: function(node, end) {
      if (end <= node.data.length) return;
      var data = new Uint8Array(Math.max(end, 2 * node.data.length, 256));
      data.set(node.data.subarray(0, node.size));
      node.data = data;
    },

    printChar: function(fd, c) {
      var line = FileStore.lines[fd];
      if (c === 0 || c === {{{ charCode('\n') }}}) {
        (fd === 1 ? out : err)(UTF8ArrayToString(line, 0));
        line.length = 0;
      } else {
        line.push(c);
      }
    },

    // The pages' calls.
    put: function(path, bytes) {
      try {
        var at = FileStore.lookup(path);
        if (at.parent === null || (at.node !== undefined && at.node.entries)) throw 0;
        var node = FileStore.fileNode();
        node.data = new Uint8Array(bytes);
        node.size = node.data.length;
        at.parent.entries.set(at.name, node);
      } catch (e) {
        if (typeof e !== 'number') throw e;
        throw new Error('cannot put the file ' + path);
      }
    },
    folder: function(path) {
      try {
        var at = FileStore.lookup(path);
        if (at.node !== undefined && !at.node.entries) throw 0;
        if (at.node === undefined) at.parent.entries.set(at.name, FileStore.folderNode());
      } catch (e) {
        if (typeof e !== 'number') throw e;
        throw new Error('cannot make the folder ' + path);
      }
    },
  },

  __syscall_open__deps: ['$FileStore'],
  __syscall_open: function(path, flags, varargs) {
    return FileStore.call(function() {
      var at = FileStore.lookup(UTF8ToString(path));
      var node = at.node;
      var writes = (flags & {{{ cDefine('O_ACCMODE') }}}) !== {{{ cDefine('O_RDONLY') }}};
      if (node === undefined) {
        if (!(flags & {{{ cDefine('O_CREAT') }}})) throw {{{ cDefine('ENOENT') }}};
        node = FileStore.fileNode();
        at.parent.entries.set(at.name, node);
      } else if ((flags & {{{ cDefine('O_CREAT') }}}) && (flags & {{{ cDefine('O_EXCL') }}})) {
        throw {{{ cDefine('EEXIST') }}};
      } else if (node.entries) {
        if (writes) throw {{{ cDefine('EISDIR') }}};
      } else if (flags & {{{ cDefine('O_DIRECTORY') }}}) {
        throw {{{ cDefine('ENOTDIR') }}};
      } else if (writes && (flags & {{{ cDefine('O_TRUNC') }}})) {
        node.data = new Uint8Array(0);
        node.size = 0;
        node.time = Date.now();
      }
      var fd = 3;
      while (FileStore.streams[fd]) ++fd;
      if (fd >= 4096) throw {{{ cDefine('EMFILE') }}};
      FileStore.streams[fd] = {node: node, path: node.entries ? at.path : null, pos: 0,
                               flags: flags, listing: null};
      return fd;
    });
  },

  fd_close__deps: ['$FileStore'],
  fd_close: function(fd) {
    return FileStore.call(function() {
      FileStore.stream(fd);
      if (fd > 2) delete FileStore.streams[fd];
      return 0;
    }, true);
  },

  fd_read__deps: ['$FileStore'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    return FileStore.call(function() {
      var stream = FileStore.stream(fd);
      var count = 0;
      if (!stream.tty) {  // the console gives no input: its end at once
        var node = stream.node;
        if (node.entries) throw {{{ cDefine('EISDIR') }}};
        if ((stream.flags & {{{ cDefine('O_ACCMODE') }}}) === {{{ cDefine('O_WRONLY') }}})
          throw {{{ cDefine('EBADF') }}};
        for (var i = 0; i < iovcnt; ++i) {
          var ptr = {{{ makeGetValue('iov', 'i * ' + C_STRUCTS.iovec.__size__ + ' + ' + C_STRUCTS.iovec.iov_base, 'i32') }}};
          var len = {{{ makeGetValue('iov', 'i * ' + C_STRUCTS.iovec.__size__ + ' + ' + C_STRUCTS.iovec.iov_len, 'i32') }}} >>> 0;
          var n = Math.max(0, Math.min(len, node.size - stream.pos));
          HEAPU8.set(node.data.subarray(stream.pos, stream.pos + n), ptr);
          stream.pos += n;
          count += n;
          if (n < len) break;
        }
      }
      {{{ makeSetValue('pnum', 0, 'count', 'i32') }}};
      return 0;
    }, true);
  },

  fd_write__deps: ['$FileStore'],
  fd_write__postset: '',
  fd_write: function(fd, iov, iovcnt, pnum) {
    return FileStore.call(function() {
      var stream = FileStore.stream(fd);
      var node = stream.node;
      if (!stream.tty) {
        if ((stream.flags & {{{ cDefine('O_ACCMODE') }}}) === {{{ cDefine('O_RDONLY') }}})
          throw {{{ cDefine('EBADF') }}};
        if (stream.flags & {{{ cDefine('O_APPEND') }}}) stream.pos = node.size;
      }
      var count = 0;
      for (var i = 0; i < iovcnt; ++i) {
        var ptr = {{{ makeGetValue('iov', 'i * ' + C_STRUCTS.iovec.__size__ + ' + ' + C_STRUCTS.iovec.iov_base, 'i32') }}};
        var len = {{{ makeGetValue('iov', 'i * ' + C_STRUCTS.iovec.__size__ + ' + ' + C_STRUCTS.iovec.iov_len, 'i32') }}} >>> 0;
        if (stream.tty) {
          for (var j = 0; j < len; ++j) FileStore.printChar(fd, HEAPU8[ptr + j]);
        } else {
          FileStore.reserve(node, stream.pos + len);
          if (stream.pos > node.size) node.data.fill(0, node.size, stream.pos);
          node.data.set(HEAPU8.subarray(ptr, ptr + len), stream.pos);
          stream.pos += len;
          node.size = Math.max(node.size, stream.pos);
          node.time = Date.now();
        }
        count += len;
      }
      {{{ makeSetValue('pnum', 0, 'count', 'i32') }}};
      return 0;
    }, true);
  },

  fd_seek__deps: ['$FileStore'],
  fd_seek: function(fd, {{{ defineI64Param('offset') }}}, whence, newOffset) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    return FileStore.call(function() {
      var stream = FileStore.stream(fd);
      if (stream.tty) throw {{{ cDefine('ESPIPE') }}};
      var offset = offset_high * 0x100000000 + (offset_low >>> 0);
      var base = whence === {{{ cDefine('SEEK_SET') }}} ? 0 :
                 whence === {{{ cDefine('SEEK_CUR') }}} ? stream.pos :
                 whence === {{{ cDefine('SEEK_END') }}} && !stream.node.entries ? stream.node.size : NaN;
      var pos = base + offset;
      if (!(pos >= 0)) throw {{{ cDefine('EINVAL') }}};
      if (pos > 0x1fffffffffffff) throw {{{ cDefine('EOVERFLOW') }}};
      stream.pos = pos;
      if (pos === 0) stream.listing = null;  // a folder read again from its start
      FileStore.put64(newOffset, pos);
      return 0;
    }, true);
  },

  __syscall_stat64__deps: ['$FileStore'],
  __syscall_stat64: function(path, buf) {
    return FileStore.call(function() {
      return FileStore.writeStat(FileStore.existing(UTF8ToString(path)).node, buf);
    });
  },
  // There are no links: lstat is stat.
  __syscall_lstat64__deps: ['__syscall_stat64'],
  __syscall_lstat64: function(path, buf) {
    return ___syscall_stat64(path, buf);
  },

  __syscall_fstat64__deps: ['$FileStore'],
  __syscall_fstat64: function(fd, buf) {
    return FileStore.call(function() {
      var stream = FileStore.stream(fd);
      return FileStore.writeStat(stream.tty ? stream : stream.node, buf);
    });
  },

  __syscall_fstatat64__deps: ['$FileStore', '__syscall_fstat64'],
  __syscall_fstatat64: function(dirfd, path, buf, flags) {
    var name = UTF8ToString(path);
    if (name === '' && (flags & {{{ cDefine('AT_EMPTY_PATH') }}})) return ___syscall_fstat64(dirfd, buf);
    return FileStore.call(function() {
      return FileStore.writeStat(FileStore.existing(name, dirfd).node, buf);
    });
  },

  // A folder's entries, '.' and '..' first, as many records as fit; the stream's position
  // counts records, so that a seek to a record's d_off goes on from the next.
  __syscall_getdents64__deps: ['$FileStore'],
  __syscall_getdents64: function(fd, dirp, count) {
    return FileStore.call(function() {
      var stream = FileStore.stream(fd);
      var folder = stream.node;
      if (!folder || !folder.entries) throw {{{ cDefine('ENOTDIR') }}};
      if (stream.listing === null) {
        stream.listing = [['.', folder], ['..', folder]];
        folder.entries.forEach(function(node, name) { stream.listing.push([name, node]); });
      }
      var size = {{{ C_STRUCTS.dirent.__size__ }}};
      var pos = 0;
      var index = Math.floor(stream.pos / size);
      while (index < stream.listing.length && pos + size <= count) {
        var entry = stream.listing[index];
        var at = dirp + pos;
        HEAPU8.fill(0, at, at + size);
        FileStore.put64(at + {{{ C_STRUCTS.dirent.d_ino }}}, entry[1].ino);
        FileStore.put64(at + {{{ C_STRUCTS.dirent.d_off }}}, (index + 1) * size);
        {{{ makeSetValue('at', C_STRUCTS.dirent.d_reclen, 'size', 'i16') }}};
        {{{ makeSetValue('at', C_STRUCTS.dirent.d_type, 'entry[1].entries ? 4 : 8', 'i8') }}};  // DT_DIR, DT_REG
        stringToUTF8(entry[0], at + {{{ C_STRUCTS.dirent.d_name }}}, 256);
        pos += size;
        ++index;
      }
      if (pos === 0 && index < stream.listing.length) throw {{{ cDefine('EINVAL') }}};
      stream.pos = index * size;
      return pos;
    });
  },

  __syscall_rename__deps: ['$FileStore'],
  __syscall_rename: function(oldPath, newPath) {
    return FileStore.call(function() {
      var from = FileStore.existing(UTF8ToString(oldPath));
      var to = FileStore.lookup(UTF8ToString(newPath));
      if (from.parent === null || to.parent === null) throw {{{ cDefine('EBUSY') }}};
      if (from.node === to.node) return 0;
      if (from.node.entries) {
        if (to.path.startsWith(from.path + '/')) throw {{{ cDefine('EINVAL') }}};
        if (to.node !== undefined) {
          if (!to.node.entries) throw {{{ cDefine('ENOTDIR') }}};
          if (to.node.entries.size > 0) throw {{{ cDefine('ENOTEMPTY') }}};
        }
      } else if (to.node !== undefined && to.node.entries) {
        throw {{{ cDefine('EISDIR') }}};
      }
      from.parent.entries.delete(from.name);
      to.parent.entries.set(to.name, from.node);
      return 0;
    });
  },

  __syscall_unlink__deps: ['$FileStore'],
  __syscall_unlink: function(path) {
    return FileStore.call(function() {
      var at = FileStore.existing(UTF8ToString(path));
      if (at.node.entries) throw {{{ cDefine('EISDIR') }}};
      at.parent.entries.delete(at.name);
      return 0;
    });
  },

  __syscall_rmdir__deps: ['$FileStore'],
  __syscall_rmdir: function(path) {
    return FileStore.call(function() {
      var at = FileStore.existing(UTF8ToString(path));
      if (!at.node.entries) throw {{{ cDefine('ENOTDIR') }}};
      if (at.parent === null) throw {{{ cDefine('EBUSY') }}};
      if (at.node.entries.size > 0) throw {{{ cDefine('ENOTEMPTY') }}};
      at.parent.entries.delete(at.name);
      return 0;
    });
  },

  // The console answers the C library's terminal questions (it asks whether standard output
  // is a terminal, to buffer it by lines); a file is no terminal.
  __syscall_ioctl__deps: ['$FileStore'],
  __syscall_ioctl: function(fd, op, varargs) {
    return FileStore.call(function() {
      if (!FileStore.stream(fd).tty) throw {{{ cDefine('ENOTTY') }}};
      if (op !== {{{ cDefine('TCGETS') }}} && op !== {{{ cDefine('TIOCGWINSZ') }}})
        throw {{{ cDefine('EINVAL') }}};
      return 0;
    });
  },

  // No environment variables.
  environ_sizes_get__deps: [],
  environ_sizes_get: function(pcount, psize) {
    {{{ makeSetValue('pcount', 0, '0', 'i32') }}};
    {{{ makeSetValue('psize', 0, '0', 'i32') }}};
    return 0;
  },
  environ_get__deps: [],
  environ_get: function(environ, buf) {
    return 0;
  },
});
