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
message. page_driver.py drives the browser; page_hooks.js watches the page
from outside: frames, console lines, Web Audio sources, a frame's pixels.
"""
import base64
import pathlib
import shutil
import struct
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.wait import WebDriverWait

from page_driver import (BLACK, BLUE, HEIGHT, HIT, JUMP, RED, SKYBLUE, START, WIDTH, Browser, Server,
                         assert_centred, assert_rows, assert_title)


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
