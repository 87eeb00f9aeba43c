// The converter page (convert.html, or its view in the single file): BSAVE files to PNG,
// a PNG to a BSAVE file, and Try PUT, each answered by the image tool's own code in the
// PC's module (converter_calls.cpp). This script goes in front of the PC's, after page.js,
// and does nothing on a page without #converter.
//
// What tests and tools may rely on: #bsave-files takes the files to read; each file read is
// an li of #read-results with data-name, each picture's link a.png with its download name;
// document.body.dataset.read counts the files answered. #png-file takes a PNG; a.made links
// the files made, document.body.dataset.made counts the PNGs answered. Try PUT:
// Module.converter.put(list) composes [{picture (a name added), x, y, action}...] at once,
// Module.converter.drag(i, dx, dy) moves put i as a drag does; document.body.dataset.puts
// counts the compositions drawn, #put-download links the PNG of the screen once
// document.body.dataset.putPng is the same count. Module.converter.readTimes and putTimes
// hold the milliseconds of the last files read and compositions drawn.
'use strict';

(function () {
  const root = document.getElementById('converter');
  if (root === null) return;
  const kPictures = [@KORVANEL_PICTURES@];
  const kWidth = 640;
  const kHeight = 350;
  // The most of a file bax reads: the header and the largest data a BSAVE file holds; the
  // rest is only counted.
  const kBsaveMost = 7 + 65535;
  const kPngMost = 16 << 20;  // as bax frompng takes
  const kShownMost = 64;      // pictures of one file shown; the archive holds them all
  const kActions = ['or', 'and', 'preset', 'pset', 'xor'];  // PUT's action codes, in order
  const kColours = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
    'dark grey', 'light blue', 'light green', 'light cyan', 'light red', 'light magenta',
    'yellow', 'white'];
  const kWaits = ['the adapter notice', 'the title', 'the introduction', 'the introduction, 2',
    'the description', 'the description after the headline moves', 'the listing',
    'the listing, 1st highlight', 'the listing, 2nd highlight', 'the listing, 3rd highlight',
    'the listing, 4th highlight', 'further images', 'the closing page'];
  const kTutorialDirectory = '/tutorial';

  const body = document.body;
  const byId = (id) => document.getElementById(id);

  // ---- The module: calls with strings and bytes, answers as JSON and files.
  let M = null;
  let readyNow = null;
  const ready = new Promise((resolve) => { readyNow = resolve; });
  const encoder = new TextEncoder();
  function withMemory(strings, bytes, call) {
    const at = strings.map((text) => {
      const encoded = encoder.encode(text + '\0');
      const where = M._malloc(encoded.length);
      M.HEAPU8.set(encoded, where);
      return where;
    });
    const data = bytes === null ? 0 : M._malloc(Math.max(1, bytes.length));
    if (bytes !== null) M.HEAPU8.set(bytes, data);
    try {
      return call(at, data);
    } finally {
      at.forEach((where) => M._free(where));
      if (data !== 0) M._free(data);
    }
  }
  function json(pointer) {
    return JSON.parse(M.UTF8ToString(pointer));
  }
  function answerFile(index) {
    const at = M._korvanel_answer_file(index);
    return M.HEAPU8.slice(at, at + M._korvanel_answer_file_size(index));
  }
  function blobUrl(bytes, type) {
    return URL.createObjectURL(new Blob([bytes], {type: type}));
  }
  function element(tag, text, className) {
    const made = document.createElement(tag);
    if (text !== undefined && text !== null) made.textContent = text;
    if (className) made.className = className;
    return made;
  }
  function link(href, name, text, className) {
    const a = element('a', text, className);
    a.href = href;
    a.download = name;
    return a;
  }
  async function bytesOf(file, most) {
    return new Uint8Array(await file.slice(0, most).arrayBuffer());
  }
  function isPng(bytes) {
    const signature = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
    return bytes.length >= 8 && signature.every((b, i) => bytes[i] === b);
  }
  function count(key) {
    body.dataset[key] = String(Number(body.dataset[key] || 0) + 1);
  }
  function plural(n, one, many) {
    return n + ' ' + (n === 1 ? one : many);
  }

  // ---- A ZIP archive of stored files, for the PNGs of a sheet or of every file.
  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function zip(entries) {
    const parts = [];
    const directory = [];
    let offset = 0;
    const le = (size, value) => {
      const out = new Uint8Array(size);
      for (let i = 0; i < size; ++i) out[i] = (value >>> (8 * i)) & 0xFF;
      return out;
    };
    // Version 2.0, UTF-8 names, stored, 1980-01-01 00:00.
    const common = (entry, name) => [le(2, 20), le(2, 0x0800), le(2, 0), le(2, 0), le(2, 0x21),
      le(4, crc32(entry.bytes)), le(4, entry.bytes.length), le(4, entry.bytes.length),
      le(2, name.length), le(2, 0)];
    entries.forEach((entry) => {
      const name = encoder.encode(entry.name);
      const local = [le(4, 0x04034B50)].concat(common(entry, name), [name, entry.bytes]);
      directory.push([le(4, 0x02014B50), le(2, 20)].concat(common(entry, name),
          [le(2, 0), le(2, 0), le(2, 0), le(4, 0), le(4, offset), name]));
      local.forEach((part) => { parts.push(part); offset += part.length; });
    });
    let size = 0;
    directory.forEach((record) => record.forEach((part) => { parts.push(part); size += part.length; }));
    parts.push(le(4, 0x06054B50), le(2, 0), le(2, 0), le(2, entries.length),
               le(2, entries.length), le(4, size), le(4, offset), le(2, 0));
    return new Blob(parts, {type: 'application/zip'});
  }

  // ---- BSAVE files to PNG.
  const readInput = byId('bsave-files');
  const readMode = byId('read-mode');
  const readCga = byId('read-cga');
  const readAspect = byId('read-aspect');
  const readScale = byId('read-scale');
  const readStatus = byId('read-status');
  const readResults = byId('read-results');
  const allPngs = byId('all-pngs');
  const clearFiles = byId('clear-files');
  let readFiles = [];  // {name, start, size, item, urls, pngs}

  function forgetUrls(entry) {
    entry.urls.forEach((url) => URL.revokeObjectURL(url));
    entry.urls = [];
  }
  // The picture at its 4:3 shape: a pixel of a screen of w x h is (3 / h) / (4 / w) as tall
  // as wide; a small block is shown larger, in whole pixels.
  function shape(img, width, height, screen) {
    const tall = (3 * screen[0]) / (4 * screen[1]);
    const zoom = Math.max(1, Math.min(8, Math.floor(320 / Math.max(width, height * tall))));
    img.style.width = width * zoom + 'px';
    img.style.aspectRatio = width + ' / ' + height * tall;
  }
  function showRead(entry, answer) {
    const item = entry.item;
    item.textContent = '';
    item.dataset.name = entry.name;
    forgetUrls(entry);
    entry.pngs = [];
    item.appendChild(element('h3', entry.name));
    if (answer.error !== undefined) {
      item.classList.add('refused');
      item.dataset.error = answer.error;
      item.appendChild(element('p', answer.error, 'error'));
      return false;
    }
    item.classList.remove('refused');
    delete item.dataset.error;
    const images = answer.images;
    item.appendChild(element('p', answer.kind + (answer.forced ? ' (as chosen)'
        : answer.guessed ? ' (guessed)' : '') + ': ' + answer.title + '; ' +
        plural(images.length, 'picture', 'pictures') + (images.length > 0
        ? ', ' + images[0][0] + 'x' + images[0][1] + (images.length > 1 ? ' first' : '') : '')));
    answer.warnings.forEach((warning) => item.appendChild(element('p', 'Warning: ' + warning, 'warning')));
    const report = element('pre', answer.report, 'report');
    report.setAttribute('aria-label', 'What bax info says');
    item.appendChild(report);
    if (answer.basic.length > 0) {
      item.appendChild(element('p', 'The BASIC lines that load it and show it:'));
      item.appendChild(element('pre', answer.basic.join('\n'), 'basic'));
    }
    const pictures = element('ul', null, 'pictures');
    images.forEach((size, i) => {
      const png = answerFile(i);
      const url = blobUrl(png, 'image/png');
      entry.urls.push(url);
      entry.pngs.push({name: answer.files[i], bytes: png});
      if (i >= kShownMost) return;
      const li = element('li');
      const img = element('img');
      img.src = url;
      img.alt = answer.files[i] + ', ' + size[0] + 'x' + size[1];
      shape(img, size[0], size[1], answer.screen);
      li.appendChild(img);
      li.appendChild(link(url, answer.files[i], answer.files[i], 'png'));
      pictures.appendChild(li);
    });
    item.appendChild(pictures);
    if (images.length > kShownMost)
      item.appendChild(element('p', (images.length - kShownMost) + ' more pictures are in the archive.'));
    if (images.length > 1) {
      const url = URL.createObjectURL(zip(entry.pngs));
      entry.urls.push(url);
      item.appendChild(link(url, entry.name + '.zip', 'All ' + images.length +
          ' pictures of ' + entry.name + ' (ZIP)', 'sheet'));
    }
    return true;
  }
  const readTimes = [];  // milliseconds of each file read, drawn and shown, the last ones
  function readOne(entry) {
    const began = performance.now();
    const answer = withMemory([entry.name, readMode.value, readCga.value], entry.start,
        (s, data) => json(M._korvanel_convert_read(s[0], data, entry.start.length, entry.size,
                                                   s[1], s[2], readAspect.checked ? 1 : 0,
                                                   Number(readScale.value))));
    const fine = showRead(entry, answer);
    readTimes.push(performance.now() - began);
    if (readTimes.length > 1000) readTimes.splice(0, 500);
    count('read');
    return fine;
  }
  function sayRead(done, refused, started) {
    const seconds = (performance.now() - started) / 1000;
    readStatus.textContent = plural(done, 'file', 'files') + ' read' +
        (refused > 0 ? ', ' + refused + ' of them not pictures bax can draw' : '') +
        ' (' + seconds.toFixed(2) + ' s). ' +
        plural(readFiles.reduce((n, entry) => n + entry.pngs.length, 0), 'PNG', 'PNGs') + ' ready.';
    updateAll();
  }
  // The archive of every file's PNGs, named as bax topng --out-dir names them; files of one
  // name apart in folders of their own.
  let allUrl = null;
  function updateAll() {
    if (allUrl !== null) URL.revokeObjectURL(allUrl);
    allUrl = null;
    const seen = {};
    const entries = [];
    readFiles.forEach((entry) => {
      seen[entry.name] = (seen[entry.name] || 0) + 1;
      const folder = seen[entry.name] > 1 ? seen[entry.name] + '/' : '';
      entry.pngs.forEach((png) => entries.push({name: folder + png.name, bytes: png.bytes}));
    });
    allPngs.hidden = entries.length === 0;
    clearFiles.hidden = readFiles.length === 0;
    if (entries.length === 0) return;
    allUrl = URL.createObjectURL(zip(entries));
    allPngs.href = allUrl;
    allPngs.download = 'pictures.zip';
    allPngs.textContent = 'Every PNG (' + entries.length + ') in one ZIP';
  }
  async function readAll(files) {
    await ready;
    const started = performance.now();
    let refused = 0;
    readStatus.textContent = 'Reading ' + plural(files.length, 'file', 'files') + '...';
    for (const file of files) {
      const entry = {name: file.name, start: await bytesOf(file, kBsaveMost), size: file.size,
                     item: element('li', null, 'result'), urls: [], pngs: []};
      readResults.appendChild(entry.item);
      readFiles.push(entry);
      if (!readOne(entry)) ++refused;
    }
    sayRead(files.length, refused, started);
  }
  function rereadAll() {
    if (readFiles.length === 0) return;
    const started = performance.now();
    let refused = 0;
    readFiles.forEach((entry) => { if (!readOne(entry)) ++refused; });
    sayRead(readFiles.length, refused, started);
  }
  readInput.addEventListener('change', () => {
    const files = Array.from(readInput.files);
    readAll(files).finally(() => { readInput.value = ''; });
  });
  [readMode, readCga, readAspect, readScale].forEach((control) =>
    control.addEventListener('change', rereadAll));
  clearFiles.addEventListener('click', () => {
    readFiles.forEach(forgetUrls);
    readFiles = [];
    readResults.textContent = '';
    readStatus.textContent = 'The list is empty.';
    updateAll();
    readInput.focus();
  });

  // ---- A PNG to a BSAVE file.
  const pngInput = byId('png-file');
  const makeMode = byId('make-mode');
  const makeDither = byId('make-dither');
  const makeCga = byId('make-cga');
  const makeBackground = byId('make-background');
  const makeMask = byId('make-mask');
  const makeFits = byId('make-fits');
  const makeAspect = byId('make-aspect');
  const makeResult = byId('make-result');
  let lastPng = null;  // {name, bytes}
  let madeUrls = [];

  function makeOne() {
    if (lastPng === null) return;
    madeUrls.forEach((url) => URL.revokeObjectURL(url));
    madeUrls = [];
    makeResult.textContent = '';
    makeResult.appendChild(element('h3', lastPng.name));
    const background = Number(makeBackground.value);
    const answer = lastPng.bytes === null
        ? {error: lastPng.name + ': larger than ' + kPngMost + ' bytes'}
        : withMemory([lastPng.name, makeMode.value, makeDither.value, makeFits.value, makeCga.value],
            lastPng.bytes, (s, data) => json(M._korvanel_convert_make(
                s[0], data, lastPng.bytes.length, s[1], s[2],
                Number.isInteger(background) ? background : -1, makeMask.checked ? 1 : 0, s[3],
                makeAspect.checked ? 1 : 0, s[4])));
    if (answer.error !== undefined) {
      makeResult.appendChild(element('p', answer.error, 'error'));
    } else {
      makeResult.appendChild(element('p', answer.kind + ', ' + answer.width + 'x' + answer.height +
          ', a file of ' + answer.bytes + ' bytes:'));
      const links = element('p', null, 'buttons');
      const file = blobUrl(answerFile(0), 'application/octet-stream');
      madeUrls.push(file);
      links.appendChild(link(file, answer.file, 'Download ' + answer.file, 'made'));
      if (answer.mask !== undefined) {
        const mask = blobUrl(answerFile(1), 'application/octet-stream');
        madeUrls.push(mask);
        links.appendChild(link(mask, answer.mask, 'Download its mask, ' + answer.mask, 'made mask'));
      }
      makeResult.appendChild(links);
      makeResult.appendChild(element('p', 'The BASIC lines that load it and show it:'));
      makeResult.appendChild(element('pre', answer.basic.join('\n'), 'basic'));
    }
    count('made');
  }
  async function takePng(file) {
    await ready;
    lastPng = {name: file.name, bytes: file.size > kPngMost ? null : await bytesOf(file, kPngMost)};
    makeOne();
  }
  pngInput.addEventListener('change', () => {
    if (pngInput.files.length > 0) takePng(pngInput.files[0]).finally(() => { pngInput.value = ''; });
  });
  [makeMode, makeCga, makeDither, makeBackground, makeMask, makeFits, makeAspect].forEach(
      (control) => control.addEventListener('change', makeOne));

  // ---- Try PUT.
  const putCanvas = byId('put-canvas');
  const putContext = putCanvas.getContext('2d', {alpha: false});
  const putImage = putContext.createImageData(kWidth, kHeight);
  const putList = byId('puts');
  const putsEmpty = byId('puts-empty');
  const putBasic = byId('put-basic');
  const putSaid = byId('put-said');
  const putError = byId('put-error');
  const putDownload = byId('put-download');
  const putWait = byId('put-wait');
  const putColour = byId('put-colour');
  const putBgInput = byId('put-bg-input');
  const putTutorial = byId('put-tutorial');
  const putFile = byId('put-file');
  const putFileMask = byId('put-file-mask');
  const pictures = {};  // by id: {id, name, width, height}
  let puts = [];        // {picture, x, y, action}, in order
  let selected = -1;
  let backgroundWords = '';
  let tutorialFiles = null;  // {name: bytes} of the site's pictures

  kWaits.forEach((words, i) => putWait.appendChild(new Option((i + 1) + ': ' + words, String(i + 1))));
  putWait.value = '2';
  kColours.forEach((words, i) => putColour.appendChild(new Option(i + ': ' + words, String(i))));

  // The site's pictures, for the tutorial's screens and to put: in the single file they come
  // with the page, otherwise they are fetched beside it.
  function tutorialPictures() {
    if (tutorialFiles !== null) return Promise.resolve(tutorialFiles);
    const embedded = window.korvanelPictures;
    return Promise.all(kPictures.map((name) => {
      if (embedded !== undefined) {
        if (embedded[name] === undefined) return null;
        const raw = atob(embedded[name]);
        return Uint8Array.from(raw, (c) => c.charCodeAt(0));
      }
      return fetch(name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
          .then((b) => (b === null ? null : new Uint8Array(b)));
    })).then((list) => {
      tutorialFiles = {};
      M.files.folder(kTutorialDirectory);
      list.forEach((bytes, i) => {
        if (bytes === null) return;
        tutorialFiles[kPictures[i]] = bytes;
        M.files.put(kTutorialDirectory + '/' + kPictures[i], bytes);
      });
      return tutorialFiles;
    });
  }

  function describe(put, i) {
    const picture = pictures[put.picture];
    return 'put ' + (i + 1) + ', ' + picture.name + ' at ' + put.x + ', ' + put.y + ' with ' +
        kActions[put.action].toUpperCase();
  }
  function sayPuts(what) {
    putSaid.textContent = what;
  }
  let composeAsked = false;
  const putTimes = [];  // milliseconds of each composition and its drawing, the last ones
  function compose() {
    const list = new Int32Array(puts.length * 4);
    puts.forEach((put, i) => list.set([put.picture, put.x, put.y, put.action], 4 * i));
    const bytes = new Uint8Array(list.buffer);
    const began = performance.now();
    const answer = withMemory([], bytes, (s, data) => json(M._korvanel_put_compose(data, puts.length)));
    const rgba = M._korvanel_put_rgba();
    putImage.data.set(M.HEAPU8.subarray(rgba, rgba + kWidth * kHeight * 4));
    putContext.putImageData(putImage, 0, 0);
    putTimes.push(performance.now() - began);
    if (putTimes.length > 1000) putTimes.splice(0, 500);
    putBasic.textContent = answer.basic || '';
    if (answer.error !== undefined) {
      putError.textContent = answer.error;
    } else if (answer.refused !== null) {
      const refused = answer.refused;
      putError.textContent = describe(puts[refused.index], refused.index).replace(/^p/, 'P') +
          ': the PC refuses it: ' + refused.report + '; ' + refused.why +
          '. The screen shows the puts before it.';
    } else {
      putError.textContent = '';
    }
    count('puts');
    return answer;
  }
  // The screen's PNG as bax put writes it, made when the screen settles (not while dragging).
  let pngUrl = null;
  function offerPng() {
    const size = M._korvanel_put_png();
    if (pngUrl !== null) URL.revokeObjectURL(pngUrl);
    pngUrl = blobUrl(answerFile(0).slice(0, size), 'image/png');
    putDownload.href = pngUrl;
    body.dataset.putPng = body.dataset.puts;
  }
  // Composed at the next frame, once however many changes came before it.
  function recompose(settled) {
    if (settled) {
      composeAsked = false;
      compose();
      offerPng();
      return;
    }
    if (composeAsked) return;
    composeAsked = true;
    requestAnimationFrame(() => {
      if (!composeAsked) return;
      composeAsked = false;
      compose();
    });
  }

  function field(labelText, control) {
    const label = element('label', labelText);
    label.appendChild(control);
    return label;
  }
  function button(text, label, action) {
    const made = element('button', text);
    made.type = 'button';
    if (label) made.setAttribute('aria-label', label);
    made.addEventListener('click', action);
    return made;
  }
  function select(i) {
    selected = i;
    Array.from(putList.children).forEach((li, j) => {
      li.classList.toggle('chosen', j === i);
      li.querySelector('.put-pick').setAttribute('aria-pressed', j === i ? 'true' : 'false');
    });
  }
  function showPuts() {
    putList.textContent = '';
    putsEmpty.hidden = puts.length > 0;
    puts.forEach((put, i) => {
      const picture = pictures[put.picture];
      const li = element('li', null, 'put');
      const pick = button((i + 1) + '. ' + picture.name + ', ' + picture.width + 'x' +
          picture.height, 'Choose put ' + (i + 1) + ', ' + picture.name + ', for the arrow keys',
          () => { select(i); putCanvas.focus(); });
      pick.className = 'put-pick';
      li.appendChild(pick);
      const x = element('input');
      x.type = 'number';
      x.className = 'put-x';
      x.value = String(put.x);
      const y = element('input');
      y.type = 'number';
      y.className = 'put-y';
      y.value = String(put.y);
      const action = element('select');
      action.className = 'put-action';
      kActions.forEach((word, code) => action.appendChild(new Option(word.toUpperCase(), String(code))));
      action.value = String(put.action);
      const typed = () => {
        const nx = parseInt(x.value, 10);
        const ny = parseInt(y.value, 10);
        if (!Number.isInteger(nx) || !Number.isInteger(ny)) return;
        put.x = Math.max(-32768, Math.min(32767, nx));
        put.y = Math.max(-32768, Math.min(32767, ny));
        put.action = Number(action.value);
        select(i);
        recompose(true);
        sayPuts(describe(put, i) + '.');
      };
      [x, y, action].forEach((control) => control.addEventListener('change', typed));
      li.appendChild(field('X ', x));
      li.appendChild(field('Y ', y));
      li.appendChild(field('Action ', action));
      const move = (to) => () => {
        if (to < 0 || to >= puts.length) return;
        const moved = puts.splice(i, 1)[0];
        puts.splice(to, 0, moved);
        showPuts();
        select(to);
        recompose(true);
        sayPuts(picture.name + ' is now put ' + (to + 1) + ' of ' + puts.length + '.');
        const again = putList.children[to].querySelector(to < i ? '.put-earlier' : '.put-later');
        (again && !again.disabled ? again : putList.children[to].querySelector('.put-pick')).focus();
      };
      const earlier = button('Earlier', 'Put ' + (i + 1) + ' earlier', move(i - 1));
      earlier.className = 'put-earlier';
      earlier.disabled = i === 0;
      const later = button('Later', 'Put ' + (i + 1) + ' later', move(i + 1));
      later.className = 'put-later';
      later.disabled = i === puts.length - 1;
      li.appendChild(earlier);
      li.appendChild(later);
      li.appendChild(button('Again', 'Put ' + picture.name + ' again, after the others', () => {
        puts.push({picture: put.picture, x: put.x, y: put.y, action: put.action});
        showPuts();
        select(puts.length - 1);
        recompose(true);
        sayPuts(describe(puts[puts.length - 1], puts.length - 1) + '.');
      }));
      li.appendChild(button('Remove', 'Remove put ' + (i + 1), () => {
        puts.splice(i, 1);
        showPuts();
        select(Math.min(i, puts.length - 1));
        recompose(true);
        sayPuts('Put ' + (i + 1) + ', ' + picture.name + ', removed; ' +
            plural(puts.length, 'put', 'puts') + ' left.');
        putCanvas.focus();
      }));
      putList.appendChild(li);
    });
    select(Math.min(selected, puts.length - 1));
  }
  function showValues(i) {
    const li = putList.children[i];
    if (li === undefined) return;
    li.querySelector('.put-x').value = String(puts[i].x);
    li.querySelector('.put-y').value = String(puts[i].y);
  }

  function setBackground(answer) {
    if (answer.error !== undefined) {
      putError.textContent = answer.error;
      return false;
    }
    backgroundWords = answer.background;
    recompose(true);
    sayPuts('Background: ' + backgroundWords + '; ' + plural(puts.length, 'put', 'puts') + '.');
    return true;
  }
  async function chooseBackground() {
    await ready;
    const kind = document.querySelector('input[name="put-background"]:checked').value;
    if (kind === 'screen') {
      await tutorialPictures();
      setBackground(withMemory([kTutorialDirectory], null,
          (s) => json(M._korvanel_put_screen(Number(putWait.value), s[0]))));
    } else if (kind === 'colour') {
      setBackground(json(M._korvanel_put_colour(Number(putColour.value))));
    } else if (putBgInput.files.length > 0) {
      const file = putBgInput.files[0];
      const bytes = file.size > kPngMost ? null : await bytesOf(file, kPngMost);
      if (bytes === null) {
        putError.textContent = file.name + ': larger than ' + kPngMost + ' bytes';
        return;
      }
      setBackground(withMemory([file.name], bytes,
          (s, data) => json(M._korvanel_put_file(s[0], data, bytes.length))));
    }
  }
  document.querySelectorAll('input[name="put-background"]').forEach((radio) =>
    radio.addEventListener('change', chooseBackground));
  putWait.addEventListener('change', () => { byId('put-bg-screen').checked = true; chooseBackground(); });
  putColour.addEventListener('change', () => { byId('put-bg-colour').checked = true; chooseBackground(); });
  putBgInput.addEventListener('change', () => {
    byId('put-bg-file').checked = true;
    chooseBackground().finally(() => { putBgInput.value = ''; });
  });

  // A picture's file: its blocks (a PNG's mask first) go after the other puts, in the
  // screen's middle, the mask with AND and the picture with OR.
  function addPicture(name, bytes, mask) {
    const answer = withMemory([name], bytes,
        (s, data) => json(M._korvanel_put_picture(s[0], data, bytes.length, mask ? 1 : 0)));
    if (answer.error !== undefined) {
      putError.textContent = answer.error;
      return null;
    }
    const added = answer.pictures;
    added.forEach((picture, i) => {
      pictures[picture.id] = picture;
      puts.push({picture: picture.id,
                 x: Math.max(0, Math.floor((kWidth - picture.width) / 2)),
                 y: Math.max(0, Math.floor((kHeight - picture.height) / 2)),
                 action: added.length > 1 ? (i === 0 ? 1 : 0) : 3});
    });
    showPuts();
    select(puts.length - 1);
    recompose(true);
    sayPuts(added.map((picture, i) => describe(puts[puts.length - added.length + i],
                                              puts.length - added.length + i)).join('; ') +
        '.' + (answer.warnings.length > 0 ? ' ' + answer.warnings.join(' ') : ''));
    return added;
  }
  byId('put-add-tutorial').addEventListener('click', async () => {
    await ready;
    const files = await tutorialPictures();
    const name = putTutorial.value;
    if (files[name] === undefined) {
      putError.textContent = name + ' could not be had from beside the page';
      return;
    }
    addPicture(name, files[name], false);
  });
  putFile.addEventListener('change', async () => {
    await ready;
    const file = putFile.files.length > 0 ? putFile.files[0] : null;
    putFile.value = '';
    if (file === null) return;
    if (file.size > kPngMost) {
      putError.textContent = file.name + ': larger than ' + kPngMost + ' bytes';
      return;
    }
    addPicture(file.name, await bytesOf(file, kPngMost), putFileMask.checked);
  });

  // Moving the chosen picture: arrow keys a pixel (Shift: eight), or dragging it on the
  // screen; the screen is drawn again at once, its PNG and the spoken line when it settles.
  function moveBy(i, dx, dy, settled) {
    const put = puts[i];
    put.x = Math.max(-32768, Math.min(32767, put.x + dx));
    put.y = Math.max(-32768, Math.min(32767, put.y + dy));
    showValues(i);
    recompose(settled);
  }
  putCanvas.addEventListener('keydown', (e) => {
    const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    const step = steps[e.key];
    if (step === undefined || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    if (selected < 0) {
      sayPuts('No picture is chosen: add one, or choose one in the list of puts.');
      return;
    }
    const by = e.shiftKey ? 8 : 1;
    moveBy(selected, step[0] * by, step[1] * by, true);
    sayPuts(describe(puts[selected], selected) + '.');
  });
  function screenPoint(e) {
    const box = putCanvas.getBoundingClientRect();
    return {x: (e.clientX - box.left) * kWidth / box.width,
            y: (e.clientY - box.top) * kHeight / box.height};
  }
  let drag = null;
  putCanvas.addEventListener('pointerdown', (e) => {
    const at = screenPoint(e);
    // The last put drawn is on top.
    for (let i = puts.length - 1; i >= 0; --i) {
      const put = puts[i];
      const picture = pictures[put.picture];
      if (at.x >= put.x && at.x < put.x + picture.width && at.y >= put.y &&
          at.y < put.y + picture.height) {
        select(i);
        drag = {id: e.pointerId, index: i, from: at, x: put.x, y: put.y};
        putCanvas.setPointerCapture(e.pointerId);
        e.preventDefault();
        break;
      }
    }
    putCanvas.focus();
  });
  putCanvas.addEventListener('pointermove', (e) => {
    if (drag === null || drag.id !== e.pointerId) return;
    const at = screenPoint(e);
    const put = puts[drag.index];
    const x = drag.x + Math.round(at.x - drag.from.x);
    const y = drag.y + Math.round(at.y - drag.from.y);
    if (x !== put.x || y !== put.y) moveBy(drag.index, x - put.x, y - put.y, false);
  });
  function endDrag(e) {
    if (drag === null || drag.id !== e.pointerId) return;
    const i = drag.index;
    drag = null;
    recompose(true);
    sayPuts(describe(puts[i], i) + '.');
  }
  putCanvas.addEventListener('pointerup', endDrag);
  putCanvas.addEventListener('pointercancel', endDrag);

  // ---- Files dropped: on a section, for it; elsewhere a PNG is made into a file and the
  // others are read.
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => body.classList.remove('dropping'));
  document.addEventListener('drop', async (e) => {
    if (!body.classList.contains('converter')) return;  // the tutorial's, in the single file
    e.preventDefault();
    body.classList.remove('dropping');
    const files = Array.from(e.dataTransfer.files);
    if (files.length === 0) return;
    const section = e.target.closest ? e.target.closest('section') : null;
    const where = section !== null ? section.id : '';
    if (where === 'to-png') {
      readAll(files);
    } else if (where === 'to-bsave') {
      takePng(files[0]);
    } else if (where === 'try-put') {
      await ready;
      for (const file of files) addPicture(file.name, await bytesOf(file, kPngMost), putFileMask.checked);
    } else {
      const heads = await Promise.all(files.map((file) => bytesOf(file, 8)));
      const pngs = files.filter((file, i) => isPng(heads[i]));
      const others = files.filter((file, i) => !isPng(heads[i]));
      if (others.length > 0) readAll(others);
      if (pngs.length > 0) takePng(pngs[0]);
    }
  });

  // ---- Once the module is there: the choices it knows, and the first composition.
  function start(module) {
    M = module;
    const kinds = json(M._korvanel_convert_kinds());
    kinds.forEach((kind) => {
      readMode.appendChild(new Option(kind.name + ': ' + kind.title, kind.name));
      if (kind.made && !kind.tutorial)
        makeMode.appendChild(new Option(kind.name + ': ' + kind.title, kind.name));
    });
    M.UTF8ToString(M._korvanel_buffers()).trim().split('\n').forEach((line) => {
      const fields = line.split('\t');
      makeFits.appendChild(new Option(fields[0] + ' (' + fields[1] + ')', fields[0]));
      putTutorial.appendChild(new Option(fields[1] + ', the ' + fields[0], fields[1]));
    });
    readyNow();
    chooseBackground();
    body.dataset.converter = 'ready';
  }
  // Composes a list of puts at once, for tests and the benchmark: [{picture: name added
  // before, x, y, action}]; returns the answer.
  const converter = {
    put(list) {
      const ids = {};
      Object.keys(pictures).forEach((id) => { ids[pictures[id].name] = Number(id); });
      puts = list.map((put) => ({picture: ids[put.picture], x: put.x, y: put.y,
                                 action: kActions.indexOf(put.action)}));
      showPuts();
      const answer = compose();
      offerPng();
      return answer;
    },
    addPicture: addPicture,
    drag(i, dx, dy) {
      moveBy(i, dx, dy, false);
    },
    putTimes: putTimes,
    readTimes: readTimes,
  };
  const previous = Module.onRuntimeInitialized;
  Module.converter = converter;
  Module.onRuntimeInitialized = () => {
    if (previous) previous();
    start(Module);
  };
})();
