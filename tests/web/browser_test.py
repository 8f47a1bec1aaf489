#!/usr/bin/python3
"""The browser build in a real headless Chromium, driven through WebDriver and
the DevTools protocol.

    tests/web/browser_test.py BUILD_WEB_DIR

Serves the built page from 127.0.0.1 and plays it as a person would, one page
load serving several checks: the title, a run started with Enter, the first run
ending on the game-over screen with no keys, R, a held key moving the blue head,
keys read by their place as an AZERTY keyboard sends them, the capture keys,
Escape, the closed page and its button. A second load, with one sound file
taken out of the packed data, hides the page for a while in the first run
(which then meets the same rows as in the first load, the hidden time left
out), plays the missing sound as silence and loses focus with a key held.
Further loads play by touch on an emulated touch screen and with a gamepad,
load over a slow link and without the packed data, and check that a normal
load asks for nothing that fails. A browser without WebGL 2 gets a message.
page_driver.py drives the browser; page_hooks.js watches the page from
outside: frames, console lines, Web Audio sources, a frame's pixels, and it
stands in for the gamepads.
"""
import base64
import pathlib
import shutil
import struct
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.wait import WebDriverWait

from page_driver import (BLACK, BLUE, HEIGHT, HIT, JUMP, PAD_KEYS, RED, SKYBLUE, START, VIOLET, WIDTH, Browser,
                         Picture, Server, assert_centred, assert_rows, assert_title, centre_x)


def displayed(driver, selector):
    return driver.execute_script('return getComputedStyle(document.querySelector(arguments[0])).display', selector) \
        != 'none'


first_run_seconds = {}   # load -> seconds from the start sound to the hit sound of the keyless first run


class PageLoad(unittest.TestCase):
    """One browser and one load of the page (plus `hash`) for all of a class's tests."""
    hash = ''

    @classmethod
    def before_load(cls):
        """What the browser is set to before the page loads."""

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix='vorlingo-downloads-')
        cls.browser = Browser(cls.downloads)
        cls.before_load()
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
        for touch_only in ('#pads', '#fullscreen', '#pause'):
            self.assertFalse(displayed(driver, touch_only), f'{touch_only} shows on a desktop with a keyboard')
        shown = driver.find_element('id', 'canvas').rect
        self.assertAlmostEqual(shown['width'] / shown['height'], WIDTH / HEIGHT, places=2)
        assert_title(self, self.browser.picture())

    def test_2_enter_starts_a_run_with_its_sound_and_the_keyless_first_run_ends(self):
        hud = self.browser.hold(Keys.RETURN)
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

    def test_3_r_starts_again_the_key_in_ws_place_jumps_and_a_held_key_moves_the_blue_head(self):
        self.browser.hold('r', frames=1)
        self.assertEqual(len(self.browser.sounds(START)), 2, 'R did not start a run with its sound')
        # Keys count by their place: AZERTY's Z sits where W is, and reports
        # code KeyW with key z; its W, in Z's place, does not jump.
        self.browser.key('KeyZ', 'w', 87)
        self.assertEqual(self.browser.sounds(JUMP), [], 'the key in Z\'s place jumped')
        self.browser.key('KeyW', 'z', 90)
        self.browser.until_sounds(JUMP, 1)

        before = self.browser.picture().ink(BLUE, 0, HEIGHT)
        self.assertIsNotNone(before, 'no blue head after R')
        keys = ActionChains(self.browser.driver)
        keys.key_down('a').perform()
        try:
            # A moves the left head towards positive x, which shows on the left.
            self.browser.until_picture(lambda p: (centre_x(p.ink(BLUE, 0, HEIGHT)) or WIDTH) < centre_x(before) - 10,
                                       'A moved the blue head left')
        finally:
            keys.key_up('a').perform()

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

    def test_6_the_closed_page_starts_the_game_again(self):
        self.browser.driver.find_element('id', 'reload').click()
        self.browser.until('window.vorlingoSeen && vorlingoSeen.yields', lambda n: n >= 3)
        assert_title(self, self.browser.picture())


class LoadWithoutJumpSound(PageLoad):
    """A second load whose packed data lacks jump.wav."""
    hash = '#remove=/assets/sounds/jump.wav'

    def test_1_missing_file_gives_one_warning_and_the_others_load(self):
        warnings = self.browser.lines('WARNING')
        self.assertEqual(len(warnings), 1, warnings)
        self.assertIn('jump.wav', warnings[0])
        self.assertEqual(len(self.browser.lines('] Loaded')), 4)

    def test_2_a_hidden_page_pauses_the_first_run_which_then_meets_the_same_rows(self):
        # The other tab is opened first, so that it comes to the front at once
        # when the run has begun; opening it pauses the title screen.
        other = self.browser.other_tab()
        self.browser.until("getComputedStyle(document.getElementById('pause')).display", lambda d: d != 'none')
        self.browser.press('ShiftLeft', 'Shift', 16)
        self.browser.press('Enter', 'Enter', 13)
        started = self.browser.until_sounds(START, 1)[0]
        self.browser.hide_page(5, other)
        self.assertEqual(self.browser.seen('hidden'), 2, 'the page never went out of sight')
        # Back in sight the run waits, paused, until the player goes on.
        self.assertTrue(displayed(self.browser.driver, '#pause'), 'no pause note')
        frames = self.browser.seen('yields')
        time.sleep(0.3)
        self.assertEqual(self.browser.seen('yields'), frames, 'the game drew frames while paused')
        self.assertEqual(self.browser.sounds(HIT), [], 'the run ended while paused')
        # The first frame after the pause is an ordinary one: the run goes on.
        # Five seconds counted there would take the crawler some 80 units on at once.
        pictures = self.browser.driver.execute_script('vorlingoSeen.pictureWanted = true;'
                                                      'return vorlingoSeen.pictures.length')
        ActionChains(self.browser.driver).key_down(Keys.SHIFT).key_up(Keys.SHIFT).perform()
        self.browser.until('vorlingoSeen.pictures.length', lambda n: n > pictures)
        self.assertFalse(displayed(self.browser.driver, '#pause'), 'the pause note stayed')
        after = Picture(self.browser.driver, pictures)
        self.assertIsNotNone(after.ink(BLUE, 0, HEIGHT), 'the run ended on going on')

        hit = self.browser.until_sounds(HIT, 1, timeout=120)[0]
        times = self.browser.seen('yieldTimes')
        paused = max(b - a for a, b in zip(times, times[1:]) if started < a < hit)
        self.assertGreater(paused, 5000, 'no frame gap where the page was hidden')
        seconds = (hit - started - paused) / 1000
        if 'first' not in first_run_seconds:
            self.skipTest('the first load did not get as far')
        # Time counted while hidden would have ended the run at once, or at other
        # rows; the same rows end it within a frame or two of the first load's.
        self.assertAlmostEqual(seconds, first_run_seconds['first'], delta=0.25)

    def test_3_missing_sound_plays_as_silence(self):
        starts = len(self.browser.sounds(START))
        self.browser.hold('r', frames=2)
        self.assertEqual(len(self.browser.sounds(START)), starts + 1, 'R did not start a run')
        self.browser.hold('w', frames=2)
        self.browser.frames(10)
        self.assertEqual(self.browser.sounds(JUMP), [], 'a jump sound played from a file that is not there')
        self.assertEqual(len(self.browser.lines('WARNING')), 1, 'playing the missing sound warned again')

    def test_4_a_lost_focus_pauses_and_lets_go_of_held_keys(self):
        # On the game-over screen, where no run can end while the test works.
        self.browser.until_sounds(HIT, 2, timeout=120)
        driver = self.browser.driver
        ActionChains(driver).key_down('s').perform()
        self.browser.frames(2)
        # Focus taken by another document: the page stays in sight, the window loses focus.
        driver.execute_script("const away = document.createElement('iframe'); away.id = 'away';"
                              'document.body.append(away); away.contentWindow.focus()')
        self.browser.until("getComputedStyle(document.getElementById('pause')).display", lambda d: d != 'none')
        ActionChains(driver).move_to_element(driver.find_element('id', 'pause')).click().perform()
        self.browser.until("getComputedStyle(document.getElementById('pause')).display", lambda d: d == 'none')
        # S was never let go on the keyboard: a run started now slides (its blue
        # head violet) only if the pause left it held.
        starts = len(self.browser.sounds(START))
        ActionChains(driver).key_down('r').perform()
        self.browser.until_sounds(START, starts + 1)
        self.browser.frames(2)
        after = self.browser.picture()
        ActionChains(driver).key_up('r').key_up('s').perform()
        self.assertIsNone(after.ink(VIOLET, 0, HEIGHT), 'S stayed down after the focus went')
        self.assertIsNotNone(after.ink(BLUE, 0, HEIGHT), 'no run after the pause')


class TouchLoad(PageLoad):
    """A load on an emulated touch screen: the pads, taps and swipes."""

    @classmethod
    def before_load(cls):
        cls.browser.cdp('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)

    def pad(self, label):
        return self.browser.centre(f'[aria-label="{label}"]')

    def test_1_pads_show_with_one_labelled_control_for_each_key(self):
        labels = self.browser.driver.execute_script(
            "return [...document.querySelectorAll('[aria-label]')].map(e => [e.getAttribute('aria-label'),"
            ' e.dataset.code, e.getBoundingClientRect().width > 0])')
        self.assertEqual(sorted((label, code) for label, code, _ in labels if label.endswith(('left', 'right', 'jump',
                                                                                              'slide'))),
                         sorted(PAD_KEYS.items()))
        self.assertTrue(all(shown for _, _, shown in labels), 'a control is not shown')
        self.assertFalse(displayed(self.browser.driver, '#controls'), 'the keyboard line shows on a touch screen')

    def test_2_a_tap_starts_a_run_and_both_pads_move_both_heads_at_once(self):
        # Both pads held from the title on, and a third finger taps the canvas:
        # the heads move apart from the run's first update.
        held = self.pad('Blue head: move left'), self.pad('Red head: move right')
        self.browser.touch('touchStart', *held)
        self.browser.touch('touchStart', *held, self.browser.centre('#canvas'))
        self.browser.touch('touchMove', *held)
        self.browser.until_sounds(START, 1)
        first = self.browser.running_picture()
        blue, red = centre_x(first.ink(BLUE, 300, HEIGHT)), centre_x(first.ink(RED, 300, HEIGHT))
        self.assertIsNotNone(red, 'no red head on the running screen')
        self.browser.until_picture(lambda p: (centre_x(p.ink(BLUE, 300, HEIGHT)) or WIDTH) < blue - 10 and
                                   (centre_x(p.ink(RED, 300, HEIGHT)) or 0) > red + 10, 'the heads moved apart')
        self.browser.touch('touchEnd')

    def test_3_a_tap_after_game_over_starts_another_run(self):
        self.browser.until_sounds(HIT, 1, timeout=120)
        self.browser.frames(2)
        self.browser.tap('#canvas')
        self.browser.until_sounds(START, 2)

    def test_4_a_swipe_across_the_canvas_leaves_the_page_where_it_is(self):
        driver = self.browser.driver
        url, history = driver.current_url, driver.execute_script('return history.length')
        x, y = self.browser.centre('#canvas')
        box = driver.execute_script("return document.getElementById('canvas').getBoundingClientRect().toJSON()")
        for kind, at in [('touchStart', box['x'] + 5)] + [('touchMove', box['x'] + box['width'] * i / 10)
                                                           for i in range(1, 10)]:
            self.browser.touch(kind, (at, y))
        self.browser.touch('touchEnd')
        # A pinch, too.
        self.browser.touch('touchStart', (x - 20, y), (x + 20, y))
        self.browser.touch('touchMove', (x - 200, y), (x + 200, y))
        self.browser.touch('touchEnd')
        # Ten more frames of the game, or another page.
        target = self.browser.seen('yields') + 10
        self.browser.until(f'location.href !== {url!r} || vorlingoSeen.yields >= {target}', bool)
        self.assertEqual(driver.current_url, url)
        self.assertEqual(driver.execute_script('return history.length'), history)
        self.assertEqual(driver.execute_script('return [scrollX, scrollY, visualViewport.scale]'), [0, 0, 1])

    def test_5_upright_the_canvas_spans_the_width_with_the_pads_below(self):
        self.browser.cdp('Emulation.setDeviceMetricsOverride', width=400, height=800, deviceScaleFactor=1, mobile=True)
        try:
            canvas = self.browser.driver.execute_script(
                "return document.getElementById('canvas').getBoundingClientRect().toJSON()")
            self.assertEqual((canvas['x'], canvas['width']), (0, 400))
            for label in PAD_KEYS:
                _, y = self.pad(label)
                self.assertTrue(canvas['bottom'] < y < 800, f'{label} is not below the canvas')
        finally:
            self.browser.cdp('Emulation.clearDeviceMetricsOverride')


class GamepadLoad(PageLoad):
    """A load where a gamepad comes in after the title shows."""

    def test_start_starts_a_run_and_the_left_stick_moves_the_blue_head(self):
        self.browser.gamepad(buttons=[9], axes=[-0.9, 0.2, 0, 0])
        self.browser.until_sounds(START, 1)
        blue = centre_x(self.browser.running_picture().ink(BLUE, 300, HEIGHT))
        self.browser.until_picture(lambda p: (centre_x(p.ink(BLUE, 300, HEIGHT)) or WIDTH) < blue - 10,
                                   'the left stick moved the blue head')
        self.browser.gamepad()


class Loading(unittest.TestCase):
    """Loads over a slow link, without the packed data, and a normal one."""

    def setUp(self):
        self.downloads = tempfile.mkdtemp(prefix='vorlingo-downloads-')
        self.browser = Browser(self.downloads, log_network=True)

    def tearDown(self):
        self.browser.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def status(self):
        return "document.getElementById('status').textContent"

    def test_a_normal_load_asks_for_nothing_that_fails(self):
        self.browser.driver.get(SERVER.url)
        self.browser.until('vorlingoSeen.yields', lambda n: n >= 3)
        self.assertEqual(self.browser.failed_requests(SERVER.url), [])

    def test_without_the_packed_data_the_page_says_so_and_what_to_do(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-page-'))
        try:
            for file in SERVER.root.iterdir():
                if file.is_file() and file.name != 'vorlingo.data':
                    shutil.copy(file, root)
            server = Server(root)
            try:
                self.browser.driver.get(server.url)
                status = self.browser.until(self.status(), lambda text: 'vorlingo.data' in text, timeout=5)
            finally:
                server.close()
        finally:
            shutil.rmtree(root)
        self.assertIn('404', status)
        self.assertIn('reload', status)
        self.assertEqual(self.browser.driver.find_element('id', 'reload').text, 'Reload')

    def test_over_a_slow_link_the_loading_line_shows_progress(self):
        self.browser.cdp('Network.enable')
        self.browser.cdp('Network.emulateNetworkConditions', offline=False, latency=400,
                         downloadThroughput=100_000, uploadThroughput=100_000)
        self.browser.driver.get(SERVER.url)
        seen = []

        def progress(text):
            if text not in seen:
                seen.append(text)
            return len([t for t in seen if t.endswith('%')]) >= 4

        self.browser.until(self.status(), progress)
        percents = [int(t.split()[-1][:-1]) for t in seen if t.endswith('%')]
        self.assertEqual(percents, sorted(percents), seen)
        self.assertLess(percents[0], 50, seen)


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
    SERVER.root = root
    try:
        unittest.main(verbosity=2)
    finally:
        SERVER.close()


if __name__ == '__main__':
    main()
