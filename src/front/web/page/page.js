// The page around the emulated PC: the canvas that shows its screen and the text of it for
// screen readers, the keys it is given, the sleep of its waits in the browser's event loop,
// the end of a run and a restart, and the visitor's own picture. korvanel.js (the PC, built
// by Emscripten) reads this Module when it loads: this script goes in front of it.
//
// What tests and tools may rely on: the canvas #screen holds the 640x350 screen at its own
// size; document.body.dataset.waits is the number of key waits begun (the first screen's is
// 1), set once the frame of that wait is on the canvas and its text in #screen-text, one
// paragraph a line; document.body.dataset.exit is the exit code once the program has ended;
// Module.page.asleep() says whether the program sleeps with every key given to it; #picture
// is the picture chooser and #dim shows the DIM line of the picture it took.
'use strict';

var Module = (function () {
  // The converter's page runs no tutorial: its own script (convert.js) uses the module.
  if (document.getElementById('screen') === null) return {noInitialRun: true};
  const kPictures = [@KORVANEL_PICTURES@];
  const kWidth = 640;
  const kHeight = 350;

  const body = document.body;
  const frame = document.getElementById('frame');
  const screen = document.getElementById('screen');
  const context = screen.getContext('2d', {alpha: false});
  const image = context.createImageData(kWidth, kHeight);
  const screenText = document.getElementById('screen-text');
  const hint = document.getElementById('hint');
  const escButton = document.getElementById('esc');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const endedConsole = document.getElementById('ended-console');
  const endedPicture = document.getElementById('ended-picture');
  const chooser = document.getElementById('picture');
  const place = document.getElementById('place');
  const inUse = document.getElementById('in-use');
  const inUseName = document.getElementById('in-use-name');
  const dim = document.getElementById('dim');
  const download = document.getElementById('download');
  const pictureError = document.getElementById('picture-error');
  const touch = window.matchMedia !== undefined && matchMedia('(any-pointer: coarse)').matches;

  // The pictures: in the single file they come with the page; otherwise they are fetched
  // beside it, all at once while the PC loads. One that cannot be had is left out, and the
  // tutorial reports the missing file as the PC would.
  const embedded = window.korvanelPictures;
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  const pictures = Promise.all(kPictures.map((name) => {
    if (embedded !== undefined)
      return Promise.resolve(embedded[name] !== undefined ? fromBase64(embedded[name]) : null);
    return fetch(name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
        .then((b) => (b === null ? null : new Uint8Array(b)));
  }));

  let sleeper = null;    // resumes the program, while it sleeps
  let wakeAsked = false; // a wake that came while it was running
  let running = false;
  let waits = 0;
  let firstScreen = false;

  function wake() {
    if (sleeper === null) {
      wakeAsked = true;
      return;
    }
    const resume = sleeper;
    sleeper = null;
    // Outside the event handler that woke it, which returns at once.
    setTimeout(resume, 0);
  }

  // Calls into the PC's module go straight to its exports: its own ccall waits for the
  // program to wake when it sleeps, and the page calls it exactly then.
  const encoder = new TextEncoder();
  function withStrings(strings, call) {
    const at = strings.map((text) => {
      const bytes = encoder.encode(text + '\0');
      const where = Module._malloc(bytes.length);
      Module.HEAPU8.set(bytes, where);
      return where;
    });
    try {
      return call(...at);
    } finally {
      at.forEach((where) => Module._free(where));
    }
  }

  function flags(e) {
    return (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey ? 4 : 0) |
        (e.getModifierState('NumLock') ? 8 : 0) | (e.getModifierState('CapsLock') ? 16 : 0);
  }
  function onKey(e) {
    if (e.isComposing) return;
    const taken = withStrings([e.code || '', e.key || ''], (code, key) =>
      Module._korvanel_key(code, key, flags(e), e.type === 'keydown' ? 1 : 0));
    if (taken) e.preventDefault();
  }
  function press(code, key) {
    withStrings([code, key], Module._korvanel_press);
  }
  function onBlur() {
    Module._korvanel_focus_lost();
  }
  // A tap on the screen is a key press: a touch that lifts where it went down, soon. A swipe
  // or a long press is none.
  const kTapReach = 12;   // CSS pixels
  const kTapTime = 500;   // milliseconds
  let touchDown = null;
  function onPointerDown(e) {
    screen.focus();
    touchDown = e.pointerType === 'touch' || e.pointerType === 'pen'
        ? {id: e.pointerId, x: e.clientX, y: e.clientY, at: e.timeStamp} : null;
  }
  function onPointerUp(e) {
    const down = touchDown;
    touchDown = null;
    if (down === null || down.id !== e.pointerId) return;
    e.preventDefault();
    if (Math.hypot(e.clientX - down.x, e.clientY - down.y) <= kTapReach &&
        e.timeStamp - down.at <= kTapTime && running) {
      press('Enter', 'Enter');
    }
  }
  screen.addEventListener('pointerdown', onPointerDown);
  screen.addEventListener('pointerup', onPointerUp);
  screen.addEventListener('pointercancel', () => { touchDown = null; });
  screen.addEventListener('contextmenu', (e) => {
    if (e.pointerType === 'touch') e.preventDefault();
  });
  function attachKeys(on) {
    const change = on ? screen.addEventListener : screen.removeEventListener;
    change.call(screen, 'keydown', onKey);
    change.call(screen, 'keyup', onKey);
    change.call(screen, 'blur', onBlur);
  }

  // A key typed while the focus is elsewhere reaches nothing: say where typing goes. Tab and
  // the modifiers move around the page, a control takes its own keys, and the browser's and
  // the system's shortcuts are theirs.
  const kMovingKeys = ['Tab', 'Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'NumLock'];
  document.addEventListener('keydown', (e) => {
    if (!running || e.target === screen || e.defaultPrevented || e.isComposing) return;
    if (e.ctrlKey || e.altKey || e.metaKey || kMovingKeys.includes(e.key)) return;
    const tag = e.target.type === 'file' ? 'BUTTON' : e.target.tagName;
    if (tag === 'INPUT' || tag === 'SELECT' || tag === 'TEXTAREA') return;
    if ((tag === 'BUTTON' || tag === 'A') && (e.key === 'Enter' || e.key === ' ')) return;
    hint.textContent = 'Click the screen to type.';
  });
  screen.addEventListener('focus', () => { hint.textContent = ''; });
  hint.addEventListener('click', () => screen.focus());

  // The screen's text, one paragraph for each row that holds any. A row that reads as it did
  // at the last wait keeps its paragraph, so that the live region announces only the rows
  // that changed; the whole screen is there to be read at any time.
  function showText(text) {
    const rows = text.split('\n');
    const old = new Map(Array.from(screenText.children, (p) => [Number(p.dataset.row), p]));
    let next = null;
    for (let row = rows.length - 1; row >= 0; --row) {
      const kept = old.get(row);
      old.delete(row);
      if (kept !== undefined && kept.textContent === rows[row]) {
        next = kept;
        continue;
      }
      if (kept !== undefined) kept.remove();
      if (rows[row].trim() === '') continue;
      const line = document.createElement('p');
      line.dataset.row = String(row);
      line.textContent = rows[row];
      screenText.insertBefore(line, next);
      next = line;
    }
    old.forEach((p) => p.remove());
  }

  function showEsc() {
    escButton.hidden = !(touch && running && waits === 1);
  }

  const page = {
    attachKeys: attachKeys,
    showText: showText,
    asleep() {
      return sleeper !== null;
    },
    show(rgba) {
      image.data.set(Module.HEAPU8.subarray(rgba, rgba + kWidth * kHeight * 4));
      context.putImageData(image, 0, 0);
    },
    waitShown(n) {
      waits = n;
      body.dataset.waits = String(n);
      if (!firstScreen) {
        firstScreen = true;
        performance.mark('korvanel-first-screen');
      }
      showEsc();
    },
    sleep(resume) {
      sleeper = resume;
      if (wakeAsked) {
        wakeAsked = false;
        wake();
      }
    },
    wake: wake,
    runBegins() {
      running = true;
      waits = 0;
      delete body.dataset.waits;
      delete body.dataset.exit;
      ended.hidden = true;
      showEsc();
    },
    runEnded(code, console, failed, why) {
      running = false;
      body.dataset.exit = String(code);
      endedText.textContent = code === 255
          ? 'The tutorial stopped with a run-time error (exit code 255):'
          : 'The tutorial has ended (exit code ' + code + ').';
      endedConsole.textContent = console.replace(/\r\n/g, '\n').trim();
      endedConsole.hidden = console === '';
      // A picture that could not be loaded: the chooser is made ready for one in its place.
      endedPicture.hidden = failed === '';
      if (failed !== '') {
        const index = Array.from(place.options).findIndex(
            (option) => option.dataset.file === failed.toUpperCase());
        if (index >= 0) place.selectedIndex = index;
        endedPicture.textContent = failed.toUpperCase() + ' could not be loaded (' + why +
            '): choose a picture of your own for it below, or put the file beside the page.';
      }
      ended.hidden = false;
      showEsc();
    },
  };

  // The screen as large as the frame allows, at 4:3, letterboxed, with room for its focus ring.
  const kRing = 4;
  function fit() {
    const width = Math.max(0, Math.min(frame.clientWidth - 2 * kRing,
                                       Math.floor((frame.clientHeight - 2 * kRing) * 4 / 3)));
    screen.style.width = width + 'px';
    screen.style.height = Math.floor(width * 3 / 4) + 'px';
  }
  new ResizeObserver(fit).observe(frame);
  fit();

  document.getElementById('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (frame.requestFullscreen) frame.requestFullscreen().then(() => screen.focus(), () => {});
  });
  // Starts the tutorial again, during a run or after its end.
  function restart() {
    if (typeof Module._korvanel_restart !== 'function') return;
    Module._korvanel_restart();
    screen.focus();
  }
  document.getElementById('restart').addEventListener('click', restart);
  document.getElementById('again').addEventListener('click', restart);
  escButton.addEventListener('click', () => {
    press('Escape', 'Escape');
    screen.focus();
  });

  // The visitor's own picture: the file goes to the PC's module as it is, where the image
  // tool's own code reads it: a PNG made into the block `bax frompng` makes of it, any other
  // file taken as a BSAVE file or refused. Either must fit the chosen buffer; then the run
  // starts again with it in that buffer's file's place. A refused one changes nothing: the
  // picture in use, its DIM line and its download stay, said to be the last that fitted.
  function refuse(text) {
    pictureError.textContent = text;
  }
  function convert(name, index, bytes) {
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    const fits = withStrings([name], (n) => Module._korvanel_own_picture(n, index, at, bytes.length));
    Module._free(at);
    const text = Module.UTF8ToString(Module._korvanel_own_text());
    if (!fits) {
      refuse(text);
      return;
    }
    const file = Module._korvanel_own_file();
    const made = Module.HEAPU8.slice(file, file + Module._korvanel_own_file_size());
    if (download.href) URL.revokeObjectURL(download.href);
    download.href = URL.createObjectURL(new Blob([made], {type: 'application/octet-stream'}));
    download.download = name.replace(/\.[^.]*$/, '') + '.BAX';
    download.textContent = 'Download ' + download.download;
    const option = place.options[place.selectedIndex];
    inUseName.textContent = name + ' in place of ' + (option ? option.dataset.file : '');
    dim.textContent = text;
    inUse.hidden = false;
    pictureError.textContent = '';
    restart();
  }
  async function takePicture(file) {
    pictureError.textContent = '';
    convert(file.name, Number(place.value), new Uint8Array(await file.arrayBuffer()));
  }
  // Every pick is taken, the same file again too: the chooser is emptied once it is read.
  chooser.addEventListener('change', () => {
    const file = chooser.files.length > 0 ? chooser.files[0] : null;
    if (file !== null) takePicture(file).finally(() => { chooser.value = ''; });
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    if (body.classList.contains('converter')) return;  // the converter's, in the single file
    e.preventDefault();
    body.classList.remove('dropping');
    if (e.dataTransfer.files.length > 0) takePicture(e.dataTransfer.files[0]);
  });

  const Module = {
    page: page,
    preRun: [() => {
      Module.addRunDependency('pictures');
      pictures.then((list) => {
        Module.files.folder('/pc');
        Module.files.folder('/own');
        list.forEach((bytes, i) => {
          if (bytes !== null) Module.files.put('/pc/' + kPictures[i], bytes);
        });
        Module.removeRunDependency('pictures');
      });
    }],
    onRuntimeInitialized() {
      const lines = Module.UTF8ToString(Module._korvanel_buffers()).trim().split('\n');
      lines.forEach((line, i) => {
        const [name, file, where] = line.split('\t');
        const option = document.createElement('option');
        option.value = String(i);
        option.dataset.file = file;
        option.textContent = name + ' (' + file + '), ' + where;
        place.appendChild(option);
      });
      screen.focus();
    },
  };
  return Module;
})();
