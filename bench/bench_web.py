"""The page's figures at 1280 x 720, in each engine the tests drive.

    python3 -m bench.bench_web [--engine chromium|firefox|webkit] [--figure=NAME ...] BUILD_WEB_DIR

Prints the bytes the page transfers (raw and gzipped), then for each engine
(all three unless one is named), in one fresh browser: the time from
navigation to the first drawn title frame (the fresh browser's first load,
reloads, and reloads with the server stopped, served by the page's worker),
and to the worker's taking over the first load;
the frames a "floor" page draws and the display ticks it sees when all it does
is clear a 1280 x 720 WebGL 2 canvas each tick, the most this engine on this
machine can give, and the ticks it gives while the page's recorder records
that canvas; and the game's frames drawn and display ticks a second while it
plays, with one frame's work time, without the touch pads and with them shown
over the canvas, run by run in turn (all of these with the buffer held at
the game's 1280 x 720). Play is keyless runs one after
another, each started with Return or R: every frame between a run's start and
hit sounds is a running frame. Then the frames drawn a second while Left
Ctrl+F12 records and while it does not, in turns, with the display ticks
beside them, and a clip's size. Then, on fresh loads of the page, the longest
interval between two drawn frames in the second after each moment a player
notices: the first Enter, F12, Left Ctrl+F12 starting and stopping a
recording, R after game over; beside them steady play's longest. In Chromium,
Lighthouse's performance score, Total Blocking Time and Largest
Contentful Paint of a load, with its mobile setting (the CPU slowed four times)
and its desktop one; Lighthouse is the exact version bench/lighthouse/ pins,
installed there by npm the first time. Last, at device pixel ratios of 1, 2
and 3, the drawing buffer the page's dynamic resolution settles on while
playing, and the frames drawn against display ticks.

Each figure is one function of FIGURES, given the browser and the server.
"""
import argparse
import gzip
import itertools
import pathlib
import shutil
import json
import os
import statistics
import subprocess
import tempfile
import time

from selenium.webdriver.common.keys import Keys

from tests.web.driver import CHROMIUM_FLAGS, ENGINES, HIT, HOOKS, START, Browser, Server, arguments, built, page_copy

RELOADS = 5
SECONDS = 10   # of play or of floor to time, each
LOADS = 2   # fresh loads of the page for the moments
AUDITS = 3   # Lighthouse's runs of each setting
LIGHTHOUSE = pathlib.Path(__file__).resolve().parent / 'lighthouse'

FLOOR = f"""<!doctype html>
<script src="{HOOKS.name}"></script>
<canvas id="canvas" width="1280" height="720"></canvas>
<p id="note" hidden></p>
<script type="module">
  // The game page's own recorder, a frame taken at each one drawn.
  import {{recordFrame, startRecording, stopRecording}} from './capture.js';
  window.floorRecording = on => on ? startRecording('floor') : stopRecording();
  const gl = document.getElementById('canvas').getContext('webgl2', {{alpha: false}});
  const tick = () => {{
    gl.clearColor(0.4, 0.75, 1, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    recordFrame();
    requestAnimationFrame(tick);
  }};
  tick();
</script>
"""


def transfer(root):
    raw = zipped = 0
    for name in built(root)[1] + ['sw.js']:   # the files the page's worker keeps, and itself
        data = (root / name).read_bytes()
        raw += len(data)
        zipped += len(gzip.compress(data, compresslevel=6))
        print(f'  {name:28} {len(data):9d} bytes, {len(gzip.compress(data, compresslevel=6)):9d} gzipped')
    print(f'page transfer: {raw} bytes, {zipped} gzipped ({zipped / 1e6:.2f} MB; target under 1 MB)')


def first_title_frame(browser, server):
    browser.session.navigate(server.url)
    cold = browser.until('vorlingoSeen.firstYieldAt', lambda t: t is not None)
    browser.until_controlled()
    taken = browser.seen('controlledAt')
    warm = []
    for _ in range(RELOADS):
        browser.session.reload()
        warm.append(browser.until('vorlingoSeen.firstYieldAt', lambda t: t is not None))
    print(f'navigation to first title frame: {cold:.0f} ms in a fresh browser, {statistics.median(warm):.0f} ms '
          f'median of {RELOADS} reloads (target under 1000)')
    print(f'first load taken over by the page\'s worker {taken:.0f} ms after navigation')


def per_second(times, since, until):
    """Events a second among page times in (since, until], and the seconds they span."""
    inside = [t for t in times if since < t <= until]
    seconds = (inside[-1] - inside[0]) / 1000 if len(inside) > 1 else 0
    return (len(inside) - 1) / seconds if seconds else 0, seconds


def ticks_for_seconds(browser):
    """Waits out SECONDS of the page's display ticks; returns when they began."""
    began = browser.seen('yieldTimes.at(-1)')
    browser.until('vorlingoSeen.yieldTimes.at(-1)', lambda t: t - began >= SECONDS * 1000, timeout=SECONDS * 3)
    return began


def floor(browser, server):
    browser.load(server.url + 'floor.html')
    began = ticks_for_seconds(browser)
    times = browser.run('return [vorlingoSeen.drawnTimes, vorlingoSeen.yieldTimes]')
    (frames, seconds), (ticks, _) = (per_second(t, began, float('inf')) for t in times)
    print(f'floor page, a 1280 x 720 WebGL 2 clear each tick: {frames:.1f} frames drawn and {ticks:.1f} display '
          f'ticks a second over {seconds:.1f} s')
    # What recording the canvas costs the engine itself, with nothing else to
    # draw; the recorder names no clip where the engine cannot record.
    if not browser.run('return floorRecording(true)'):
        return
    began = ticks_for_seconds(browser)
    browser.run('floorRecording(false)')
    ticks, seconds = per_second(browser.seen('yieldTimes'), began, float('inf'))
    print(f'floor page while its canvas is recorded: {ticks:.1f} display ticks a second over {seconds:.1f} s')


class Play:
    """Running frames and ticks, and their time and work, summed over runs."""

    def __init__(self):
        self.seconds, self.frames, self.ticks, self.work, self.longest = 0.0, 0, 0, [], 0.0

    def add(self, seen, start, hit):
        inside = [i for i, t in enumerate(seen['yieldTimes']) if start < t <= hit]
        drawn = [t for t in seen['drawnTimes'] if start < t <= hit]
        if len(inside) < 2 or len(drawn) < 2:
            return
        self.seconds += (seen['yieldTimes'][inside[-1]] - seen['yieldTimes'][inside[0]]) / 1000
        self.ticks += len(inside) - 1
        self.frames += len(drawn) - 1
        self.work += [seen['workTimes'][i - 1] for i in inside if 0 < i <= len(seen['workTimes'])]
        self.longest = max([self.longest] + [b - a for a, b in zip(drawn, drawn[1:])])

    def report(self, what):
        work = sorted(self.work)
        print(f'running screen, {what}: {self.frames / self.seconds:.1f} frames drawn and '
              f'{self.ticks / self.seconds:.1f} display ticks a second over {self.seconds:.1f} s (target 60), '
              f'longest frame {self.longest:.0f} ms; one frame\'s work {statistics.median(work):.1f} ms median, '
              f'{work[int(len(work) * 0.95)]:.1f} ms 95th')


def running(browser, server):
    """Keyless runs, one after another, the touch pads shown over the canvas in
    every other run, so that both halves share whatever else the machine does."""
    browser.load(server.url)
    plain, padded = Play(), Play()
    key = Keys.RETURN
    for run in itertools.count():
        if min(plain.seconds, padded.seconds) >= SECONDS:
            break
        timing = padded if run % 2 else plain
        browser.run("document.body.classList.toggle('touch', arguments[0])", timing is padded)
        runs = len(browser.sounds(START))
        browser.hold(key, frames=2)
        key = 'r'
        browser.until_sounds(HIT, runs + 1, timeout=120)
        timing.add(browser.run('return {yieldTimes: vorlingoSeen.yieldTimes, drawnTimes: vorlingoSeen.drawnTimes,'
                               ' workTimes: vorlingoSeen.workTimes}'), browser.sounds(START)[-1],
                   browser.sounds(HIT)[-1])
    plain.report('no pads')
    padded.report('touch pads shown')


def recording(browser, server):
    """Play with Left Ctrl+F12's recording on and off, in turn, for SECONDS
    each, R restarting every run: the frames drawn each way, and the size of
    a clip of SECONDS."""
    browser.load(server.url)
    browser.hold(Keys.RETURN, frames=2)
    browser.record()
    try:
        browser.until('vorlingoSeen.lines.filter(l => l.includes("Recording video"))', bool, timeout=5)
    except AssertionError:
        why = 'this engine' if browser.lines('cannot record') else 'this page'
        print(f'recording: none, {why} does not record')
        return
    browser.stop_recording()
    browser.downloads_offered(1)
    # recording -> frames drawn, display ticks, seconds
    totals = {False: [0, 0, 0.0], True: [0, 0, 0.0]}
    counts = 'return [vorlingoSeen.drawnTimes.length, vorlingoSeen.yieldTimes.length]'
    clips = []
    for turn in range(4):
        on = turn % 2 == 1
        if on:
            browser.record()
        (frames, ticks), began = browser.run(counts), time.monotonic()
        while time.monotonic() - began < SECONDS:
            if len(browser.sounds(HIT)) >= len(browser.sounds(START)):
                browser.hold('r', frames=1)
            time.sleep(0.1)
        now = browser.run(counts)
        totals[on][0] += now[0] - frames
        totals[on][1] += now[1] - ticks
        totals[on][2] += time.monotonic() - began
        if on:
            browser.record()
            clips.append(browser.downloads_offered(len(clips) + 2)[-1][1])
    (off, off_ticks), (recorded, recorded_ticks) = ((frames / seconds, ticks / seconds)
                                                    for frames, ticks, seconds in (totals[False], totals[True]))
    print(f'recording: {recorded:.1f} frames drawn and {recorded_ticks:.1f} display ticks a second while recording, '
          f'{off:.1f} and {off_ticks:.1f} while not, in turns of {SECONDS} s; a clip of {SECONDS} s is '
          f'{statistics.mean(map(len, clips)) / 1e6:.2f} MB')


# The page time of every key press, heard before the page's own listeners.
KEY_TIMES = """
    window.benchKeyTimes = [];
    addEventListener('keydown', event => { if (!event.repeat) benchKeyTimes.push(performance.now()); }, true);"""


def press(browser, *keys):
    """Holds keys down together over two drawn frames, as a hand does, and
    lets go; the page time the first went down."""
    pressed = browser.run('return benchKeyTimes.length')
    browser.keys(*[('down', key) for key in keys])
    browser.frames(2)
    browser.keys(*[('up', key) for key in reversed(keys)])
    return browser.until(f'benchKeyTimes[{pressed}]', lambda at: at is not None)


def longest(drawn, since, until):
    """The longest interval between two drawn frames that ends in (since, until]."""
    return max((b - a for a, b in zip(drawn, drawn[1:]) if since < b <= until), default=0)


def second_after(browser, at):
    """Waits out the second after page time `at`; the longest interval in it."""
    browser.until('vorlingoSeen.yieldTimes.at(-1)', lambda t: t >= at + 1000)
    return longest(browser.seen('drawnTimes'), at, at + 1000)


def moments(browser, server):
    """Fresh loads of the page, each played through the moments in turn: the
    first Enter, F12 and Left Ctrl+F12 twice while the run lasts (after it,
    should it end sooner), R once the run is over. Steady play's longest is
    the longest interval of the two runs' frames outside those seconds."""
    names = ['first Enter', 'F12', 'Left Ctrl+F12 start', 'Left Ctrl+F12 stop', 'R after game over']
    found = {name: [] for name in names + ['steady play']}
    for _ in range(LOADS):
        browser.load(server.url)
        browser.run(KEY_TIMES)
        browser.frames(30)
        at = {}
        at['first Enter'] = press(browser, Keys.RETURN)
        found['first Enter'].append(second_after(browser, at['first Enter']))
        at['F12'] = press(browser, Keys.F12)
        found['F12'].append(second_after(browser, at['F12']))
        at['Left Ctrl+F12 start'] = press(browser, Keys.LEFT_CONTROL, Keys.F12)
        found['Left Ctrl+F12 start'].append(second_after(browser, at['Left Ctrl+F12 start']))
        if browser.lines('Recording video'):
            browser.until_encoded()
            at['Left Ctrl+F12 stop'] = press(browser, Keys.LEFT_CONTROL, Keys.F12)
            found['Left Ctrl+F12 stop'].append(second_after(browser, at['Left Ctrl+F12 stop']))
        browser.until_sounds(HIT, 1, timeout=120)
        browser.frames(30)
        at['R after game over'] = press(browser, 'r')
        found['R after game over'].append(second_after(browser, at['R after game over']))
        hits = browser.until_sounds(HIT, 2, timeout=120)
        drawn = browser.seen('drawnTimes')
        runs = list(zip(browser.sounds(START), hits))
        found['steady play'].append(max(b - a for a, b in zip(drawn, drawn[1:])
                                        if any(start < a and b <= hit for start, hit in runs)
                                        and not any(t < b <= t + 1000 for t in at.values())))
    print('moments, the longest interval between two drawn frames in the second after each, load by load '
          '(target at most 34 ms and within a tick of steady play\'s): ' +
          '; '.join(f'{name} ' + (', '.join(f'{ms:.0f}' for ms in found[name]) + ' ms' if found[name] else
                                   'none, this engine does not record') for name in found))


def lighthouse(browser, server):
    """Lighthouse's audits of loads of the page, each in a Chromium of its own
    with the flags the tests' has, the median of AUDITS runs per setting."""
    if browser.engine != 'chromium':
        return
    # The game left playing in the tests' browser would take the audits' CPU.
    browser.session.navigate('about:blank')
    program = LIGHTHOUSE / 'node_modules' / '.bin' / 'lighthouse'
    if not program.exists():
        subprocess.run(['npm', 'ci', '--no-audit', '--no-fund'], cwd=LIGHTHOUSE, check=True)
    for setting, preset in (('mobile', []), ('desktop', ['--preset=desktop'])):
        audits = []
        for _ in range(AUDITS):
            answer = subprocess.run([program, server.url, '--output=json', '--output-path=stdout', '--quiet',
                                     '--only-categories=performance', f'--chrome-flags={" ".join(CHROMIUM_FLAGS)}',
                                     *preset], env=dict(os.environ, CHROME_PATH='/usr/bin/chromium'),
                                    capture_output=True, text=True, check=True)
            report = json.loads(answer.stdout)
            audits.append((report['categories']['performance']['score'] * 100,
                           report['audits']['total-blocking-time']['numericValue'],
                           report['audits']['largest-contentful-paint']['numericValue']))
        score, blocking, paint = (statistics.median(figure) for figure in zip(*audits))
        print(f'Lighthouse {setting}: performance {score:.0f} (target {90 if setting == "mobile" else 95}), '
              f'Total Blocking Time {blocking:.0f} ms, Largest Contentful Paint {paint / 1000:.1f} s, '
              f'median of {AUDITS} (' + '; '.join(f'{a:.0f}, {b:.0f} ms, {c / 1000:.1f} s' for a, b, c in audits) + ')')


def resolution(browser, server):
    """At device pixel ratios of 1, 2 and 3, each in a fresh browser of the
    engine, keyless runs for SECONDS with the page's own dynamic resolution:
    the drawing buffer's sizes in turn and the one it settles on, and the
    frames drawn against the display's ticks while running."""
    for ratio in (1, 2, 3):
        shown = Browser(browser.engine, ratio=ratio)
        try:
            shown.load(server.url)
            shown.run("vorlingoSeen.buffer = 'page'; vorlingoSeen.watchBuffer = true; vorlingoSeen.countTicks()")
            frames = ticks = 0
            seconds = 0.0
            key = Keys.RETURN
            while seconds < SECONDS:
                runs = len(shown.sounds(START))
                shown.hold(key, frames=2)
                key = 'r'
                shown.until_sounds(HIT, runs + 1, timeout=120)
                start, hit = shown.sounds(START)[-1], shown.sounds(HIT)[-1]
                drawn, ticked = (per_second(shown.seen(what), start, hit) for what in ('drawnTimes', 'ticks'))
                frames += drawn[0] * drawn[1]
                ticks += ticked[0] * ticked[1]
                seconds += ticked[1]
            buffers = shown.seen('buffers')
        finally:
            shown.quit()
        steps = [tuple(frame['buffer']) for frame in buffers]
        steps = [size for i, size in enumerate(steps) if not i or size != steps[i - 1]]
        canvas = ' x '.join(str(round(side)) for side in buffers[-1]['shown'])
        print(f'resolution at a ratio of {ratio}: canvas {canvas} device pixels; buffer '
              f'{" -> ".join(f"{w} x {h}" for w, h in steps)}, settled at {steps[-1][0]} x {steps[-1][1]}; '
              f'{frames:.0f} frames drawn for {ticks:.0f} display ticks while running ({frames / ticks:.3f}), '
              f'{ticks / seconds:.1f} ticks a second (target 60) over {seconds:.1f} s')


def offline_title_frame(browser, server):
    """Reloads with the server stopped, the page served by its worker."""
    browser.load(server.url)
    try:
        browser.until_controlled()
    except AssertionError:
        # WebKitGTK, its first install interrupted by the reloads above, may
        # leave the worker installing for good.
        state = browser.run('return navigator.serviceWorker.getRegistration().then(r => r && '
                            '[r.installing, r.waiting, r.active].map(w => w && w.state))')
        print(f'navigation to first title frame with no network: none, the worker never took the page over '
              f'(installing, waiting, active: {state})')
        return
    server.close()
    times = []
    for _ in range(RELOADS):
        browser.reload()
        times.append(browser.seen('firstYieldAt'))
    print(f'navigation to first title frame with no network: {statistics.median(times):.0f} ms median of {RELOADS} '
          'reloads')


# In this order: the first needs a fresh browser, the last stops the server.
FIGURES = [first_title_frame, floor, running, recording, moments, lighthouse, resolution, offline_title_frame]


def main():
    engine, root, rest = arguments('python3 -m bench.bench_web', engine_default='all')
    chosen = argparse.ArgumentParser(prog='python3 -m bench.bench_web')
    chosen.add_argument('--figure', action='append', choices=[figure.__name__ for figure in FIGURES],
                        help='only this figure (--figure=NAME, again for more), in the usual order')
    names = chosen.parse_args(rest).figure
    figures = [figure for figure in FIGURES if not names or figure.__name__ in names]
    transfer(root)
    page = pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-bench-'))
    try:
        page_copy(root, page)
        (page / 'floor.html').write_text(FLOOR)
        for engine in ENGINES if engine == 'all' else [engine]:
            print(f'== bench_web: the page in {engine}, 1280 x 720')
            server = Server(page)
            browser = Browser(engine)
            try:
                for figure in figures:
                    figure(browser, server)
            finally:
                browser.quit()
                server.close()
    finally:
        shutil.rmtree(page, ignore_errors=True)


if __name__ == '__main__':
    main()
