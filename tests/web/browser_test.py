#!/usr/bin/python3
"""The browser build in a real headless Chromium, driven through WebDriver.

    tests/web/browser_test.py BUILD_WEB_DIR

Serves the built page from 127.0.0.1 and plays it as a person would, one page
load serving several checks: the title, a run started with Enter, the first run
ending on the game-over screen with no keys, R, a held key moving the blue head,
the capture keys, Escape and the closed page. A second load, with one sound
file taken out of the packed data, checks that it plays as silence with one
WARNING, that the loop survives the tab losing focus and that the first run
meets the same rows as in the first load. A browser without WebGL 2 gets a
message. page_hooks.js watches the page from outside: frames, console lines,
Web Audio sources, a frame's pixels.
"""
import base64
import functools
import http.server
import pathlib
import shutil
import struct
import sys
import tempfile
import threading
import unittest
import wave

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.wait import WebDriverWait

HERE = pathlib.Path(__file__).resolve().parent
SOUNDS = HERE.parent.parent / 'assets' / 'sounds'
WIDTH, HEIGHT = 1280, 720

SKYBLUE = (102, 191, 255)
DARKBLUE = (0, 82, 172)
DARKGRAY = (80, 80, 80)
RED = (230, 41, 55)
BLACK = (0, 0, 0)
BLUE = (0, 121, 241)

# Debian's Chromium renders WebGL 2 on SwiftShader when headless; the rest keeps
# it off the network and away from any profile but a fresh one.
CHROMIUM_FLAGS = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--no-first-run', '--window-size=1400,1000']


def sound_seconds(name):
    with wave.open(str(SOUNDS / name)) as w:
        return w.getnframes() / w.getframerate()


class Server:
    """build-web/ over HTTP on a free port of 127.0.0.1."""

    def __init__(self, root):
        handler = functools.partial(Quiet, directory=str(root))
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/'
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Picture:
    """A frame the game drew, kept in the page."""

    def __init__(self, driver, index):
        self.driver = driver
        self.index = index

    def at(self, x, y):
        box = self.driver.execute_script(
            f'const {{data}} = vorlingoSeen.pictures[{self.index}]; const i = ({y} * {WIDTH} + {x}) * 4;'
            'return [data[i], data[i + 1], data[i + 2]]')
        return tuple(box)

    def ink(self, colour, top, bottom, left=0, right=WIDTH):
        """(left, top, right, bottom, count) of the pixels of one colour in a band, or None."""
        box = self.driver.execute_script('return vorlingoSeen.ink(...arguments)', self.index, list(colour),
                                         max(top, 0), min(bottom, HEIGHT), max(left, 0), min(right, WIDTH))
        return tuple(box) if box else None


class Browser:
    """One Chromium with the hooks installed, and what a test asks of the page."""

    def __init__(self, downloads, flags=()):
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in CHROMIUM_FLAGS + list(flags) + ['--user-data-dir=' + tempfile.mkdtemp(prefix='vorlingo-chromium-')]:
            options.add_argument(flag)
        self.profile = options.arguments[-1].split('=', 1)[1]
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                    {'source': (HERE / 'page_hooks.js').read_text()})
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def seen(self, what):
        return self.driver.execute_script('return vorlingoSeen.' + what)

    def until(self, what, condition, timeout=30):
        """Polls the page until condition(value) holds; returns the value."""
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(
                lambda _: (lambda v: v if condition(v) else None)(self.driver.execute_script('return ' + what)))
        except TimeoutException:
            raise AssertionError(f'timed out waiting on {what}: last {self.driver.execute_script("return " + what)!r}')

    def frames(self, count):
        """Lets the game draw `count` more frames."""
        target = self.seen('yields') + count
        self.until('vorlingoSeen.yields', lambda n: n >= target)

    def picture(self):
        index = self.driver.execute_script('vorlingoSeen.pictureWanted = true; return vorlingoSeen.pictures.length')
        self.until('vorlingoSeen.pictures.length', lambda n: n > index)
        return Picture(self.driver, index)

    def hold(self, key, frames=3):
        """Holds a key over a few frames, as a hand does: the game reads keys once
        a frame, so a press and release between two frames goes unseen. Returns
        the picture of the last frame drawn while it was held."""
        ActionChains(self.driver).key_down(key).perform()
        self.frames(frames)
        picture = self.picture()
        ActionChains(self.driver).key_up(key).perform()
        return picture

    def sounds(self, seconds):
        """Start times of the buffer sources of that length, in page milliseconds."""
        return [s['at'] for s in self.seen('sounds') if abs(s['duration'] - seconds) < 1e-3]

    def until_sounds(self, seconds, count, timeout=30):
        """Waits until `count` sources of that length have started; their start times."""
        return [s['at'] for s in self.until(
            f'vorlingoSeen.sounds.filter(s => Math.abs(s.duration - {seconds}) < 1e-3)',
            lambda started: len(started) >= count, timeout)]

    def lines(self, text):
        return [line for line in self.seen('lines') if text in line]


def assert_centred(test, box, what):
    test.assertIsNotNone(box, f'no ink of {what}')
    left, _, right, _, _ = box
    test.assertLessEqual(abs((left + right + 1) - WIDTH), 4, f'{what} is not centred: x {left}..{right}')


def assert_rows(test, box, top, bottom, what):
    test.assertIsNotNone(box, f'no ink of {what}')
    test.assertGreaterEqual(box[1], top, what)
    test.assertLess(box[3], bottom, what)


def assert_title(test, picture):
    middle = HEIGHT // 2
    # Where the game puts them: the title at middle - 60 in 40-pixel type, the
    # keys line at middle in 20, the prompt at middle + 60 in 25, all centred.
    for colour, top, size, what in ((DARKBLUE, middle - 60, 40, 'the title'),
                                    (DARKGRAY, middle, 20, 'the keys line'),
                                    (RED, middle + 60, 25, 'the prompt')):
        box = picture.ink(colour, top - 20, top + size + 20)
        assert_rows(test, box, top, top + size, what)
        assert_centred(test, box, what)
    test.assertEqual(picture.at(5, 5), SKYBLUE)
    test.assertEqual(picture.at(WIDTH - 5, HEIGHT - 5), SKYBLUE)


START, HIT, JUMP = sound_seconds('start.wav'), sound_seconds('hit.wav'), sound_seconds('jump.wav')
first_run_seconds = {}   # load -> seconds from the start sound to the hit sound of the keyless first run


class PageLoad(unittest.TestCase):
    """One browser and one load of the page (plus `hash`) for all of a class's tests."""
    hash = ''

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix='vorlingo-downloads-')
        cls.browser = Browser(cls.downloads)
        cls.browser.driver.get(SERVER.url + cls.hash)
        cls.browser.until('vorlingoSeen.yields', lambda n: n >= 3)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.downloads, ignore_errors=True)


class FirstLoad(PageLoad):
    """The whole journey through one page load; the tests run in name order."""

    def test_1_page_shows_the_title_screen_ready_for_keys(self):
        driver = self.browser.driver
        self.assertTrue(driver.execute_script("return document.getElementById('status').hidden"),
                        'the loading line is still showing')
        self.assertEqual(driver.execute_script('return document.activeElement.id'), 'canvas')
        self.assertIn('Enter', driver.find_element('id', 'controls').text)
        shown = driver.find_element('id', 'canvas').rect
        self.assertAlmostEqual(shown['width'] / shown['height'], WIDTH / HEIGHT, places=2)
        assert_title(self, self.browser.picture())

    def test_2_enter_starts_a_run_with_its_sound_and_the_keyless_first_run_ends(self):
        hud = self.browser.hold(Keys.ENTER)
        self.assertEqual(len(self.browser.sounds(START)), 1, 'the start sound did not play')
        self.assertEqual(self.browser.seen('audio.state'), 'running', 'the first key press did not resume the audio')
        score = hud.ink(BLACK, 0, 80, 0, 400)
        assert_rows(self, score, 20, 60, 'the score')
        self.assertEqual(score[0], 20, 'the score does not start at x 20')
        self.assertIsNotNone(hud.ink(BLUE, 300, HEIGHT), 'no blue head on the running screen')

        hit = self.browser.until_sounds(HIT, 1, timeout=120)[0]
        first_run_seconds['first'] = (hit - self.browser.sounds(START)[0]) / 1000
        self.browser.frames(2)
        over = self.browser.picture()
        middle = HEIGHT // 2
        # GAME OVER! in 50-pixel red a quarter of the screen above the middle.
        title = over.ink(RED, middle - HEIGHT // 4 - 20, middle - HEIGHT // 4 + 70)
        assert_rows(self, title, middle - HEIGHT // 4, middle - HEIGHT // 4 + 50, 'GAME OVER!')
        assert_centred(self, title, 'GAME OVER!')
        assert_centred(self, over.ink(BLACK, middle - 20, middle + 60), 'the final score')
        self.assertIsNone(over.ink(BLUE, 0, HEIGHT), 'the world still shows on the game-over screen')

    def test_3_r_starts_again_a_held_key_moves_the_blue_head_and_w_jumps_with_its_sound(self):
        before = self.browser.hold('r', frames=2).ink(BLUE, 0, HEIGHT)
        self.assertEqual(len(self.browser.sounds(START)), 2, 'R did not start a run with its sound')
        self.assertIsNotNone(before, 'no blue head after R')
        after = self.browser.hold('a', frames=6).ink(BLUE, 0, HEIGHT)
        self.assertIsNotNone(after, 'the blue head vanished while A was held')
        # A moves the left head towards positive x, which shows on the left.
        self.assertLess(after[0] + after[2], before[0] + before[2] - 20, 'A did not move the blue head left')
        self.browser.hold('w', frames=2)
        self.browser.until_sounds(JUMP, 1)

    def test_4_capture_keys_download_a_screenshot_and_explain_the_missing_recording(self):
        self.browser.hold(Keys.F12)
        self.browser.until('vorlingoSeen.lines.filter(l => l.includes("Screenshot saved"))', lambda l: len(l) == 1)
        saved = pathlib.Path(self.downloads) / 'screenshot000.png'
        WebDriverWait(self.browser.driver, 30, poll_frequency=0.05).until(lambda _: saved.exists())
        png = saved.read_bytes()
        self.assertEqual(png[:8], b'\x89PNG\r\n\x1a\n')
        self.assertEqual(struct.unpack('>II', png[16:24]), (WIDTH, HEIGHT))
        # Decoded by the browser itself: the frame, opaque, sky at its corner.
        corner = self.browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const image = new Image();
            image.onload = () => {
                const context = document.createElement('canvas').getContext('2d');
                context.drawImage(image, 0, 0);
                done(Array.from(context.getImageData(5, 5, 1, 1).data));
            };
            image.src = 'data:image/png;base64,' + arguments[0];""", base64.b64encode(png).decode())
        self.assertEqual(corner, list(SKYBLUE) + [255])

        ActionChains(self.browser.driver).key_down(Keys.LEFT_CONTROL).perform()
        self.browser.hold(Keys.F12)
        ActionChains(self.browser.driver).key_up(Keys.LEFT_CONTROL).perform()
        self.assertEqual(self.browser.lines('Recording an animated GIF is not available'),
                         ['INFO: CAPTURE: Recording an animated GIF is not available in the browser'])
        self.assertEqual(len(self.browser.lines('Screenshot saved')), 1, 'Left Ctrl+F12 took a screenshot')
        self.browser.frames(5)

    def test_5_escape_ends_the_loop_and_the_page_says_so(self):
        ActionChains(self.browser.driver).key_down(Keys.ESCAPE).key_up(Keys.ESCAPE).perform()
        self.browser.until("document.getElementById('canvas').hidden", lambda hidden: hidden)
        status = self.browser.driver.find_element('id', 'status').text
        self.assertIn('closed', status)
        self.assertEqual(self.browser.lines('WINDOW: Closed'), ['INFO: WINDOW: Closed'])


class LoadWithoutJumpSound(PageLoad):
    """A second load whose packed data lacks jump.wav."""
    hash = '#remove=/assets/sounds/jump.wav'

    def test_1_missing_file_gives_one_warning_and_the_others_load(self):
        warnings = self.browser.lines('WARNING')
        self.assertEqual(len(warnings), 1, warnings)
        self.assertIn('jump.wav', warnings[0])
        self.assertEqual(len(self.browser.lines('] Loaded')), 4)

    def test_2_loop_survives_the_tab_losing_focus(self):
        driver = self.browser.driver
        game = driver.current_window_handle
        driver.switch_to.new_window('tab')
        driver.get('about:blank')
        driver.close()
        driver.switch_to.window(game)
        self.assertEqual(self.browser.seen('hidden'), 1, 'the page never lost sight of the player')
        self.browser.frames(10)
        assert_title(self, self.browser.picture())

    def test_3_first_run_meets_the_same_rows_as_on_the_first_load(self):
        self.browser.hold(Keys.ENTER)
        started = self.browser.until_sounds(START, 1)[0]
        hit = self.browser.until_sounds(HIT, 1, timeout=120)[0]
        seconds = (hit - started) / 1000
        if 'first' not in first_run_seconds:
            self.skipTest('the first load did not get as far')
        # Other rows would end the run at another row, seconds apart; the same
        # rows end it within a frame or two.
        self.assertAlmostEqual(seconds, first_run_seconds['first'], delta=0.25)

    def test_4_missing_sound_plays_as_silence(self):
        starts = len(self.browser.sounds(START))
        self.browser.hold('r', frames=2)
        self.assertEqual(len(self.browser.sounds(START)), starts + 1, 'R did not start a run')
        self.browser.hold('w', frames=2)
        self.browser.frames(10)
        self.assertEqual(self.browser.sounds(JUMP), [], 'a jump sound played from a file that is not there')
        self.assertEqual(len(self.browser.lines('WARNING')), 1, 'playing the missing sound warned again')


class LoadWithoutWebGL2(unittest.TestCase):
    """A browser that offers no WebGL 2 gets a message instead of a game."""

    def test_page_says_what_is_missing(self):
        downloads = tempfile.mkdtemp(prefix='vorlingo-downloads-')
        browser = Browser(downloads, ['--disable-webgl2'])
        try:
            browser.driver.get(SERVER.url)
            status = browser.until("document.getElementById('status').textContent", lambda text: 'WebGL 2' in text)
            self.assertIn('needs WebGL 2', status)
            self.assertTrue(browser.driver.execute_script("return document.getElementById('canvas').hidden"))
            self.assertEqual(browser.seen('yields'), 0, 'frames were drawn without WebGL 2')
        finally:
            browser.quit()
            shutil.rmtree(downloads, ignore_errors=True)


def main():
    global SERVER
    root = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else 'build-web')
    if not (root / 'vorlingo.wasm').exists():
        sys.exit(f'{root} holds no built page: run ./dev web-build first')
    SERVER = Server(root)
    try:
        unittest.main(verbosity=2)
    finally:
        SERVER.close()


if __name__ == '__main__':
    main()
