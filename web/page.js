// The page around the program: the canvas, the keys, the downloads, the options. The program
// calls Module.placasPage (src/host/page/WebPresenter.cpp) for the first three.
'use strict';

(function () {
  const started = performance.now();
  const canvas = document.getElementById('pantalla');
  const context = canvas.getContext('2d');
  const notice = document.getElementById('aviso');
  const downloads = document.getElementById('descargas');
  const again = document.getElementById('de-nuevo');
  const saveImage = document.getElementById('guardar-imagen');
  const withCsv = document.getElementById('con-csv');
  const saveSession = document.getElementById('descargar-sesion');
  const loadSession = document.getElementById('cargar-sesion');
  const sessionFile = document.getElementById('archivo-sesion');

  // Every key the program reads goes to RECORDED, as --record writes it. A script picked in
  // "Cargar una sesión" is checked in PICKED, then carried over a reload of the page (the
  // program starts again with it, as with --keys) in the tab's session storage.
  const SESSION_FOLDER = '/sesion';
  const RECORDED = SESSION_FOLDER + '/grabada.txt';
  const PICKED = SESSION_FOLDER + '/cargada';
  const PENDING = 'placas-sesion-cargada';
  const pending = JSON.parse(sessionStorage.getItem(PENDING) || 'null');
  sessionStorage.removeItem(PENDING);
  // The box is asked as each report is written (--csv for that report); its state is also in
  // the address (?csv=1). The answer holds for the report's hand-over, whatever the box says then.
  withCsv.checked = new URLSearchParams(location.search).get('csv') === '1';

  // The keys with a name of their own that the program takes; any single character is taken too.
  const namedKeys = new Set(['Enter', 'Escape', 'Esc', 'Backspace', 'Tab', 'ArrowLeft',
    'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Insert',
    'Delete', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10']);
  const keys = [];  // KeyboardEvent.key of every key not yet taken by the program, in order
  let wakeProgram = null;
  let running = true;
  let frame = null;

  function say(text) { notice.textContent = text; }

  // The largest whole number of page pixels per screen pixel that fits the browser window.
  function fit() {
    const roomWidth = document.documentElement.clientWidth - 24;
    const roomHeight = window.innerHeight - 150;
    const scale = Math.max(1, Math.floor(Math.min(roomWidth / 640, roomHeight / 480)));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
  }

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
  // characters systems refuse, no leading dot (a hidden file) and no trailing dot or blank.
  function downloadName(path) {
    let name = path.split('/').pop().replace(/[\\:*?"<>|\u0000-\u001f\u007f]/g, '_');
    name = name.replace(/^[. ]/, '_').replace(/[. ]$/, '_');
    return name === '' ? 'informe.txt' : name;
  }

  function handOver(path, what) {
    const name = downloadName(path);
    const bytes = Module.FS.readFile(path);
    const url = download(new Blob([bytes], { type: 'text/plain' }), name);
    page.offered.push({ path: path, name: name, url: url });
    const item = document.createElement('div');
    const base = path.split('/').pop();
    item.textContent = what + name +
      (name === base ? '' : ' (el navegador no admite el nombre "' + base + '")');
    downloads.prepend(item);
  }

  const page = {
    firstFrameMs: null,  // from the start of the page to the first frame shown
    started: false,      // whether the program's files can be reached
    offered: [],         // {path, name, url} of every file handed over, in order

    show(rgba, width, height) {
      if (frame === null) frame = context.createImageData(width, height);
      frame.data.set(rgba);
      context.putImageData(frame, 0, 0);
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now() - started;
    },
    takeKey() { return keys.length > 0 ? keys.shift() : null; },
    keyQueued() {
      if (keys.length > 0) return Promise.resolve();
      canvas.dataset.waiting = '1';
      return new Promise((resolve) => { wakeProgram = resolve; });
    },
    // Every file written is offered as it comes: the report, then each of its data files.
    offer(path) {
      handOver(path, path.endsWith('.csv') ? 'Datos descargados: ' : 'Informe descargado: ');
    },
    dataFilesAsked() { return withCsv.checked; },
    scriptFault: '',  // set by the program's check of a picked script
    ended() {
      running = false;
      canvas.dataset.waiting = '0';
      say('El programa ha terminado.');
      // Not focused: keys typed after the end must not press it.
      again.hidden = false;
    },
  };

  canvas.addEventListener('keydown', (event) => {
    if (!running || event.key === 'F11' || event.key === 'F12') return;
    const character = [...event.key].length === 1;
    // Ctrl and Cmd shortcuts stay the browser's; Ctrl with Alt is AltGr, which types characters.
    const shortcut = event.metaKey || (event.ctrlKey && !(event.altKey && character));
    if (shortcut || !(character || namedKeys.has(event.key))) return;
    event.preventDefault();
    keys.push(event.key);
    if (wakeProgram !== null) {
      const wake = wakeProgram;
      wakeProgram = null;
      canvas.dataset.waiting = '0';
      wake();
    }
  });
  canvas.addEventListener('blur', () => {
    if (running) say('Haga clic en la pantalla para volver a escribir en ella.');
  });
  canvas.addEventListener('focus', () => { if (running) say(''); });
  canvas.addEventListener('mousedown', () => canvas.focus());
  saveImage.addEventListener('click', () => {
    canvas.toBlob((blob) => download(blob, 'placas.png'), 'image/png');
  });
  again.addEventListener('click', () => location.reload());
  withCsv.addEventListener('change', () => {
    const address = new URL(location.href);
    if (withCsv.checked) address.searchParams.set('csv', '1');
    else address.searchParams.delete('csv');
    history.replaceState(null, '', address);
    canvas.focus();
  });
  saveSession.addEventListener('click', () => {
    if (!page.started) return;
    const keys = Module.FS.analyzePath(RECORDED).exists ? Module.FS.readFile(RECORDED) : [];
    const url = download(new Blob([keys], { type: 'text/plain' }), 'sesion.txt');
    page.offered.push({ path: RECORDED, name: 'sesion.txt', url: url });
    if (running) canvas.focus();
  });
  loadSession.addEventListener('click', () => sessionFile.click());
  sessionFile.addEventListener('change', async () => {
    const file = sessionFile.files[0];
    sessionFile.value = '';
    if (file === undefined || !page.started) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Checked by the program under the name it was picked with, as the command line names it.
    const name = downloadName(file.name);
    Module.FS.writeFile(PICKED + '/' + name, bytes);
    const folder = Module.FS.cwd();
    Module.FS.chdir(PICKED);
    Module.ccall('placas_check_key_script', null, ['string'], [name]);
    Module.FS.chdir(folder);
    Module.FS.unlink(PICKED + '/' + name);
    if (page.scriptFault !== '') {
      say(page.scriptFault);
      return;
    }
    let text = '';
    for (let i = 0; i < bytes.length; i += 32768) {
      text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    }
    try {
      sessionStorage.setItem(PENDING, JSON.stringify({ name: name, bytes: text }));
    } catch (error) {
      say('La sesión "' + name + '" es demasiado grande para cargarla en la página.');
      return;
    }
    location.reload();
  });
  window.addEventListener('resize', fit);
  fit();
  canvas.focus();
  if (matchMedia('(any-pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches) {
    say('Este programa se maneja con un teclado: conecte uno para escribir en la pantalla.');
  }

  window.Module = {
    placasPage: page,
    arguments: ['--record', RECORDED].concat(
      pending === null ? [] : ['--keys', PICKED + '/' + pending.name]),
    // The reports go to a folder in memory, from which each is handed over as a download.
    preRun: [() => {
      Module.FS.mkdirTree(PICKED);
      if (pending !== null) {
        const bytes = Uint8Array.from(pending.bytes, (c) => c.charCodeAt(0));
        Module.FS.writeFile(PICKED + '/' + pending.name, bytes);
      }
      Module.FS.chdir('/home/web_user');
      page.started = true;
    }],
    print: (text) => console.log(text),
    // What the program says on its error stream is for its user (a report that could not be
    // written, also shown on the screen): a warning in the console, not a fault of the page.
    printErr: (text) => { console.warn(text); say(text); },
    onAbort: () => { running = false; say('El programa se ha detenido por un error.'); },
  };
})();
