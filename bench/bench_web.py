#!/usr/bin/python3
"""The page's figures in headless Chromium on SwiftShader, at 1280 x 720.

    bench/bench_web.py BUILD_WEB_DIR

Prints the bytes the page transfers (raw and gzipped), the time from navigation
to the first drawn title frame (a fresh browser, then reloads, then reloads
with no network, served by the page's service worker), and the frame rate the
running screen holds with one frame's work time, without the touch pads and
with them shown over the canvas, run by run in turn. The running screen is
timed over keyless runs, Enter or R then no keys until the hit sound: each
frame between a run's start and hit sounds is a running frame.
"""
import gzip
import itertools
import pathlib
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from page_driver import HIT, START, built, served  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

RUNNING_SECONDS = 10   # of running screen to time


def transfer(root):
    raw = zipped = 0
    for name in built(root)[1] + ['sw.js']:   # the files the page's worker keeps, and itself
        data = (root / name).read_bytes()
        raw += len(data)
        zipped += len(gzip.compress(data, compresslevel=6))
        print(f'  {name:28} {len(data):9d} bytes, {len(gzip.compress(data, compresslevel=6)):9d} gzipped')
    print(f'page transfer: {raw} bytes, {zipped} gzipped ({zipped / 1e6:.2f} MB; target under 1 MB)')


RELOADS = 5


def first_frame(browser, url):
    browser.driver.get(url)
    cold = browser.until('vorlingoSeen.firstYieldAt', lambda t: t is not None)
    warm = []
    for _ in range(RELOADS):
        browser.driver.refresh()
        warm.append(browser.until('vorlingoSeen.firstYieldAt', lambda t: t is not None))
    print(f'navigation to first title frame: {cold:.0f} ms in a fresh browser, {statistics.median(warm):.0f} ms '
          f'median of {RELOADS} reloads (target under 1000)')


class Running:
    """Running frames, their time and their work, summed over runs."""

    def __init__(self):
        self.seconds, self.frames, self.work = 0.0, 0, []

    def report(self, what):
        work = sorted(self.work)
        print(f'running screen, {what}: {self.frames / self.seconds:.1f} frames per second held over '
              f'{self.seconds:.1f} s (target 60); one frame\'s work {statistics.median(work):.1f} ms median, '
              f'{work[int(len(work) * 0.95)]:.1f} ms 95th')


def offline_first_frame(browser):
    """Reloads with no network, the page served by its service worker."""
    browser.until_controlled()
    browser.offline(True)
    times = []
    for _ in range(RELOADS):
        browser.driver.refresh()
        browser.until_drawing()
        times.append(browser.seen('firstYieldAt'))
    browser.offline(False)
    print(f'navigation to first title frame with no network: {statistics.median(times):.0f} ms median of {RELOADS} '
          'reloads')


def running_frames(browser):
    """Frame rate and per-frame work over keyless runs, one after another, the
    touch pads shown over the canvas in every other run, so that both halves
    share whatever else the machine is doing."""
    plain, padded = Running(), Running()
    key = Keys.RETURN
    for run in itertools.count():
        if min(plain.seconds, padded.seconds) >= RUNNING_SECONDS:
            break
        timing = padded if run % 2 else plain
        browser.driver.execute_script("document.body.classList.toggle('touch', arguments[0])", timing is padded)
        runs = len(browser.sounds(START))
        ActionChains(browser.driver).key_down(key).perform()
        browser.frames(2)
        ActionChains(browser.driver).key_up(key).perform()
        key = 'r'
        browser.until_sounds(HIT, runs + 1, timeout=120)
        start, hit = browser.sounds(START)[-1], browser.sounds(HIT)[-1]
        times = browser.seen('yieldTimes')
        works = browser.seen('workTimes')
        inside = [i for i, t in enumerate(times) if start < t <= hit]
        if len(inside) < 2:
            continue
        timing.seconds += (times[inside[-1]] - times[inside[0]]) / 1000
        timing.frames += len(inside) - 1
        timing.work += [works[i - 1] for i in inside if 0 < i <= len(works)]
    plain.report('no pads')
    padded.report('touch pads shown')


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else 'build-web')
    if not (root / 'sw.js').exists():
        sys.exit(f'{root} holds no built page: run ./dev web-build first')
    print('== bench_web: the page in headless Chromium (SwiftShader), 1280 x 720')
    transfer(root)
    with served(root) as (server, browser):
        first_frame(browser, server.url)
        offline_first_frame(browser)
        running_frames(browser)


if __name__ == '__main__':
    main()
