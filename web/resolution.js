// How many pixels the game draws: as many as the canvas covers on the display
// (its CSS size times the device pixel ratio, to the pixel), within a budget,
// never fewer than the game's own 1280 x 720 screen, and fewer, in steps, while
// frames come too late for the display's ticks. The game always sees its
// 1280 x 720 screen; the layer maps it onto whatever buffer this asks for.

export const screen = {width: 1280, height: 720};

// 2560 x 1440 pixels: a phone (2400 x 1080 at most) and a laptop's display at a
// ratio of 2 draw every pixel they show, while a 4K screen in full screen draws
// under half of its 8.3 million. Filling 3.7 million pixels 60 times a second,
// with the few layers a frame of this game draws over each (sky, ground,
// obstacles, text), is about 0.7 billion pixels a second, within what a phone's
// or a laptop's integrated GPU of the last years fills; whatever cannot,
// dynamic resolution takes down.
export const budget = 2560 * 1440;

// Each level draws this much of the level before it across and down: about
// 0.72 of its pixels, so that one step sheds about a quarter of the fill.
export const step = 0.85;

// The buffer for a canvas `device` pixels large at a level (0: the full size).
export function bufferFor(device, level) {
  const scale = Math.min(1, Math.sqrt(budget / (device.width * device.height))) * step ** level;
  const width = Math.round(device.width * scale), height = Math.round(device.height * scale);
  // A hidden canvas (0 x 0) comes out at the screen's size too.
  return width > screen.width && height > screen.height ? [width, height] : [screen.width, screen.height];
}

// The highest level that draws fewer pixels than the one before it.
export function lowestLevel(device) {
  let level = 0;
  while (bufferFor(device, level + 1)[0] < bufferFor(device, level)[0]) level++;
  return level;
}

// When dynamic resolution may act, in milliseconds. Frames count, and a change
// may come, only `settle` after the game starts, goes on after a pause, the
// canvas changes size or the level last changed, so that the first frames of a
// run or of a new size, whose textures and buffers may still be in the making,
// never count. `lateFrames` late within
// `window` take the level down a step (the page's goal is 97 frames of 100
// display ticks; one or two late frames of a hitch alone change nothing); `calm` without a late frame takes it up again, and a rise
// that had to be taken back within `relapse` doubles that calm, up to
// `longestCalm`, so that a level the device cannot hold is not tried every
// few seconds.
export const timing = {settle: 1000, window: 1500, lateFrames: 3, calm: 4000, relapse: 4000, longestCalm: 64000};

// The next level, from the state of the decision and a drawn frame's time
// `now`; a pure function of plain data, so that a table of frame times can
// drive it. `state`: {level, lowest (lowestLevel), since (when judging may
// begin), late (the times of the late frames since then), calm, raisedAt
// (when the level last rose)}. Returns the new {level, calm, raisedAt}.
export function decide(state, now) {
  const {level, lowest, since, late, calm, raisedAt} = state;
  const kept = {level, calm, raisedAt};
  if (now < since + timing.settle) return kept;
  const judged = Math.max(now - timing.window, since + timing.settle);
  if (level < lowest && late.filter(time => time > judged).length >= timing.lateFrames) {
    const relapsed = now - raisedAt < timing.relapse;
    return {level: level + 1, calm: relapsed ? Math.min(calm * 2, timing.longestCalm) : calm, raisedAt};
  }
  const lastLate = late.length ? late[late.length - 1] : since;
  if (level > 0 && now - Math.max(lastLate, since) >= calm) return {level: level - 1, calm, raisedAt: now};
  return kept;
}

// The decision's state after a frame drawn at `now`, `late` or not; a change
// of level starts the wait before the next afresh.
export function judge(state, now, late) {
  const judged = {...state, late: late ? [...state.late.filter(time => time > now - timing.window), now] : state.late};
  const next = decide(judged, now);
  return next.level === state.level ? {...judged, ...next} : {...judged, ...next, since: now, late: []};
}

// A frame is late when its display tick came about a whole tick after the one
// it was due at: the display showed the frame before it once more. Frames the
// pacing leaves out on purpose come less late: the one after a late frame,
// due half a frame after it, comes half a tick late at 60 Hz; on a display a
// little faster than 60 Hz the frame after a tick left out comes under three
// quarters of a tick late.
export function isLate(lateness, period) {
  return lateness >= period * 0.85;
}

// Watches the canvas and the frames for the page's one game; the backend asks
// it for the buffer's size right before each frame draws.
export class Resolution {
  constructor(canvas) {
    this.canvas = canvas;
    this.device = {width: 0, height: 0};   // the canvas's displayed size in device pixels
    this.state = {level: 0, lowest: 0, since: Infinity, late: [], calm: timing.calm, raisedAt: -Infinity};
    this.period = Infinity;   // the display's tick, the shortest seen between two ticks
    this.lastTick = null;
    this.restart = true;   // judging begins afresh at the next tick
    this.ratioQuery = null;   // matches while the ratio stays
    this.watch();
  }

  watch() {
    // Where the engine reports it, the box's size in whole device pixels as
    // the browser will show it; elsewhere CSS pixels times the ratio, rounded.
    // Chromium's emulated device metrics (its developer tools' device mode)
    // leave the device-pixel box at the CSS size: then too.
    const exact = window.ResizeObserverEntry && 'devicePixelContentBoxSize' in ResizeObserverEntry.prototype;
    const observer = new ResizeObserver(([entry]) => {
      const [box] = exact ? entry.devicePixelContentBoxSize : [null];
      const [width, height] = this.measured();
      if (box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1)
        this.resized(box.inlineSize, box.blockSize);
      else
        this.resized(width, height);
    });
    observer.observe(this.canvas, exact ? {box: 'device-pixel-content-box'} : {});
    // A move to a screen of another ratio may change no CSS size, which is
    // all an observer without device pixels sees; the new ratio asks anew. The
    // query is kept: one nothing refers to may be collected with its listener.
    const watchRatio = () => {
      this.ratioQuery = matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
      this.ratioQuery.addEventListener('change', () => {
        this.resized(...this.measured());
        this.period = Infinity;
        watchRatio();
      }, {once: true});
    };
    watchRatio();
  }

  // The canvas's CSS size times the ratio, rounded.
  measured() {
    const {width, height} = this.canvas.getBoundingClientRect();
    return [Math.round(width * window.devicePixelRatio), Math.round(height * window.devicePixelRatio)];
  }

  resized(width, height) {
    if (width === this.device.width && height === this.device.height) return;
    this.device = {width, height};
    const lowest = lowestLevel(this.device);
    this.state = {...this.state, lowest, level: Math.min(this.state.level, lowest)};
    this.restart = true;
  }

  // The frames to come are judged afresh: the game was paused, or drew at
  // another size for a clip.
  judgeAfresh() {
    this.restart = true;
  }

  // Every display tick the game waits for, drawn or not.
  displayTick(time) {
    if (this.lastTick !== null && time - this.lastTick > 1) this.period = Math.min(this.period, time - this.lastTick);
    this.lastTick = time;
  }

  // Right before a frame draws at the last tick, `lateness` milliseconds after
  // it was due: the buffer's [width, height].
  bufferSize(lateness) {
    const now = this.lastTick;
    if (this.restart) {
      this.restart = false;
      this.state = {...this.state, since: now, late: []};
    } else {
      this.state = judge(this.state, now, isLate(lateness, this.period));
    }
    return bufferFor(this.device, this.state.level);
  }
}
