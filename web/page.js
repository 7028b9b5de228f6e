// The page around the program: the canvas, the keys, the downloads, the options, the session kept
// over a reload. The program calls Module.placasPage (src/host/page/) for frames, keys, files
// written and failures.
'use strict';

(function () {
  const started = performance.now();
  const element = (id) => document.getElementById(id);
  const zone = element('zona');
  const canvas = element('pantalla');
  const context = canvas.getContext('2d');
  const notice = element('aviso');
  const focusNote = element('foco');
  const storageNote = element('almacen');
  const fault = element('fallo');
  const downloads = element('descargas');
  const offerBox = element('oferta');
  const again = element('de-nuevo');
  const goOn = element('continuar-final');
  const saveImage = element('guardar-imagen');
  const fullScreen = element('completa');
  const showPad = element('ver-teclado');
  const pad = element('teclado');
  const fold = element('plegar');
  const controls = element('controles');
  const withCsv = element('con-csv');
  const withNote = element('con-nota');
  const withWorkbook = element('con-excel');
  const withDouble = element('con-doble');
  const doubleShown = element('en-doble');
  const saveSession = element('descargar-sesion');
  const loadSession = element('cargar-sesion');
  const sessionFile = element('archivo-sesion');
  const view = element('vista');
  const wholePixels = element('enteros');
  const folderButton = element('carpeta');
  const otherTab = element('otra-pestana');
  const keptList = element('sesiones-guardadas');

  // Every key the program reads goes to RECORDED, as --record writes it. A script picked in
  // "Cargar una sesión" is checked in PICKED, then carried over a reload of the page (the
  // program starts again with it, as with --keys) in the tab's session storage. The running
  // session's keys are kept in the browser's storage as they are typed (see "The sessions
  // kept"), so that a reload, or the page closed and opened again, can continue it.
  const SESSION_FOLDER = '/sesion';
  const RECORDED = SESSION_FOLDER + '/grabada.txt';
  const PICKED = SESSION_FOLDER + '/cargada';
  const CONTINUED = SESSION_FOLDER + '/continuada.txt';
  const PENDING = 'placas-sesion-cargada';
  const CONTINUE = 'placas-continuar';
  const WORK_FOLDER = '/home/web_user';

  // The browser's storage, or null where it is refused (site data blocked): the page runs
  // without it and says what that costs.
  function reachStorage(kind) {
    try {
      const store = window[kind];
      store.setItem('placas-prueba', '1');
      store.removeItem('placas-prueba');
      return store;
    } catch (error) {
      return null;
    }
  }
  const kept = reachStorage('localStorage');
  const tab = reachStorage('sessionStorage');
  const STORAGE_REFUSED = 'El navegador no deja guardar datos a esta página: el programa ' +
    'funciona, pero una recarga perderá la sesión; permita los datos de este sitio o use ' +
    '"Descargar la sesión" antes de salir.';

  function takeItem(store, name) {
    if (store === null) return null;
    const value = store.getItem(name);
    store.removeItem(name);
    return value;
  }
  const pending = JSON.parse(takeItem(tab, PENDING) || 'null');
  const continuing = takeItem(tab, CONTINUE) === '1';
  // The box is asked as each report is written (--csv for that report); its state is also in
  // the address (?csv=1). The answer holds for the report's hand-over, whatever the box says then.
  withCsv.checked = new URLSearchParams(location.search).get('csv') === '1';
  // "Nota de cálculo" likewise (--nota, ?nota=1).
  withNote.checked = new URLSearchParams(location.search).get('nota') === '1';
  // "Hoja de cálculo" likewise (--excel, ?excel=1).
  withWorkbook.checked = new URLSearchParams(location.search).get('excel') === '1';
  // "Píxeles enteros" likewise (--escala-entera, ?enteros=1).
  wholePixels.checked = new URLSearchParams(location.search).get('enteros') === '1';
  // "Doble precisión" (--doble, ?doble=1) is asked at each evaluation and each report; the title
  // and the heading say when it holds.
  withDouble.checked = new URLSearchParams(location.search).get('doble') === '1';
  function showPrecision() {
    doubleShown.hidden = !withDouble.checked;
    document.title = withDouble.checked ? 'Cálculo de placas (doble precisión)' : 'Cálculo de placas';
  }
  showPrecision();

  // The keys with a name of their own that the program takes; any single character is taken too.
  // Tab is not among them: the program does nothing with it, and it moves to the page's controls.
  const namedKeys = new Set(['Enter', 'Escape', 'Esc', 'Backspace', 'ArrowLeft',
    'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Insert',
    'Delete', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10']);
  // Key-script names of the named keys, for the keys not yet read when the session is kept.
  const scriptNames = {
    Enter: 'Enter', Escape: 'Esc', Esc: 'Esc', Backspace: 'Bksp', ArrowLeft: 'Left',
    ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down', Home: 'Home', End: 'End',
    PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
  };
  for (let n = 1; n <= 10; ++n) scriptNames['F' + n] = 'F' + n;
  // The characters beyond ASCII that a key script holds and a keyboard types.
  const scriptCharacters = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥ƒáíóúñÑªº¿¬½¼¡«»ßµ±°·²';
  const keys = [];  // KeyboardEvent.key of every key not yet taken by the program, in order
  let wakeProgram = null;
  let running = false;     // the program runs and takes keys
  let unsaved = false;     // keys read since the last file was handed over
  let failureShown = false;
  let replayed = -1;       // keys of a continued session still to be replayed (-1: none)
  let given = { text: '', keys: 0 };  // the script the program was started with
  // Typed keys the program has taken from the page, from the first it may not have read yet: a
  // long command takes the next key into its own queue, and reads it only once it is over.
  let handed = [];
  let handedFrom = 0;  // typed keys read before handed[0]
  let frame = null;

  function say(text) { notice.textContent = text; }
  function cannotRun(text) {
    running = false;
    fault.textContent = text;
    fault.hidden = false;
    say('');
  }
  function focusCanvas() { if (running) canvas.focus({ preventScroll: true }); }

  // --- The screen's size ---

  // The screen in a room of `width` x `height` CSS pixels: `css` CSS pixels per screen pixel;
  // `whole` where that is a whole number of device pixels (the largest that fits, where it fits
  // the room to within 10 %, or always with "Píxeles enteros"); else `sharp`, the screen's size
  // in device pixels as 4 x 3 `units` and the whole scale it is enlarged to before it is brought
  // down (see drawSharp); `small` where not even 640 x 480 CSS pixels fit, the screen shrunk
  // smoothly to the room. Layouts are chosen by `rank`, the size the largest whole scale alone
  // would give: a few per cent more screen is not worth folding the controls away for.
  function scaleFor(width, height) {
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(width / 640, height / 480);
    const rank = fits < 1 ? Math.max(0.1, fits)
      : Math.max(1, Math.floor(fits * ratio + 1e-9)) / ratio;
    const sized = (scale) => Object.assign(scale, { rank });
    let units = Math.floor(Math.min(width * ratio / 4, height * ratio / 3) + 1e-9);
    // The browser keeps CSS lengths in 64ths of a pixel: a size that is not one (1108 device
    // pixels at 3 to the CSS pixel) would be filtered once more on its way to the display.
    const exact = (length) =>
      Math.abs(length * 64 / ratio - Math.round(length * 64 / ratio)) < 1e-6;
    for (let tried = units; tried >= 160 && tried > units - 64; --tried) {
      if (exact(4 * tried) && exact(3 * tried)) {
        units = tried;
        break;
      }
    }
    const whole = Math.floor(units / 160);
    if (whole < 1 || (wholePixels.checked && fits < 1)) {
      return sized({ css: Math.max(0.1, fits), whole: false, sharp: null, small: true });
    }
    if (wholePixels.checked || 10 * whole * 160 >= 9 * units) {
      return sized({ css: whole / ratio, whole: true, sharp: null, small: fits < 1 });
    }
    // Enlarged at least to the next whole scale above, and further below 2, where that would
    // leave the soft band of an edge reaching the centre of a pixel (3 at 1.6, 5 at 1.3).
    const prescale = Math.max(Math.ceil(units / 160), Math.ceil(units / (units - 160)));
    return sized({ css: units / 160 / ratio, whole: false, sharp: { units, prescale },
      small: fits < 1 });
  }

  // The screen drawn over the canvas at the display's own pixels, scaled sharp: each output
  // pixel is what linear filtering of the screen enlarged `prescale` times by nearest neighbour
  // gives, so that inside a screen pixel it is that pixel's colour exactly and at an edge at most
  // one device pixel mixes the two. Worked in whole numbers, as the desktop windows do.
  let sharpShown = null;  // {units, prescale, columns, rows, stretched, picture} while drawn
  function scaleTaps(inputs, outputs, prescale) {
    const taps = { first: new Uint16Array(outputs), second: new Uint16Array(outputs),
      share: new Uint16Array(outputs) };
    const last = inputs * prescale - 1;
    const over = 2 * outputs;
    for (let d = 0; d < outputs; ++d) {
      const at = (2 * d + 1) * prescale * inputs - outputs;
      const j0 = Math.min(Math.max(Math.floor(at / over), 0), last);
      const j1 = Math.min(j0 + 1, last);
      let first = Math.floor(j0 / prescale);
      let second = Math.floor(j1 / prescale);
      let share = Math.floor((at < 0 ? 0 : at % over) * 256 / over);
      if (first === second || share === 0) {
        second = first;
        share = 0;
      }
      taps.first[d] = first;
      taps.second[d] = second;
      taps.share[d] = share;
    }
    return taps;
  }
  // a and b mixed, `share` parts of 256 of b, each byte on its own.
  function blend(a, b, share) {
    const keep = 256 - share;
    const redBlue = (((a & 0xff00ff) * keep + (b & 0xff00ff) * share + 0x800080) >>> 8) &
      0xff00ff;
    const alphaGreen = ((((a >>> 8) & 0xff00ff) * keep + ((b >>> 8) & 0xff00ff) * share +
      0x800080) & 0xff00ff00);
    return (redBlue | alphaGreen) >>> 0;
  }
  function drawSharp() {
    if (sharpShown === null || frame === null) return;
    const { columns, rows, stretched, picture } = sharpShown;
    const width = view.width;
    const from = new Uint32Array(frame.data.buffer);
    for (let y = 0; y < 480; ++y) {
      const row = y * 640, out = y * width;
      for (let x = 0; x < width; ++x) {
        const a = from[row + columns.first[x]];
        stretched[out + x] = columns.share[x] === 0 ? a :
          blend(a, from[row + columns.second[x]], columns.share[x]);
      }
    }
    const to = new Uint32Array(picture.data.buffer);
    for (let y = 0; y < view.height; ++y) {
      const first = rows.first[y] * width, out = y * width;
      if (rows.share[y] === 0) {
        to.set(stretched.subarray(first, first + width), out);
      } else {
        const second = rows.second[y] * width, share = rows.share[y];
        for (let x = 0; x < width; ++x) {
          to[out + x] = blend(stretched[first + x], stretched[second + x], share);
        }
      }
    }
    view.getContext('2d').putImageData(picture, 0, 0);
  }
  // Shows the drawing over the canvas for `sharp` (from scaleFor), or takes it away for null.
  function showSharp(sharp) {
    if (sharp === null) {
      view.hidden = true;
      sharpShown = null;
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const width = 4 * sharp.units, height = 3 * sharp.units;
    if (sharpShown === null || sharpShown.units !== sharp.units ||
        sharpShown.prescale !== sharp.prescale) {
      view.width = width;
      view.height = height;
      sharpShown = { units: sharp.units, prescale: sharp.prescale,
        columns: scaleTaps(640, width, sharp.prescale),
        rows: scaleTaps(480, height, sharp.prescale),
        stretched: new Uint32Array(width * 480),
        picture: new ImageData(width, height) };
      drawSharp();
    }
    view.style.width = width / ratio + 'px';
    view.style.height = height / ratio + 'px';
    view.hidden = false;
    placeOnDevicePixels();
  }
  // The canvas's picture and the drawing over it, each on whole device pixels; again whenever
  // the page's layout settles anew (a scroll bar come or gone moves the screen by half a pixel).
  let shrunk = false;
  function placeOnDevicePixels() {
    if (shrunk) canvas.style.transform = '';
    else onDevicePixels(canvas, 2);
    if (!view.hidden) onDevicePixels(view, 0);
  }
  if (window.ResizeObserver) new ResizeObserver(placeOnDevicePixels).observe(document.body);
  // Moves `element` by less than a device pixel, so that the corner of its picture, `inset` CSS
  // pixels inside its box, is on a whole device pixel: elsewhere the browser would filter the
  // picture once more (a border of 2 CSS pixels is 2.5 device pixels at 125 %).
  function onDevicePixels(element, inset) {
    const ratio = window.devicePixelRatio || 1;
    element.style.transform = '';
    const place = element.getBoundingClientRect();
    const shift = (at) => (Math.round((at + inset) * ratio) - (at + inset) * ratio) / ratio;
    element.style.transform = 'translate(' + shift(place.left) + 'px, ' + shift(place.top) +
      'px)';
  }

  function fit() {
    const border = 4;
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    if (fitWithPad(width, height)) return;
    const heading = 26;
    // Beside: a column of 300 px; below: the controls' own height at this width; folded: the
    // whole window, the controls behind a button.
    zone.className = 'debajo';
    controls.style.width = Math.min(640, width - 16) + 'px';
    const below = controls.offsetHeight + 8;
    controls.style.width = '';
    const layouts = [
      ['al-lado', scaleFor(width - 16 - 316 - border, height - 16 - heading - border)],
      ['debajo', scaleFor(width - 16 - border, height - 16 - heading - below - border)],
      ['plegado', scaleFor(width - border, height - border - 44)],
    ];
    let [layout, scale] = layouts[0];
    for (const [name, candidate] of layouts.slice(1)) {
      if (candidate.rank > scale.rank + 1e-9) [layout, scale] = [name, candidate];
    }
    // No room for 640 x 480 (a phone): shrunk to the window, the controls and the pad under the
    // screen, reached by scrolling.
    const alone = scaleFor(width - 16 - border, height - 16 - heading - border);
    if (alone.small) [layout, scale] = ['debajo', alone];
    zone.className = layout + (layout === 'plegado' && fold.getAttribute('aria-expanded') ===
      'true' ? ' abierto' : '');
    fold.hidden = layout !== 'plegado';
    canvas.classList.toggle('suave', scale.small);
    canvas.style.width = 640 * scale.css + 'px';
    canvas.style.height = 480 * scale.css + 'px';
    shrunk = scale.small;
    showSharp(scale.sharp);
    placeOnDevicePixels();
    requestAnimationFrame(placeOnDevicePixels);
  }

  // --- The pad on phones and tablets ---

  // With the pad shown, the screen and every key of it are in view at once: the pad beside the
  // screen or below it, whichever leaves the screen larger, its keys sized to the room between
  // 40 and 56 CSS pixels; the other controls follow below, reached by scrolling. Returns false
  // where the pad is hidden, for the layouts of a keyboard.
  const PAD_GAP = 4;
  const PAD_KEY_LEAST = 40;
  const PAD_KEY_MOST = 56;
  function padCells() {
    let cells = 0;
    for (const key of pad.querySelectorAll('button')) cells += key.classList.contains('ancha') ? 2 : 1;
    return cells;
  }
  function padLayouts(width, height) {
    const margin = 16;
    const border = 4;  // the canvas's border, 2 CSS pixels each side
    const cells = padCells();
    const span = (count, key) => count * key + (count - 1) * PAD_GAP;
    const layouts = [];
    for (let columns = 4; columns <= 10; ++columns) {
      const rows = Math.ceil(cells / columns);
      // Beside: the keys as tall as the window lets them be, and square.
      const tall = Math.min(PAD_KEY_MOST, Math.floor((height - margin - (rows - 1) * PAD_GAP) / rows));
      if (tall >= PAD_KEY_LEAST) {
        const padWidth = span(columns, tall);
        layouts.push({ name: 'pad-al-lado', columns: columns, key: tall, high: tall,
          scale: scaleFor(width - margin - PAD_GAP * 2 - padWidth - border, height - margin - border) });
      }
      // Below: the keys share the window's width; the screen takes what their rows leave.
      const wide = Math.min(PAD_KEY_MOST * 2, Math.floor((width - margin - (columns - 1) * PAD_GAP) /
        columns));
      if (wide >= PAD_KEY_LEAST) {
        const padHeight = span(rows, PAD_KEY_LEAST);
        const scale = scaleFor(width - margin - border, height - margin - PAD_GAP * 2 - padHeight - border);
        // The rows then grow into the height the screen leaves, up to the tallest key.
        const left = height - margin - PAD_GAP * 2 - border - 480 * scale.css;
        const high = Math.max(PAD_KEY_LEAST, Math.min(PAD_KEY_MOST,
          Math.floor((left - (rows - 1) * PAD_GAP) / rows)));
        layouts.push({ name: 'pad-debajo', columns: columns, key: wide, high: high, scale: scale });
      }
    }
    return layouts;
  }
  function fitWithPad(width, height) {
    if (pad.hidden) return false;
    let best = null;
    for (const layout of padLayouts(width, height)) {
      // The larger screen; of equal ones, the first tried (the pad of fewer columns).
      if (best === null || layout.scale.css > best.scale.css + 1e-9) best = layout;
    }
    if (best === null) return false;
    zone.className = best.name;
    fold.hidden = true;
    pad.style.setProperty('--columnas', best.columns);
    pad.style.setProperty('--tecla', best.key + 'px');
    pad.style.setProperty('--alto', best.high + 'px');
    canvas.classList.toggle('suave', best.scale.small);
    canvas.style.width = 640 * best.scale.css + 'px';
    canvas.style.height = 480 * best.scale.css + 'px';
    shrunk = best.scale.small;
    showSharp(best.scale.sharp);
    placeOnDevicePixels();
    requestAnimationFrame(placeOnDevicePixels);
    return true;
  }

  // --- Files handed over ---

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    return link.href;
  }

  // A name every browser and system takes for a downloaded file: no folder, none of the
  // characters systems refuse, no leading dot (a hidden file) and no trailing dot or blank. A
  // name that is only its extension (an emptied report name) becomes "informe" with it.
  function downloadName(path) {
    let name = path.split('/').pop().replace(/[\\:*?"<>|\u0000-\u001f\u007f]/g, '_');
    if (/^\.[^.]*$/.test(name) && name.length > 1) name = 'informe' + name;
    name = name.replace(/^[. ]/, '_').replace(/[. ]$/, '_');
    return name === '' ? 'informe.txt' : name;
  }

  function listed(text) {
    const item = document.createElement('div');
    item.textContent = text;
    downloads.prepend(item);
  }

  // The type a download of `path` is given: the note opens as a page where a browser shows a
  // download; the rest is text but the workbook and the archive.
  function typeOf(path) {
    return path.endsWith('.html') ? 'text/html'
      : path.endsWith('.csv') ? 'text/csv'
      : path.endsWith('.xlsx') ? 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'
      : path.endsWith('.zip') ? 'application/zip' : 'text/plain';
  }

  // Hands over the files at `paths` (the report first) as one download: the file itself, or the
  // archive `archive` of them all (a Uint8Array) when there are several. Each is listed as a link
  // that downloads it again until the page is left, with its state: "en espera" while the
  // browser is not yet asked, "ofrecido" once it is, "guardado en la carpeta" once written into
  // the folder picked. It counts as delivered (a continued session does not hand it over again)
  // only once it has been offered or saved.
  function handOver(paths, archive, what) {
    const first = paths[0];
    const base = first.split('/').pop();
    const single = archive === null;
    const name = single ? downloadName(first) : downloadName(first).replace(/\.txt$/, '') + '.zip';
    const folderPath = first.slice(0, first.length - base.length);
    // Read now: the next report may write over these files before they are saved.
    const contents = single || folder !== null ? paths.map((path) => Module.FS.readFile(path)) : [];
    const blob = new Blob([single ? contents[0] : archive], { type: typeOf(name) });
    const entry = {
      path: single ? first : folderPath + name, name: name, url: URL.createObjectURL(blob),
      members: single ? null : paths.slice(), state: 'en espera',
      at: keysIn(recordText()),  // the keys read when the files were written
    };
    page.offered.push(entry);
    listOffer(entry, single ? what : what + (paths.length - 1) + ' archivos más: ',
      name === base || !single ? '' : ' (el navegador no admite el nombre "' + base + '")');
    if (firstReport === '') firstReport = base;
    unsaved = false;
    if (folder !== null) {
      saveInFolder(entry, paths, contents);
    } else {
      queueDownload(entry);
    }
  }

  function listOffer(entry, what, renamed) {
    const item = document.createElement('div');
    const link = document.createElement('a');
    link.href = entry.url;
    link.download = entry.name;
    link.textContent = entry.name;
    const state = document.createElement('span');
    item.append(what, link, renamed, ' — ', state);
    stateShown.set(entry, state);
    showState(entry, entry.state);
    downloads.prepend(item);
  }

  const stateShown = new WeakMap();  // the words in the list that say each one's state
  function showState(entry, state) {
    entry.state = state;
    stateShown.get(entry).textContent = state;
  }

  // A handed-over file is delivered: kept so, with the keys read when it was written.
  function delivered(entry) {
    deliveries.push({ at: entry.at, names: entry.members || [entry.path] });
    keepSession();
  }

  // Downloads are asked of the browser one at a time, a little apart: one that comes with many
  // others at once may be dropped, or held back behind a question to the user.
  const DOWNLOAD_SPACING = 250;  // ms
  const downloadQueue = [];
  let lastDownloadAt = -Infinity;
  let downloadTimer = null;
  function queueDownload(entry) {
    downloadQueue.push(entry);
    nextDownload();
  }
  function nextDownload() {
    if (downloadTimer !== null || downloadQueue.length === 0) return;
    const wait = lastDownloadAt + DOWNLOAD_SPACING - performance.now();
    if (wait > 0) {
      downloadTimer = setTimeout(() => {
        downloadTimer = null;
        nextDownload();
      }, wait);
      return;
    }
    const entry = downloadQueue.shift();
    const link = document.createElement('a');
    link.href = entry.url;
    link.download = entry.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    lastDownloadAt = performance.now();
    showState(entry, 'ofrecido');
    delivered(entry);
    nextDownload();
  }

  // --- Files saved straight into a folder ---

  // Where the browser lets a page write into a folder the user picks, "Guardar en una carpeta…"
  // is offered: from then on every file goes into it under its own name, as the program writes
  // it on a disk, one after another in the order written.
  let folder = null;
  let folderSaving = Promise.resolve();
  function useFolder(handle) {
    folder = handle;
    folderButton.textContent = 'Guardando en la carpeta «' + handle.name + '»';
    folderButton.disabled = true;
    say('Los archivos se guardan en la carpeta «' + handle.name + '».');
  }
  function saveInFolder(entry, paths, contents) {
    const into = folder;
    folderSaving = folderSaving.then(async () => {
      try {
        for (let k = 0; k < paths.length; ++k) {
          const file = await into.getFileHandle(downloadName(paths[k]), { create: true });
          const out = await file.createWritable();
          await out.write(contents[k]);
          await out.close();
        }
        showState(entry, 'guardado en la carpeta');
        delivered(entry);
      } catch (error) {
        say('No se pudo guardar ' + entry.name + ' en la carpeta «' + into.name + '» (' +
          error.message + '): se descarga.');
        queueDownload(entry);
      }
    });
  }
  if (typeof window.showDirectoryPicker === 'function') {
    folderButton.hidden = false;
    folderButton.addEventListener('click', () => {
      window.showDirectoryPicker({ id: 'placas', mode: 'readwrite' }).then(useFolder, () => {});
      focusCanvas();
    });
  }

  // --- The session kept over a reload ---

  function recordText() {
    if (!page.started || !Module.FS.analyzePath(RECORDED).exists) return '';
    return Module.FS.readFile(RECORDED, { encoding: 'utf8' });
  }

  // The key-script form of a key the page holds, "" for one no script can hold.
  function scriptForm(name) {
    if (name in scriptNames) return '{' + scriptNames[name] + '}';
    if (name === '{') return '{{';
    const code = name.codePointAt(0);
    if ((code >= 0x20 && code < 0x7f) || scriptCharacters.includes(name)) return name;
    return '';
  }

  // How many keys a key script holds.
  function keysIn(script) {
    let count = 0;
    for (let at = 0; at < script.length;) {
      const c = script[at];
      if (c === '\n' || c === '\r') {
        ++at;
      } else if (c === '{' && script[at + 1] === '{') {
        ++count;
        at += 2;
      } else if (c === '{') {
        ++count;
        const close = script.indexOf('}', at);
        at = close < 0 ? script.length : close + 1;
      } else {
        ++count;
        at += script.codePointAt(at) > 0xffff ? 2 : 1;
      }
    }
    return count;
  }

  // The keys read so far and those typed and not yet read, as one key script. While the program
  // still reads a script it was started with (a continued or loaded session), that whole script
  // stands for the keys read: a reload meanwhile keeps all of it.
  function sessionText() {
    const record = recordText();
    const recorded = keysIn(record);
    const read = recorded < given.keys ? given.text : record;
    // Of the typed keys taken, those read are in the record; the rest are kept after it.
    const typedRead = Math.max(0, recorded - given.keys);
    const drop = Math.min(handed.length, Math.max(0, typedRead - handedFrom));
    handed.splice(0, drop);
    handedFrom += drop;
    return read + handed.map(scriptForm).join('') + keys.map(scriptForm).join('');
  }

  function keepSession() {
    if (kept === null || !page.started || sessionId === '') return;
    const text = sessionText();
    if (keysIn(text) === 0 && kept.getItem(SESSION_PREFIX + sessionId) === null) return;
    try {
      kept.setItem(SESSION_PREFIX + sessionId, JSON.stringify({
        keys: text, time: Date.now(), first: firstReport, delivered: deliveries,
        proyecto: projectFieldValues(),
      }));
    } catch (error) {
      storageNote.textContent = STORAGE_REFUSED;
      storageNote.hidden = false;
    }
  }

  // --- The sessions kept, one for each tab ---

  // Each tab runs a session of its own, kept under its own name in the browser's storage with
  // the files delivered, so that two tabs never write over each other; the tab's session storage
  // says which one is the tab's over a reload. While a tab lives it holds a lock named after its
  // session: another tab then knows that session is running, and neither offers it nor takes it.
  const SESSION_PREFIX = 'placas-sesion:';
  const TAB_SESSION = 'placas-sesion-de-la-pestana';
  const SINGLE_SLOT = 'placas-sesion-en-curso';  // where earlier versions kept their one session
  const SESSIONS_KEPT = 8;
  let sessionId = '';
  let firstReport = '';   // the first report handed over, by which the session is offered
  let deliveries = [];    // {at, names}: the keys read when each delivered file was written
  let toMeetAgain = [];   // those of a continued session its replay has not written again yet
  let releaseSession = () => {};
  const locks = navigator.locks && typeof navigator.locks.request === 'function' ?
    navigator.locks : null;

  function newSessionId() {
    return Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
  }

  // The sessions kept in this browser, the newest first.
  function keptSessions() {
    if (kept === null) return [];
    const found = [];
    for (let at = 0; at < kept.length; ++at) {
      const name = kept.key(at);
      if (name === null || !name.startsWith(SESSION_PREFIX)) continue;
      try {
        const session = JSON.parse(kept.getItem(name));
        if (session !== null && typeof session.keys === 'string') {
          found.push({ id: name.slice(SESSION_PREFIX.length), keys: session.keys,
            time: Number(session.time) || 0, first: String(session.first || ''),
            delivered: Array.isArray(session.delivered) ? session.delivered : null,
            proyecto: session.proyecto !== null && typeof session.proyecto === 'object' ?
              session.proyecto : null });
        }
      } catch (error) {
        // Not one of ours as it should be: left alone.
      }
    }
    return found.sort((a, b) => b.time - a.time);
  }

  // An earlier version's one session becomes one of the sessions kept; its files were all
  // delivered as it counted them.
  function takeOverSingleSlot() {
    const old = takeItem(kept, SINGLE_SLOT);
    if (old === null || keysIn(old) === 0) return;
    kept.setItem(SESSION_PREFIX + newSessionId(), JSON.stringify({
      keys: old, time: Date.now(), first: '', delivered: null }));
  }

  // The sessions other tabs are running now.
  async function runningElsewhere() {
    if (locks === null) return new Set();
    try {
      const state = await locks.query();
      return new Set(state.held.map((lock) => lock.name).filter((name) => name !== undefined &&
        name.startsWith(SESSION_PREFIX)).map((name) => name.slice(SESSION_PREFIX.length)));
    } catch (error) {
      return new Set();
    }
  }

  // Makes `id` this tab's session, holding its lock; false when another tab holds it.
  async function holdSession(id) {
    if (locks === null) {
      sessionId = id;
      if (tab !== null) tab.setItem(TAB_SESSION, id);
      return true;
    }
    const held = await new Promise((resolve) => {
      locks.request(SESSION_PREFIX + id, { ifAvailable: true }, (lock) => {
        if (lock === null) {
          resolve(null);
          return undefined;
        }
        return new Promise((release) => resolve(release));
      }).catch(() => resolve(null));
    });
    if (held === null) return false;
    releaseSession();
    releaseSession = held;
    sessionId = id;
    if (tab !== null) tab.setItem(TAB_SESSION, id);
    return true;
  }

  // Only the newest sessions are kept, and never one that a tab is running.
  function forgetOldSessions(running) {
    if (kept === null) return;
    for (const session of keptSessions().slice(SESSIONS_KEPT)) {
      if (!running.has(session.id) && session.id !== sessionId) {
        kept.removeItem(SESSION_PREFIX + session.id);
      }
    }
  }

  function forgetSession() {
    if (kept !== null && sessionId !== '') kept.removeItem(SESSION_PREFIX + sessionId);
  }

  // How a kept session is offered: its time and its first report.
  function sessionLabel(session) {
    const when = new Date(session.time).toLocaleString('es-ES', { day: 'numeric',
      month: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' });
    return 'Continuar la sesión del ' + when + (session.first === '' ? ', sin informes' :
      ', informe ' + session.first);
  }

  // The files the replay of a continued session writes again: those delivered before, written
  // with the same keys read, are not handed over twice; any other is.
  function madeAgain(paths) {
    if (replayed < 0) return false;
    const at = keysIn(recordText());
    if (at > replayed) {
      replayed = -1;
      toMeetAgain = [];
      return false;
    }
    if (toMeetAgain === null) return true;  // an earlier version's session: all delivered
    const found = toMeetAgain.findIndex((done) => done.at === at &&
      paths.every((path) => done.names.includes(path)));
    if (found < 0) return false;
    toMeetAgain.splice(found, 1);
    return true;
  }

  // --- The program's side ---

  function giveKey(name) {
    if (!running) return;
    keys.push(name);
    keepSession();  // kept at once, before the program reads it or the page draws again
    if (wakeProgram !== null) {
      const wake = wakeProgram;
      wakeProgram = null;
      canvas.dataset.waiting = '0';
      page.wokeAt = performance.now();
      wake();
    }
  }

  const page = {
    firstFrameMs: null,  // from the start of the page to the first frame shown
    wokeAt: null,        // when a key last woke the waiting program (performance.now())
    waitedAt: null,      // when the program last began to wait for a key
    started: false,      // whether the program's files can be reached
    offered: [],         // {path, name, url} of every file handed over, in order
    remade: [],          // paths of the files a continued session wrote again, not handed over
    failures: [],        // every failure the program showed, in order
    status: null,        // the program's exit status once it has ended
    threads: 1,          // the threads the evaluation may use

    show(rgba, width, height) {
      if (frame === null) frame = context.createImageData(width, height);
      frame.data.set(rgba);
      context.putImageData(frame, 0, 0);
      drawSharp();
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now() - started;
    },
    takeKey() {
      if (keys.length === 0) return null;
      // The key after a failure starts the next command: the failure's words go.
      if (failureShown) {
        failureShown = false;
        say('');
      }
      unsaved = true;
      const name = keys.shift();
      if (scriptForm(name) !== '') handed.push(name);  // the program drops any other
      return name;
    },
    keyQueued() {
      keepSession();
      if (keys.length > 0) return Promise.resolve();
      page.waitedAt = performance.now();
      canvas.dataset.waiting = '1';
      return new Promise((resolve) => { wakeProgram = resolve; });
    },
    // A report written alone is offered as it comes; one written with other files comes with
    // them all in one archive (offerGroup). A continued session writes again what it had
    // written: those delivered are not handed over twice.
    offer(path) {
      if (madeAgain([path])) {
        page.remade.push(path);
        if (firstReport === '') firstReport = path.split('/').pop();
        return;
      }
      noteWritten(path);
      handOver([path], null, path.endsWith('.csv') ? 'Datos: '
        : path.endsWith('.html') ? 'Nota: '
        : path.endsWith('.xlsx') ? 'Hoja de cálculo: ' : 'Informe: ');
    },
    // The files of one report (the report first), with the archive of them all.
    offerGroup(paths, archive) {
      if (madeAgain(paths)) {
        page.remade.push(...paths);
        if (firstReport === '') firstReport = paths[0].split('/').pop();
        return;
      }
      for (const path of paths) noteWritten(path);
      handOver(paths, archive, 'Informe y ');
    },
    useFolder: useFolder,  // a folder handle, as "Guardar en una carpeta…" picks one
    session() { return sessionId; },  // this tab's session's name in the browser's storage
    persisted: null,  // whether the browser keeps the page's storage for good, once it says
    showCells(text) {
      cellsText = text;
      mirrorRows();
    },
    cellsText() { return cellsText; },
    printed: null,       // the name of the note last opened for printing
    dataFilesAsked() { return withCsv.checked; },
    noteAsked() { return withNote.checked; },
    workbookAsked() { return withWorkbook.checked; },
    inDoubleAsked() { return withDouble.checked; },
    // The file of the form "Proyecto", written now, while "Con proyecto" is ticked; else "".
    projectFile() {
      if (!withProject.checked) return '';
      writeProjectFile();
      return PROJECT_FILE;
    },
    // The program's answer to a reading of a project file (WebProjectCheck.h).
    projectRead(fault, values) {
      projectAnswer = { fault: fault, values: values === '' ? null : JSON.parse(values) };
    },
    failed(message) {
      page.failures.push(message);
      failureShown = true;
      say(message);
      listed(message);
    },
    scriptFault: '',  // set by the program's check of a picked script
    ended(status) {
      running = false;
      handed = [];  // every key taken was read: the record holds them
      page.status = status;
      canvas.dataset.waiting = '0';
      say('El programa ha terminado' + (status === 0 ? '.' :
        ': algún archivo no se pudo guardar (estado ' + status + ').'));
      hintShown(false);
      again.hidden = false;
      goOn.hidden = kept === null;
      fit();
      // The button takes the focus as it is shown, so that no key lands between the two.
      endedAt = performance.now();
      again.focus();
      // Kept once the program has finished ending and closed its files, without the closing
      // Esc: continuing carries on where the session stopped.
      setTimeout(keepSession, 0);
    },
  };

  // --- The keyboard and the controls ---

  canvas.addEventListener('keydown', (event) => {
    if (!running || event.key === 'F11' || event.key === 'F12') return;
    const character = [...event.key].length === 1;
    // Ctrl and Cmd shortcuts stay the browser's; Ctrl with Alt is AltGr, which types characters.
    const shortcut = event.metaKey || (event.ctrlKey && !(event.altKey && character));
    if (shortcut || !(character || namedKeys.has(event.key))) return;
    event.preventDefault();
    giveKey(event.key);
  });
  // The hint is always there, only shown or not, so that a click that takes the focus from the
  // screen never moves the button under the pointer.
  focusNote.textContent = 'Haga clic en la pantalla (o vuelva a ella con Tab) para escribir en ella.';
  function hintShown(shown) { focusNote.style.visibility = shown ? 'visible' : 'hidden'; }
  hintShown(false);
  canvas.addEventListener('blur', () => hintShown(running));
  canvas.addEventListener('focus', () => hintShown(false));
  canvas.addEventListener('mousedown', () => canvas.focus());

  // The pad gives each key through the same path as a typed one.
  const padKeys = { '{Enter}': 'Enter', '{Esc}': 'Escape', '{Del}': 'Delete',
    '{Bksp}': 'Backspace', '{Left}': 'ArrowLeft', '{Right}': 'ArrowRight' };
  pad.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (button === null) return;
    const key = button.dataset.key;
    giveKey(padKeys[key] || key);
    if (typing) typingField.focus({ preventScroll: true });
    else focusCanvas();
  });
  function padShown(shown) {
    pad.hidden = !shown;
    showPad.setAttribute('aria-pressed', shown ? 'true' : 'false');
    showPad.textContent = shown ? 'Ocultar el teclado en pantalla' : 'Teclado en pantalla';
    fit();
  }
  showPad.addEventListener('click', () => {
    padShown(pad.hidden);
    focusCanvas();
  });
  // "Teclado" brings up the system's keyboard through a field of the pad's: each character typed
  // there (or composed, or dictated) goes to the program as a key, and the field stays empty.
  // While it is up, a tap on the pad's keys leaves it up; a click on the screen, or the focus
  // taken anywhere but the pad, puts it away.
  const typingField = element('campo-teclas');
  let typing = false;
  element('teclado-sistema').addEventListener('click', () => {
    typing = true;
    typingField.focus({ preventScroll: true });
  });
  typingField.addEventListener('blur', (event) => {
    if (event.relatedTarget !== null && !pad.contains(event.relatedTarget)) typing = false;
  });
  canvas.addEventListener('pointerdown', () => { typing = false; });
  typingField.addEventListener('beforeinput', (event) => {
    event.preventDefault();
    if (event.inputType === 'deleteContentBackward') giveKey('Backspace');
    else if (event.inputType === 'deleteContentForward') giveKey('Delete');
    else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') giveKey('Enter');
    else if (typeof event.data === 'string') for (const character of event.data) giveKey(character);
  });
  // A composition (an accent, a dictated word) can only end as text in the field: taken from there.
  typingField.addEventListener('input', () => {
    for (const character of typingField.value) giveKey(character);
    typingField.value = '';
  });
  // Keys with names, from a keyboard joined to the phone or the keyboard's own Enter; the
  // characters come as input, above.
  typingField.addEventListener('keydown', (event) => {
    if (!namedKeys.has(event.key) || event.key === 'Tab' || event.isComposing) return;
    event.preventDefault();
    giveKey(event.key);
  });

  // A touch screen without a fine pointer has no keyboard to type with, as a rule.
  padShown(navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches);

  saveImage.addEventListener('click', () => {
    canvas.toBlob((blob) => download(blob, 'placas.png'), 'image/png');
    focusCanvas();
  });
  fullScreen.addEventListener('click', () => {
    const done = () => focusCanvas();
    if (document.fullscreenElement) {
      document.exitFullscreen().then(done, done);
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().then(done, () => {
        say('El navegador no deja usar la pantalla completa aquí.');
        done();
      });
    }
    focusCanvas();
  });
  document.addEventListener('fullscreenchange', () => {
    fullScreen.textContent = document.fullscreenElement ? 'Salir de la pantalla completa' :
      'Pantalla completa';
    fit();
  });
  fold.addEventListener('click', () => {
    const open = fold.getAttribute('aria-expanded') !== 'true';
    fold.setAttribute('aria-expanded', open ? 'true' : 'false');
    fit();
    if (open) controls.querySelector('button:not([hidden]), input')?.focus();
    else focusCanvas();
  });
  fold.setAttribute('aria-expanded', 'false');
  // After Esc: the same session again from its keys, or a new one. Keys typed ahead of the end
  // (as a script types them) reach the focused button within moments: those press nothing.
  let endedAt = -Infinity;
  for (const button of [again, goOn]) {
    button.addEventListener('keydown', (event) => {
      if (event.timeStamp - endedAt < 500) event.preventDefault();
    });
  }
  again.addEventListener('click', () => {
    forgetSession();
    if (tab !== null) tab.removeItem(TAB_SESSION);
    location.reload();
  });
  goOn.addEventListener('click', () => {
    if (tab !== null) tab.setItem(CONTINUE, '1');
    location.reload();
  });
  for (const [box, word] of [[withCsv, 'csv'], [withNote, 'nota'], [withWorkbook, 'excel'],
                             [withDouble, 'doble']]) {
    box.addEventListener('change', () => {
      const address = new URL(location.href);
      if (box.checked) address.searchParams.set(word, '1');
      else address.searchParams.delete(word);
      history.replaceState(null, '', address);
      showPrecision();
      focusCanvas();
    });
  }
  wholePixels.addEventListener('change', () => {
    const address = new URL(location.href);
    if (wholePixels.checked) address.searchParams.set('enteros', '1');
    else address.searchParams.delete('enteros');
    history.replaceState(null, '', address);
    fit();
    focusCanvas();
  });
  saveSession.addEventListener('click', () => {
    if (!page.started) return;
    const keys = Module.FS.analyzePath(RECORDED).exists ? Module.FS.readFile(RECORDED) : [];
    const url = download(new Blob([keys], { type: 'text/plain' }), 'sesion.placas');
    page.offered.push({ path: RECORDED, name: 'sesion.placas', url: url });
    unsaved = false;
    focusCanvas();
  });
  loadSession.addEventListener('click', () => sessionFile.click());
  sessionFile.addEventListener('change', () => {
    const file = sessionFile.files[0];
    sessionFile.value = '';
    if (file !== undefined) loadPicked(file);
  });
  // A session file picked or dropped: checked by the program, then run after a reload.
  async function loadPicked(file) {
    focusCanvas();
    if (!page.started) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Checked by the program under the name it was picked with, as the command line names it.
    const name = downloadName(file.name);
    const fault = checkScript(name, bytes);
    if (fault !== '') {
      say(fault);
      return;
    }
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768) {
      text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    }
    try {
      tab.setItem(PENDING, JSON.stringify({ name: name, bytes: text }));
    } catch (error) {
      say('La sesión "' + name + '" no se puede cargar: el navegador no deja guardarla en la ' +
        'página (es demasiado grande, o los datos de este sitio están bloqueados).');
      return;
    }
    unsaved = false;
    location.reload();
  }
  // Leaving with keys that are in no file yet asks first.
  window.addEventListener('beforeunload', (event) => {
    keepSession();
    if (running && (unsaved || keys.length > 0)) {
      event.preventDefault();
      event.returnValue = '';
    }
  });
  // A page left may be kept whole by the browser, to come back to at once: it lets its session
  // go meanwhile, so that a tab opened meanwhile may continue it, and takes it back when shown.
  window.addEventListener('pagehide', () => {
    keepSession();
    releaseSession();
    releaseSession = () => {};
  });
  window.addEventListener('pageshow', (event) => {
    if (event.persisted && sessionId !== '') {
      holdSession(sessionId).then((held) => { if (!held) holdSession(newSessionId()); });
    }
  });
  window.addEventListener('resize', fit);
  // A phone turned, or its toolbar shown or hidden, may tell the window's new height only after
  // the resize: the layout is made again once the frame after it comes.
  window.addEventListener('resize', () => requestAnimationFrame(fit));
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);

  // --- Around the page: a dropped file, a link of the session, the note printed, the screen
  // copied, its text for a screen reader ---

  // A session file (a key script) let go anywhere on the page is loaded as a picked one.
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('soltando');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('soltando');
  });
  document.addEventListener('drop', (event) => {
    document.body.classList.remove('soltando');
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    if (file.name.toLowerCase().endsWith('.toml')) {
      if (!projectDialog.open) projectDialog.showModal();
      loadProject(file);
    } else {
      loadPicked(file);
    }
  });

  // The link carries the keys read so far in its fragment (#teclas=), which no server sees:
  // "z" and the key script deflated, where the browser can, else "t" and the script as it is,
  // both in base64url. Opened, the link's script is checked as a loaded file is and replayed.
  const LINK_FIELD = 'teclas';
  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(plain, (c) => c.charCodeAt(0));
  }
  async function through(stream, bytes) {
    const out = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(out).arrayBuffer());
  }
  async function sessionLink() {
    const bytes = Module.FS.analyzePath(RECORDED).exists ? Module.FS.readFile(RECORDED)
      : new Uint8Array(0);
    const address = new URL(location.href);
    address.hash = '';
    if (typeof CompressionStream === 'function') {
      address.hash = LINK_FIELD + '=z' + toBase64Url(await through(new CompressionStream('deflate'), bytes));
    } else {
      address.hash = LINK_FIELD + '=t' + toBase64Url(bytes);
    }
    return address.href;
  }
  // The script a link carries: null without one, else {bytes} or {fault}.
  async function linkScript() {
    const found = new URLSearchParams(location.hash.slice(1)).get(LINK_FIELD);
    if (found === null) return null;
    // Replayed once: a reload then continues the session, as after any other.
    history.replaceState(null, '', location.pathname + location.search);
    try {
      if (found[0] === 't') return { bytes: fromBase64Url(found.slice(1)) };
      if (found[0] !== 'z') throw new Error('unknown form');
      if (typeof DecompressionStream !== 'function') {
        return { fault: 'Este navegador no sabe descomprimir el enlace de la sesión: ábralo en ' +
          'otro más reciente, o cargue la sesión desde su archivo.' };
      }
      return { bytes: await through(new DecompressionStream('deflate'), fromBase64Url(found.slice(1))) };
    } catch (error) {
      return { fault: 'El enlace de la sesión está dañado (quizá cortado al copiarlo): no se ' +
        'puede repetir.' };
    }
  }
  // A link opened in the tab of the page itself changes only the address's fragment: the page
  // starts again to replay it.
  window.addEventListener('hashchange', () => {
    if (new URLSearchParams(location.hash.slice(1)).has(LINK_FIELD)) location.reload();
  });
  const linkBox = element('enlace-caja');
  const linkText = element('enlace');
  element('copiar-enlace').addEventListener('click', async () => {
    if (!page.started) return;
    const link = await sessionLink();
    linkText.value = link;
    linkBox.hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      say('Enlace copiado: abierto, repite esta sesión.');
      focusCanvas();
    } catch (error) {
      // Without the clipboard the link is there to be copied by hand.
      say('El navegador no deja copiar el enlace: selecciónelo y cópielo a mano.');
      linkText.focus();
      linkText.select();
    }
  });

  // The last note written opens for printing, in a frame of the page's own.
  const printNote = element('imprimir-nota');
  let lastNote = null;  // {name, blob} of the last note written
  function noteWritten(path) {
    if (!path.endsWith('.html')) return;
    lastNote = { name: downloadName(path), blob: new Blob([Module.FS.readFile(path)], { type: 'text/html' }) };
    printNote.hidden = false;
  }
  printNote.addEventListener('click', () => {
    if (lastNote === null) return;
    element('impresion')?.remove();
    const frame = document.createElement('iframe');
    frame.id = 'impresion';
    frame.title = 'Nota para imprimir: ' + lastNote.name;
    frame.style.cssText = 'position: fixed; right: 0; bottom: 0; width: 0; height: 0; border: 0;';
    frame.src = URL.createObjectURL(lastNote.blob);
    frame.addEventListener('load', () => {
      page.printed = lastNote.name;
      frame.contentWindow.focus();
      frame.contentWindow.print();
    });
    document.body.appendChild(frame);
  });

  // The screen copied as a PNG picture, for pasting into a document or a message.
  element('copiar-imagen').addEventListener('click', async () => {
    try {
      if (typeof ClipboardItem !== 'function') throw new Error('no ClipboardItem');
      const picture = new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': picture })]);
      say('Imagen de la pantalla copiada.');
    } catch (error) {
      say('El navegador no deja copiar la imagen aquí: use "Guardar imagen".');
    }
    focusCanvas();
  });

  // The screen's 80 x 30 cells as text, for a screen reader: shown and read out (aria-live) only
  // with its box ticked, which the browser remembers. The program gives the text as it begins to
  // wait for a key; each row is a line of its own, so that a reader says only the rows changed.
  const mirror = element('espejo');
  const withMirror = element('con-espejo');
  const MIRROR = 'placas-espejo';
  let cellsText = '';
  function mirrorShown(shown) {
    mirror.hidden = !shown;
    mirror.setAttribute('aria-live', shown ? 'polite' : 'off');
    if (kept !== null) {
      if (shown) kept.setItem(MIRROR, '1');
      else kept.removeItem(MIRROR);
    }
    if (shown) mirrorRows();
  }
  function mirrorRows() {
    if (mirror.hidden) return;
    const rows = cellsText.split('\n').slice(0, 30);
    while (mirror.children.length < rows.length) mirror.appendChild(document.createElement('div'));
    rows.forEach((row, at) => {
      const line = mirror.children[at];
      if (line.textContent !== row) line.textContent = row;
    });
  }
  withMirror.checked = kept !== null && kept.getItem(MIRROR) === '1';
  withMirror.addEventListener('change', () => {
    mirrorShown(withMirror.checked);
    focusCanvas();
  });
  mirrorShown(withMirror.checked);

  // --- The form "Proyecto" ---

  // What the form holds is written as a project file in the program's file system, in the
  // order docs/proyecto.md gives, a field left empty leaving its key out (its default). The
  // program reads it as --proyecto reads a file: as the form is changed, to say next to it what
  // the command line would say of it, and at each report while "Con proyecto" is ticked. The
  // form is kept in the browser's storage as it is typed, and with the session.
  const projectDialog = element('proyecto');
  const projectForm = element('proyecto-datos');
  const openProject = element('abrir-proyecto');
  const withProject = element('con-proyecto');
  const projectFault = element('proyecto-fallo');
  const projectNote = element('proyecto-aviso');
  const projectPicked = element('archivo-proyecto');
  const projectActions = element('proyecto-acciones');
  const PROJECT_FOLDER = '/proyecto';
  const PROJECT_FILE = PROJECT_FOLDER + '/proyecto.toml';
  const PROJECT_PICKED = PROJECT_FOLDER + '/cargado';
  const PROJECT_KEPT = 'placas-proyecto';
  // Each field's table and key, and how its value is written: a text in quotes, a number as a
  // number (a decimal comma taken for the point), a date as a date where it is one.
  const PROJECT_FIELDS = [
    ['proyecto', 'obra', 'texto'], ['proyecto', 'elemento', 'texto'],
    ['proyecto', 'autor', 'texto'], ['proyecto', 'revision', 'texto'],
    ['proyecto', 'fecha', 'fecha'],
    ['norma', 'gamma_c', 'numero'], ['norma', 'gamma_s', 'numero'],
    ['norma', 'alpha_cc', 'numero'],
    ['materiales', 'fck', 'numero'], ['materiales', 'fyk', 'numero'],
    ['materiales', 'recubrimiento', 'numero'], ['materiales', 'diametro', 'numero'],
    ['materiales', 'capa_exterior', 'texto'],
    ...[1, 2, 3, 4, 5, 6].map((n) => ['casos', String(n), 'texto']),
    ['coeficientes', 'gamma_g', 'numero'], ['coeficientes', 'gamma_q', 'numero'],
    ['coeficientes', 'psi_2', 'numero'],
    ['flecha', 'fluencia', 'numero'], ['flecha', 'limite', 'numero'],
    ['punzonamiento', 'lado', 'numero'],
  ].map(([table, key, kind]) => ({ table, key, kind,
    input: element(table === 'casos' ? 'p-caso-' + key : 'p-' + key) }));

  withProject.checked = new URLSearchParams(location.search).get('proyecto') === '1';
  function showProjectUse() {
    openProject.textContent = withProject.checked ? 'Proyecto… (en uso)' : 'Proyecto…';
  }
  showProjectUse();

  function projectFieldValues() {
    const values = {};
    for (const field of PROJECT_FIELDS) values[field.input.id] = field.input.value;
    return values;
  }
  function setProjectFields(values) {
    for (const field of PROJECT_FIELDS) {
      if (typeof values[field.input.id] === 'string') field.input.value = values[field.input.id];
    }
  }
  // The form filled from the values the program read from a file (ProjectValues.h).
  function fillFromProject(values) {
    for (const field of PROJECT_FIELDS) {
      const value = field.table === 'casos' ? values.casos[Number(field.key) - 1]
        : values[field.key];
      field.input.value = typeof value === 'number' ? String(value) : value;
    }
  }
  // With the session too once it runs (or has ended): before, while the kept sessions are
  // offered, this tab's session has no keys of its own to keep with it.
  function keepProject() {
    keepProjectForm();
    if (running || page.status !== null) keepSession();
  }
  function keepProjectForm() {
    if (kept !== null) {
      try {
        kept.setItem(PROJECT_KEPT, JSON.stringify(projectFieldValues()));
      } catch (error) {
        storageNote.textContent = STORAGE_REFUSED;
        storageNote.hidden = false;
      }
    }
  }
  // A stored form comes back at once; the program gives the defaults of a new one once loaded.
  let projectStored = null;
  try {
    projectStored = kept === null ? null : JSON.parse(kept.getItem(PROJECT_KEPT) || 'null');
  } catch (error) {
    projectStored = null;  // not one of ours as it should be: the defaults
  }
  if (projectStored === null || typeof projectStored !== 'object') projectStored = null;
  else setProjectFields(projectStored);

  function tomlText(text) {
    return JSON.stringify(text).replace(/\u007f/g, '\\u007f');
  }
  function tomlValue(field, typed) {
    if (field.kind === 'numero') {
      const number = typed.replace(',', '.');
      // Written as the number it reads as; anything else goes as typed, in quotes, for the
      // program to say that it is no number.
      if (/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(number) && isFinite(Number(number))) {
        return String(Number(number));
      }
      return tomlText(typed);
    }
    if (field.kind === 'fecha' && /^\d{4}-\d{2}-\d{2}$/.test(typed)) return typed;
    return tomlText(typed);
  }
  // The form as a project file: its text and the field written on each line.
  function projectToml() {
    const lines = ['# Proyecto de placas (docs/proyecto.md), escrito por su página.'];
    const fieldAt = new Map();
    let table = '';
    for (const field of PROJECT_FIELDS) {
      const typed = field.input.value.trim();
      if (typed === '') continue;
      if (field.table !== table) {
        lines.push('', '[' + field.table + ']');
        table = field.table;
      }
      lines.push(field.key + ' = ' + tomlValue(field, typed));
      fieldAt.set(lines.length, field.input);
    }
    return { text: lines.join('\n') + '\n', fieldAt };
  }

  // The program's reading of the project file at `path`: {fault, values}.
  let projectAnswer = null;
  function readProject(path) {
    projectAnswer = { fault: 'El programa no ha leído el proyecto.', values: null };
    Module.ccall('placas_read_project', null, ['string'], [path]);
    return projectAnswer;
  }
  function writeProjectFile() {
    const written = projectToml();
    Module.FS.mkdirTree(PROJECT_FOLDER);
    Module.FS.writeFile(PROJECT_FILE, written.text);
    return written;
  }
  // The form checked as the command line would check its file: "" or the program's line,
  // shown next to the form with the field it is about marked.
  function checkProject() {
    if (!page.started) return '';
    const { fieldAt } = writeProjectFile();
    const fault = readProject(PROJECT_FILE).fault;
    showProjectFault(fault, fieldAt);
    return fault;
  }
  function showProjectFault(fault, fieldAt) {
    for (const field of PROJECT_FIELDS) {
      field.input.removeAttribute('aria-invalid');
      field.input.removeAttribute('aria-describedby');
    }
    projectFault.textContent = fault;
    projectFault.hidden = fault === '';
    const place = /^[^:]*:(\d+):\d+: /.exec(fault);
    const input = place === null ? undefined : fieldAt.get(Number(place[1]));
    // Said under the field it is about, else above the buttons that load and download.
    if (input !== undefined) {
      input.setAttribute('aria-invalid', 'true');
      input.setAttribute('aria-describedby', 'proyecto-fallo');
      input.after(projectFault);
    } else {
      projectActions.before(projectFault);
    }
  }
  function projectReady() {
    if (projectStored === null) {
      Module.FS.mkdirTree(PROJECT_FOLDER);
      Module.FS.writeFile(PROJECT_FILE, '');
      const defaults = readProject(PROJECT_FILE);
      if (defaults.values !== null) fillFromProject(defaults.values);
    }
    checkProject();
  }

  projectForm.addEventListener('input', keepProject);
  projectForm.addEventListener('change', (event) => {
    if (event.target === withProject || event.target === projectPicked) return;
    keepProject();
    projectNote.textContent = '';
    checkProject();
  });
  withProject.addEventListener('change', () => {
    const address = new URL(location.href);
    if (withProject.checked) address.searchParams.set('proyecto', '1');
    else address.searchParams.delete('proyecto');
    history.replaceState(null, '', address);
    showProjectUse();
    checkProject();
  });
  // Enter in a field sends nothing anywhere: the form closes by its button, or Esc.
  projectForm.addEventListener('submit', (event) => event.preventDefault());
  element('cerrar-proyecto').addEventListener('click', () => projectDialog.close());
  openProject.addEventListener('click', () => {
    projectDialog.showModal();
    checkProject();
  });
  element('descargar-proyecto').addEventListener('click', () => {
    if (!page.started) return;
    if (checkProject() !== '') {
      projectNote.textContent = 'Corrija el proyecto antes de descargarlo.';
      return;
    }
    const url = download(new Blob([projectToml().text], { type: 'application/toml' }),
      'proyecto.toml');
    page.offered.push({ path: PROJECT_FILE, name: 'proyecto.toml', url: url });
    projectNote.textContent = 'Proyecto descargado como proyecto.toml.';
  });
  element('cargar-proyecto').addEventListener('click', () => projectPicked.click());
  projectPicked.addEventListener('change', () => {
    const file = projectPicked.files[0];
    projectPicked.value = '';
    if (file !== undefined) loadProject(file);
  });
  // A project file picked or dropped: read by the program into the form, or refused with its
  // line, the form left as it was.
  async function loadProject(file) {
    if (!page.started) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = downloadName(file.name);
    Module.FS.mkdirTree(PROJECT_PICKED);
    Module.FS.writeFile(PROJECT_PICKED + '/' + name, bytes);
    const answer = readProject(PROJECT_PICKED + '/' + name);
    Module.FS.unlink(PROJECT_PICKED + '/' + name);
    if (answer.values === null) {
      showProjectFault(answer.fault, new Map());
      projectNote.textContent = 'No se ha cargado ' + name + ': el formulario sigue como estaba.';
      return;
    }
    fillFromProject(answer.values);
    keepProject();
    checkProject();
    projectNote.textContent = 'Cargado ' + name + '.';
  }

  // --- Starting the program ---

  // "" or the program's fault (in Spanish) for the script `bytes`, checked as file `name`.
  function checkScript(name, bytes) {
    Module.FS.mkdirTree(PICKED);
    Module.FS.writeFile(PICKED + '/' + name, bytes);
    const folder = Module.FS.cwd();
    Module.FS.chdir(PICKED);
    Module.ccall('placas_check_key_script', null, ['string'], [name]);
    Module.FS.chdir(folder);
    Module.FS.unlink(PICKED + '/' + name);
    return page.scriptFault;
  }

  function run(script) {
    offerBox.hidden = true;
    running = true;
    const args = ['--record', RECORDED];
    if (script !== null) {
      Module.FS.writeFile(script.path, script.bytes);
      args.push('--keys', script.path);
      const text = new TextDecoder().decode(script.bytes);
      given = { text: text, keys: keysIn(text) };
    }
    canvas.focus({ preventScroll: true });
    Module.callMain(args);
  }

  // Once the program is loaded: a loaded session, a continued one, the offer to continue, or a
  // new session.
  async function ready() {
    Module.FS.mkdirTree(PICKED);
    Module.FS.chdir(WORK_FOLDER);
    page.started = true;
    projectReady();
    chooseSession();
  }

  // This tab's session: the one it ran before a reload, unless another tab (a copy of this one)
  // runs it now; then a linked one, a loaded one, a continued one, the offer of those kept, or a
  // new one.
  async function chooseSession() {
    if (kept !== null) takeOverSingleSlot();
    const running = await runningElsewhere();
    const own = tab !== null ? tab.getItem(TAB_SESSION) : null;
    if (own === null || running.has(own) || !(await holdSession(own))) {
      await holdSession(newSessionId());
    }
    otherTab.hidden = running.size === 0;
    forgetOldSessions(running);
    const linked = pending === null ? await linkScript() : null;
    if (linked !== null && linked.fault === undefined) {
      const fault = checkScript('enlace.txt', linked.bytes);
      if (fault === '') {
        await startAfresh();
        run({ path: PICKED + '/enlace.txt', bytes: linked.bytes });
        return;
      }
      say(fault);
    } else if (linked !== null) {
      say(linked.fault);
    }
    if (pending !== null) {
      const bytes = Uint8Array.from(pending.bytes, (c) => c.charCodeAt(0));
      await startAfresh();
      run({ path: PICKED + '/' + pending.name, bytes: bytes });
      return;
    }
    const offered = keptSessions().filter((session) => !running.has(session.id) &&
      keysIn(session.keys) > 0);
    const mine = offered.find((session) => session.id === sessionId);
    if (offered.length === 0) {
      run(null);
    } else if (continuing && mine !== undefined) {
      resume(mine);
    } else {
      showKeptSessions(offered);
    }
  }

  // A new session, under a name of its own: the one this tab ran stays kept, and offered.
  async function startAfresh() {
    if (kept !== null && kept.getItem(SESSION_PREFIX + sessionId) !== null) {
      await holdSession(newSessionId());
    }
  }

  // The kept sessions, the newest first, each a button that continues it, and "Empezar de nuevo".
  function showKeptSessions(sessions) {
    keptList.replaceChildren();
    for (const [at, session] of sessions.entries()) {
      const button = document.createElement('button');
      button.type = 'button';
      if (at === 0) button.id = 'continuar';
      button.className = 'sesion-guardada';
      button.dataset.session = session.id;
      button.textContent = sessionLabel(session);
      button.onclick = () => resume(session);
      keptList.append(button);
    }
    offerBox.hidden = false;
    fit();
    element('empezar').onclick = async () => {
      await startAfresh();
      run(null);
    };
    element('continuar').focus();
  }

  // Continues `session`, this tab's or one a closed tab kept (this tab then takes it over; one
  // that another tab has taken meanwhile is continued here as a copy).
  async function resume(session) {
    offerBox.hidden = true;
    if (session.id !== sessionId && !(await holdSession(session.id))) {
      await holdSession(newSessionId());
    }
    const bytes = new TextEncoder().encode(session.keys);
    const fault = checkScript('continuada.txt', bytes);
    if (fault !== '') {
      say('La sesión guardada no se puede continuar (' + fault + '): empieza una nueva.');
      await startAfresh();
      run(null);
      return;
    }
    // The session's form comes back with it, before its replay writes its reports again.
    if (session.proyecto !== null) {
      setProjectFields(session.proyecto);
      keepProjectForm();  // the session itself is kept once it runs
      checkProject();
    }
    replayed = keysIn(session.keys);
    firstReport = session.first;
    deliveries = session.delivered === null ? [] : session.delivered.slice();
    toMeetAgain = session.delivered === null ? null : session.delivered.slice();
    run({ path: CONTINUED, bytes: bytes });
  }

  // Threads share the program's memory, which a browser allows only to a page that is
  // cross-origin isolated (served with the headers Cross-Origin-Opener-Policy: same-origin and
  // Cross-Origin-Embedder-Policy: require-corp). There the program on threads is loaded, with a
  // worker for each core but the page's own, which follows the evaluation; anywhere else (the
  // page in one file, a host that sends neither header) the program on one thread.
  const cores = navigator.hardwareConcurrency || 1;
  const threaded = !window.placasSingleFile && window.crossOriginIsolated === true &&
    typeof SharedArrayBuffer === 'function' && cores > 1;
  page.threads = threaded ? Math.min(Math.max(cores - 1, 2), 16) : 1;
  const programName = threaded ? 'placas_page_threads' : 'placas_page';
  const PROGRAM_MISSING = 'No se pudo cargar el programa (' + programName + '.wasm): compruebe ' +
    'que el sitio está completo (scripts/web --build lo construye) y vuelva a cargar la página.';
  window.Module = {
    placasPage: page,
    placasThreads: threaded ? page.threads : 0,  // the workers started before the program runs
    noInitialRun: true,
    onRuntimeInitialized: ready,
    print: (text) => console.log(text),
    // What the program says on its error stream is for the command line (in English): a warning
    // in the console. The page says each failure in Spanish, as the screen does.
    printErr: (text) => console.warn(text),
    onAbort: () => { if (!page.started) cannotRun(PROGRAM_MISSING); else {
      cannotRun('El programa se ha detenido por un error: vuelva a cargar la página (la ' +
        'sesión se puede continuar).');
    } },
  };

  fit();
  if (kept === null) {
    storageNote.textContent = STORAGE_REFUSED;
    storageNote.hidden = false;
  } else if (navigator.storage && typeof navigator.storage.persist === 'function') {
    // Kept for good where the browser grants it, not cleared when space runs short.
    navigator.storage.persist().then((granted) => { page.persisted = granted; }, () => {
      page.persisted = false;
    });
  }
  if (location.protocol === 'file:' && !window.placasSingleFile) {
    cannotRun('Esta página no funciona abierta como archivo: sírvala con scripts/web y ábrala ' +
      'en la dirección que indica, o abra placas.html, que funciona sin servidor.');
    return;
  }
  if (!window.placasSingleFile) {
    const program = document.createElement('script');
    program.src = programName + '.js';
    program.onerror = () => cannotRun(PROGRAM_MISSING);
    document.body.appendChild(program);
    // Served, the site installs as an app and works offline after the first visit; opened as a
    // file it has neither (a browser takes them only from a server).
    if (location.protocol.startsWith('http')) {
      const manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'manifest.webmanifest';
      document.head.appendChild(manifest);
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }
})();
