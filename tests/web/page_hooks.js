// Loaded by the tested copy of the page before any script of its own, in every
// engine alike. It watches the game from outside: the frames it yields, what it
// writes to the console, the Web Audio sources it starts and the downloads it
// offers, and hands over a frame's pixels on request.
(() => {
  const seen = window.vorlingoSeen = {
    lines: [],         // console output, one entry a line
    yields: 0,         // requestAnimationFrame calls: the game yields once a frame
    firstYieldAt: null,
    yieldTimes: [],    // when each yield came, in page milliseconds
    drawnTimes: [],    // when each yield came that followed a drawn frame
    clears: 0,         // WebGL clears: every frame the game draws begins with one
    workTimes: [],     // milliseconds from each resume to the next yield: one frame's work
    sounds: [],        // {duration, at} of every buffer source started
    audio: null,       // the AudioContext they play in
    hidden: 0,         // times the page was hidden
    controlledAt: null,   // when a service worker took the page over, in page milliseconds
    gamepad: null,     // the one gamepad navigator.getGamepads reports, as a test sets it
    pictureWanted: false,
    pictures: [],      // ImageData of the frames asked for
    afterPicture: null,   // called once right after the next picture is taken
    downloads: [],     // {name, blob} of every download offered through a link
    recorded: [],      // {start, stop, encoded, bytes, pageStart, pageStop} of every recording, by the
                       // wall's clock, as a clip's own times run; `encoded` when its recorder handed over
                       // the first bytes of it, `bytes` how many it has handed over; its start and stop
                       // by the page's clock too, which the game's sounds are timed by
    recorders: [],     // every MediaRecorder the page made, for a test to make it fail
    withheld: [],      // the types of recorder events a test keeps from the page, as if they never came
    // The box (left, top, right, bottom, count) of one colour's pixels in
    // rows [top, bottom) and columns [left, right) of a picture; null if none.
    // Searched here: sending whole frames out would stall the game for long.
    ink: (picture, [r, g, b], top, bottom, left, right) => {
      const {data, width} = seen.pictures[picture];
      let box = null;
      for (let y = top; y < bottom; y++)
        for (let x = left, i = (y * width + x) * 4; x < right; x++, i += 4) {
          if (data[i] !== r || data[i + 1] !== g || data[i + 2] !== b) continue;
          if (!box) box = [x, y, x, y, 0];
          box[0] = Math.min(box[0], x);
          box[2] = Math.max(box[2], x);
          box[3] = y;
          box[4]++;
        }
      return box;
    },
    // Every colour in rows [top, bottom) and columns [left, right) of a
    // picture, as 'r,g,b', with how many pixels show it.
    colours: (picture, top, bottom, left, right) => {
      const {data, width} = seen.pictures[picture];
      const counts = {};
      for (let y = top; y < bottom; y++)
        for (let x = left, i = (y * width + x) * 4; x < right; x++, i += 4) {
          const colour = `${data[i]},${data[i + 1]},${data[i + 2]}`;
          counts[colour] = (counts[colour] || 0) + 1;
        }
      return counts;
    },
    // Row by row in [top, bottom), the column where one colour first shows in
    // columns [left, right) of a picture and how many pixels of it follow
    // there in a row; null for a row without it.
    leftmostRuns: (picture, [r, g, b], top, bottom, left, right) => {
      const {data, width} = seen.pictures[picture];
      const is = (x, y) => {
        const i = (y * width + x) * 4;
        return data[i] === r && data[i + 1] === g && data[i + 2] === b;
      };
      const rows = [];
      for (let y = top; y < bottom; y++) {
        let x = left;
        while (x < right && !is(x, y)) x++;
        let end = x;
        while (end < right && is(end, y)) end++;
        rows.push(x < right ? [x, end - x] : null);
      }
      return rows;
    },
    // The lengths of the runs of one colour's pixels along each row of
    // [top, bottom) x [left, right) in a picture, all rows together.
    runs: (picture, [r, g, b], top, bottom, left, right) => {
      const {data, width} = seen.pictures[picture];
      const lengths = [];
      for (let y = top; y < bottom; y++) {
        let run = 0;
        for (let x = left, i = (y * width + x) * 4; x <= right; x++, i += 4) {
          if (x < right && data[i] === r && data[i + 1] === g && data[i + 2] === b) {
            run++;
          } else if (run) {
            lengths.push(run);
            run = 0;
          }
        }
      }
      return lengths;
    },
    watchBuffer: false,   // whether `buffers` is kept
    buffers: [],       // for each frame drawn while watched: {buffer, shown}, the canvas's
                       // drawing buffer and its displayed size in device pixels, as it was drawn
  };

  for (const level of ['log', 'info', 'warn', 'error']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      seen.lines.push(args.join(' '));
      original(...args);
    };
  }

  // Reading a frame back holds the page up for a while. The page's clock leaves
  // that time out, so the game, whose frame times come from it, plays on as if
  // unwatched; the times kept here come from it too. A copy of the page for
  // tests also runs that clock slower than the wall's (data-pace on this
  // script): a test's round trips to the browser, slow on a busy machine, then
  // cost the game less of its time, while the game plays as it always does.
  const pace = Number(document.currentScript.dataset.pace || 1);
  const clock = performance.now.bind(performance);
  let unseen = 0;
  // Once a test drives the display (seen.drive), the clock stands at the last
  // tick it gave, as the page's clock never moves on its own in that test.
  let driven = null;
  performance.now = () => driven ? driven.now : (clock() - unseen) * pace;

  // The game calls requestAnimationFrame right after drawing a frame, before the
  // browser presents (and clears) it: the only moment its pixels can be read.
  // It may wait out more than one display tick for a frame, and every frame
  // begins with a clear, so a tick with no clear before it has nothing to read.
  const requestFrame = window.requestAnimationFrame.bind(window);
  let drawn = false;
  const clear = WebGL2RenderingContext.prototype.clear;
  WebGL2RenderingContext.prototype.clear = function (...args) {
    drawn = true;
    seen.clears++;
    return clear.apply(this, args);
  };
  let resumedAt = null;
  let lastTick = 0;   // the time the browser gave its last display tick
  window.requestAnimationFrame = callback => {
    const now = performance.now();
    seen.yields++;
    if (seen.firstYieldAt === null) seen.firstYieldAt = now;
    seen.yieldTimes.push(now);
    if (resumedAt !== null) seen.workTimes.push(now - resumedAt);
    if (drawn) seen.drawnTimes.push(now);
    if (drawn && seen.watchBuffer) {
      const canvas = document.getElementById('canvas');
      const {width, height} = canvas.getBoundingClientRect();
      seen.buffers.push({buffer: [canvas.width, canvas.height],
                         shown: [width * devicePixelRatio, height * devicePixelRatio]});
    }
    if (seen.pictureWanted && drawn) {
      const began = clock();
      seen.pictureWanted = false;
      const source = document.getElementById('canvas');
      const copy = document.createElement('canvas');
      copy.width = source.width;
      copy.height = source.height;
      const context = copy.getContext('2d');
      context.drawImage(source, 0, 0);
      seen.pictures.push(context.getImageData(0, 0, copy.width, copy.height));
      unseen += clock() - began;
      // What a test wants done right after that frame, before the game draws another.
      if (seen.afterPicture) {
        seen.afterPicture();
        seen.afterPicture = null;
      }
    }
    drawn = false;
    if (driven) return yieldToDriver(callback);
    return requestFrame(time => {
      if (driven) return yieldToDriver(callback);
      lastTick = time;
      resumedAt = performance.now();
      callback(time);
    });
  };

  // A test may drive the display itself: from its first call of drive() on,
  // the browser's ticks reach the game no more, and each tick is one the test
  // gives, `steps` milliseconds after the one before, on the tick's time and
  // the page's clock alike. Returns, for each tick, how many frames the game
  // drew (began with a clear) in answer to it.
  function yieldToDriver(callback) {
    driven.waiting = callback;
    if (driven.yielded) driven.yielded();
    return 0;
  }
  const nextYield = () => new Promise(resolve => {
    if (driven.waiting) resolve();
    else driven.yielded = resolve;
  });
  seen.drive = async steps => {
    if (!driven) driven = {now: performance.now(), tick: lastTick, waiting: null, yielded: null};
    const drew = [];
    for (const step of steps) {
      await nextYield();
      const callback = driven.waiting;
      driven.waiting = driven.yielded = null;
      driven.now += step;
      driven.tick += step;
      const clears = seen.clears;
      resumedAt = driven.now;
      callback(driven.tick);
      await nextYield();
      drew.push(seen.clears - clears);
    }
    return drew;
  };

  navigator.getGamepads = () => [seen.gamepad];

  // A download is a link to a blob or data URL clicked with a file name; the
  // blob is kept as the page made it, however soon the page lets its URL go.
  // The name and size of each are also kept in the origin's storage, where a
  // test finds them after the page has gone.
  const blobs = new Map();
  // Written once now as well: Firefox keeps nothing an origin first writes as its page closes.
  localStorage.setItem('vorlingoOffered', localStorage.getItem('vorlingoOffered') || '[]');
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = object => {
    const url = createObjectURL(object);
    blobs.set(url, object);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) {
      const blob = blobs.get(this.href) || fetch(this.href).then(response => response.blob());
      seen.downloads.push({name: this.download, blob});
      const offered = JSON.parse(localStorage.getItem('vorlingoOffered'));
      localStorage.setItem('vorlingoOffered', JSON.stringify([...offered, {name: this.download, size: blob.size}]));
    }
    return click.call(this);
  };
  seen.base64 = async blob => {
    const bytes = new Uint8Array(await (await blob).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };

  if (window.MediaRecorder) {
    window.MediaRecorder = class extends MediaRecorder {
      constructor(...args) {
        super(...args);
        seen.recorders.push(this);
        // Heard before any listener of the page's, which were all added later.
        for (const type of ['dataavailable', 'error', 'stop']) {
          this.addEventListener(type, event => {
            if (type === 'dataavailable' && event.data.size) {
              if (this.recording.encoded === null) this.recording.encoded = clock();
              this.recording.bytes += event.data.size;
            }
            if (seen.withheld.includes(type)) event.stopImmediatePropagation();
          });
        }
      }

      start(...args) {
        const result = super.start(...args);
        this.recording = {start: clock(), stop: null, encoded: null, bytes: 0, pageStart: performance.now(),
                          pageStop: null};
        seen.recorded.push(this.recording);
        return result;
      }

      stop(...args) {
        if (this.state !== 'inactive') [this.recording.stop, this.recording.pageStop] = [clock(), performance.now()];
        return super.stop(...args);
      }
    };
  }

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) seen.hidden++;
  });
  if (navigator.serviceWorker) {
    navigator.serviceWorker.addEventListener('controllerchange', () => { seen.controlledAt = performance.now(); });
  }

  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    seen.audio = this.context;
    seen.sounds.push({duration: this.buffer ? this.buffer.duration : 0, at: performance.now()});
    return start.apply(this, args);
  };

  // A test may hold the game's script back, as a slow network would, until it
  // calls vorlingoSeen.release(): the page then has only part of its files.
  if (new URLSearchParams(location.hash.slice(1)).has('hold')) {
    const fetchNow = window.fetch.bind(window);
    // Named as a string, a URL or a Request, relative or not.
    const held = resource => new URL(resource.url || String(resource), location.href).pathname.endsWith('/vorlingo.js');
    window.fetch = (resource, options) => {
      if (!held(resource)) return fetchNow(resource, options);
      return new Promise(resolve => { seen.release = () => resolve(fetchNow(resource, options)); });
    };
  }

  // A test may name packed files to remove before the game starts (remove=path)
  // or to replace with a served file (put=path:url), as a build with other
  // files would have.
  const changes = new URLSearchParams(location.hash.slice(1));
  const missing = changes.get('remove');
  const replaced = (changes.get('put') || '').split(',').filter(Boolean).map(pair => pair.split(':'));
  // Read at once, while the runtime waits: its bytes as text, one character a byte.
  const served = url => {
    const request = new XMLHttpRequest();
    request.open('GET', url, false);
    request.overrideMimeType('text/plain; charset=x-user-defined');
    request.send();
    if (request.status !== 200) throw new Error(`${url}: ${request.status}`);
    return Uint8Array.from(request.responseText, c => c.charCodeAt(0) & 0xff);
  };
  // The drawing buffer the game gets, as a test wants it (seen.buffer):
  // 'screen', the game's own 1280 x 720, which the tests that read a frame's
  // pixels at the game's coordinates need; 'full', the page's size for the
  // canvas as if every frame came on time, so that dynamic resolution holds
  // still; 'page', the page's own answer.
  seen.buffer = 'screen';
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: value => {
      // The game's script assigns the same object again.
      if (value === module) return;
      module = value;
      const {bridge} = value;
      const pageBuffer = bridge.bufferSize;
      bridge.bufferSize = lateness =>
        seen.buffer === 'screen' ? [1280, 720] : pageBuffer(seen.buffer === 'full' ? 0 : lateness);
      if (!missing && !replaced.length) return;
      const initialized = value.onRuntimeInitialized;
      value.onRuntimeInitialized = () => {
        if (missing) FS.unlink(missing);
        for (const [path, url] of replaced) FS.writeFile(path, served(url));
        if (initialized) initialized();
      };
    },
  });

  // Every display tick's time from a call of countTicks() on, in page
  // milliseconds, whether the game waited for it or was still drawing.
  seen.ticks = [];
  seen.countTicks = () => {
    const count = () => requestFrame(() => {
      seen.ticks.push(performance.now());
      count();
    });
    count();
  };
})();
