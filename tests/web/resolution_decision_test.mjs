// The page's choice of drawing buffer (web/resolution.js), driven by tables of
// canvas sizes and of frame times, without a browser:
//     node tests/web/resolution_decision_test.mjs
// The page's scripts are browser modules in a folder without a package.json,
// so the module is loaded from its text.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import test from 'node:test';

const source = readFileSync(new URL('../../web/resolution.js', import.meta.url), 'utf8');
const {budget, bufferFor, isLate, judge, lowestLevel, timing} =
    await import(`data:text/javascript,${encodeURIComponent(source)}`);

test('the buffer is the canvas in device pixels, within the budget and never under 1280 x 720', () => {
  const cases = [
    // device pixels, level -> buffer
    [{width: 1400, height: 788}, 0, [1400, 788]],   // a 1400-pixel window at a ratio of 1
    [{width: 2800, height: 1575}, 0, null],         // at 2: over the budget, shrunk to it
    [{width: 2379, height: 1338}, 0, [2379, 1338]], // a phone at 2.6
    [{width: 640, height: 360}, 0, [1280, 720]],    // a small canvas: drawn at 1280 x 720, shown smaller
    [{width: 0, height: 0}, 0, [1280, 720]],        // a hidden canvas
    [{width: 2379, height: 1338}, 1, [2022, 1137]], // a level down: 0.85 across and down
    [{width: 1400, height: 788}, 1, [1280, 720]],   // never under the screen's size
    [{width: 1400, height: 788}, 9, [1280, 720]],
  ];
  for (const [device, level, wanted] of cases) {
    const [width, height] = bufferFor(device, level);
    if (wanted) assert.deepEqual([width, height], wanted, `${device.width} x ${device.height} at ${level}`);
    assert.ok(width * height <= budget || (width === 1280 && height === 720), `${width} x ${height} is over the budget`);
    assert.ok(width >= 1280 && height >= 720);
    if (device.width >= 1280) assert.ok(Math.abs(width / height - device.width / device.height) < 0.002, 'aspect kept');
  }
  const [width, height] = bufferFor({width: 2800, height: 1575}, 0);
  assert.ok(width * height > budget * 0.999, 'a canvas over the budget draws up to it');
});

test('the lowest level is the first that draws 1280 x 720', () => {
  for (const device of [{width: 1400, height: 788}, {width: 2800, height: 1575}, {width: 4200, height: 2363},
                        {width: 1000, height: 563}]) {
    const lowest = lowestLevel(device);
    assert.deepEqual(bufferFor(device, lowest), [1280, 720], `${device.width} wide`);
    if (lowest > 0) assert.ok(bufferFor(device, lowest - 1)[0] > 1280);
  }
  assert.equal(lowestLevel({width: 1000, height: 563}), 0);
});

test('a frame is late when it came about a tick after it was due', () => {
  const period = 1000 / 60;
  // lateness -> late: on time, early, half a tick after a late frame, after a
  // tick the pacing left out on a display at 61 Hz, one and two ticks missed.
  for (const [lateness, late] of [[0, false], [-3, false], [period / 2, false], [period * 0.74, false],
                                  [period - 0.5, true], [2 * period, true]])
    assert.equal(isLate(lateness, period), late, `${lateness} ms`);
  assert.equal(isLate(1000, Infinity), false, 'nothing is late before a tick is known');
});

// Frames at 60 Hz for `seconds`, a frame late wherever `late(second, frame)`
// holds (frame: 0-59 within the second); the levels, frame by frame.
function play(seconds, late, lowest = 5) {
  let state = {level: 0, lowest, since: 0, late: [], calm: timing.calm, raisedAt: -Infinity};
  const levels = [];
  for (let frame = 1; frame <= seconds * 60; frame++) {
    const now = frame * 1000 / 60;
    state = judge(state, now, late(Math.floor((frame - 1) / 60), (frame - 1) % 60));
    levels.push({now, level: state.level, calm: state.calm});
  }
  return levels;
}

// When the level changed, and to what.
function changes(levels) {
  return levels.filter((entry, i) => entry.level !== (i ? levels[i - 1].level : 0));
}

test('dynamic resolution, frame by frame', () => {
  const cases = [
    // what, seconds, late(second, frame), lowest, [levels it changes to, in turn]
    ['every frame on time', 10, () => false, 5, []],
    ['a long hitch in the first second: never judged', 10, (s, f) => s === 0, 5, []],
    ['one late frame a second: within the goal', 10, (s, f) => f === 30, 5, []],
    ['a hitch of two late frames: within the goal', 10, (s, f) => s === 4 && f < 2, 5, []],
    ['three late frames a second from the start: down a step a second, to the lowest', 10,
     (s, f) => f % 20 === 0, 3, [1, 2, 3]],
    ['every frame late: down a step a second, to the lowest', 10, () => true, 3, [1, 2, 3]],
    ['late frames for four seconds, then none: down, then up after each calm', 14,
     (s, f) => s < 4 && f % 20 === 0, 5, [1, 2, 1, 0]],
  ];
  for (const [what, seconds, late, lowest, wanted] of cases) {
    const levels = play(seconds, late, lowest);
    const changed = changes(levels);
    assert.deepEqual(changed.map(entry => entry.level), wanted, what);
    for (const [i, entry] of changed.entries()) {
      assert.ok(entry.now >= timing.settle, `${what}: a change in the first second`);
      if (i) assert.ok(entry.now - changed[i - 1].now >= 1000, `${what}: two changes within a second`);
    }
  }
});

test('a rise that cannot hold is taken back, and the next waits twice as long', () => {
  // Late while the level is 0, on time below it: down, up after the calm,
  // at once down again, then up only after twice the calm.
  let state = {level: 0, lowest: 5, since: 0, late: [], calm: timing.calm, raisedAt: -Infinity};
  const rises = [];
  for (let frame = 1; frame <= 60 * 40; frame++) {
    const now = frame * 1000 / 60;
    const before = state.level;
    state = judge(state, now, state.level === 0 && frame % 20 === 0);
    if (state.level < before) rises.push(now);
  }
  assert.ok(rises.length >= 3, `rises at ${rises}`);
  const waits = rises.slice(1).map((time, i) => time - rises[i]);
  assert.ok(waits[1] > waits[0] * 1.5, `the waits between rises grow: ${waits}`);
  assert.ok(state.calm <= timing.longestCalm);
});
