"""The browser build played as a person would, in one engine.

    python3 -m tests.web.browser_test --engine chromium|firefox|webkit BUILD_WEB_DIR

Serves a copy of the built page from 127.0.0.1 and plays it, one page load
serving several checks: the title, a run started with Return, the first run
ending on the game-over screen with no keys, R, keys read by their place as an
AZERTY keyboard sends them, a held key moving the blue head, the capture keys,
Escape, the closed page and its button. A second load, with one sound file
taken out of the packed data, hides the page for a while in the first run
(which then meets the same rows as in the first load, the hidden time left
out), plays the missing sound as silence and loses focus with a key held. A
third has a WAV, an Ogg Vorbis and a FLAC sound in place of three of the
game's, each loaded and played.
Further loads play by touch and with a gamepad, load over a slow link and
without the packed data, and check that a normal load asks for nothing that
fails. A browser without WebGL 2 gets a message. driver.py drives the browser;
page_hooks.js watches the page from outside.
"""
import pathlib
import re
import shutil
import struct
import tempfile
import time

from selenium.webdriver.common.keys import Keys

from tests.web.driver import (BLACK, BLUE, HEIGHT, HIT, JUMP, NOTE, PACE, PAD_KEYS, PAUSE_NOTE, RED, SKYBLUE, START,
                              VIOLET, WIDTH, Browser, EngineTest, PageLoad, Picture, Server, assert_centred,
                              assert_rows, assert_title, centre_x, edit, main, only, serve_tested_copy,
                              stop_serving)

TOUCH_ENGINES = only(('chromium', 'firefox'), 'WebKitWebDriver delivers touch actions as a mouse, and has no '
                                              'touch screen to emulate')
NO_AZERTY = 'WebDriver names a key by its character alone; only the DevTools protocol sends a key whose place ' \
            'and character disagree, as on an AZERTY keyboard'

FIXTURES = pathlib.Path(__file__).resolve().parent.parent / 'fixtures' / 'sounds'
first_run_seconds = {}   # load -> seconds from the start sound to the hit sound of the keyless first run

setUpModule, tearDownModule = serve_tested_copy, stop_serving


def displayed(browser, selector):
    return browser.run('return getComputedStyle(document.querySelector(arguments[0])).display', selector) != 'none'


class FirstLoad(PageLoad):
    """The whole journey through one page load; the tests run in name order."""

    def test_1_page_shows_the_title_screen_ready_for_keys(self):
        browser = self.browser
        self.assertTrue(browser.run("return document.getElementById('status').hidden"),
                        'the loading line is still showing')
        self.assertEqual(browser.run('return document.activeElement.id'), 'canvas')
        self.assertIn('Enter', browser.run("return document.getElementById('controls').innerText"))
        for touch_only in ('#pads', '#fullscreen', '#pause'):
            self.assertFalse(displayed(browser, touch_only), f'{touch_only} shows on a desktop with a keyboard')
        shown = browser.box('#canvas')
        self.assertAlmostEqual(shown['width'] / shown['height'], WIDTH / HEIGHT, places=2)
        assert_title(self, browser.picture())

    def test_2_return_starts_a_run_with_its_sound_and_the_keyless_first_run_ends(self):
        hud = self.browser.hold(Keys.RETURN)
        self.assertEqual(len(self.browser.sounds(START)), 1, 'the start sound did not play')
        # Resuming is asynchronous: Firefox takes a few frames.
        self.browser.until('vorlingoSeen.audio.state', lambda state: state == 'running', timeout=5)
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

    def test_3_r_starts_again_with_its_sound(self):
        self.browser.hold('r', frames=1)
        self.assertEqual(len(self.browser.sounds(START)), 2, 'R did not start a run with its sound')

    @only(('chromium',), NO_AZERTY)
    def test_4_keys_count_by_their_place_on_an_azerty_keyboard(self):
        # AZERTY's Z sits where W is, and reports code KeyW with key z; its W,
        # in Z's place, does not jump.
        self.browser.cdp_key('KeyZ', 'w', 87)
        self.assertEqual(self.browser.sounds(JUMP), [], 'the key in Z\'s place jumped')
        self.browser.cdp_key('KeyW', 'z', 90)
        self.browser.until_sounds(JUMP, 1)

    def test_5_a_held_key_moves_the_blue_head(self):
        before = self.browser.picture().ink(BLUE, 0, HEIGHT)
        self.assertIsNotNone(before, 'no blue head after R')
        self.browser.keys(('down', 'a'))
        try:
            # A moves the left head towards positive x, which shows on the left.
            self.browser.until_picture(lambda p: (centre_x(p.ink(BLUE, 0, HEIGHT)) or WIDTH) < centre_x(before) - 10,
                                       'A moved the blue head left')
        finally:
            self.browser.keys(('up', 'a'))

    def test_6_f12_downloads_a_screenshot_and_left_ctrl_f12_records_a_clip(self):
        self.browser.hold(Keys.F12)
        self.browser.until('vorlingoSeen.lines.filter(l => l.includes("Screenshot saved"))', lambda l: len(l) == 1)
        [(name, png)] = self.browser.downloads_offered(1)
        self.assertEqual(name, 'screenshot000.png')
        self.assertEqual(png[:8], b'\x89PNG\r\n\x1a\n')
        self.assertEqual(struct.unpack('>II', png[16:24]), (WIDTH, HEIGHT))
        self.assertEqual(self.browser.until_saved(name), png, 'the browser saved other bytes than the page offered')
        # Decoded by the browser itself: the frame, opaque, sky at its corner.
        corner = self.browser.run("""
            const image = new Image();
            image.src = URL.createObjectURL(vorlingoSeen.downloads[0].blob);
            return image.decode().then(() => {
                const context = document.createElement('canvas').getContext('2d');
                context.drawImage(image, 0, 0);
                return Array.from(context.getImageData(5, 5, 1, 1).data);
            });""")
        self.assertEqual(corner, list(SKYBLUE) + [255])

        # Recording: started and stopped here, its clip checked by frames_test.
        if self.engine == 'webkit':
            self.browser.record()
            self.browser.until(NOTE, lambda text: text == 'This browser cannot record the game.')
            self.assertEqual(self.browser.lines('CAPTURE: This browser cannot record'),
                             ['WARNING: CAPTURE: This browser cannot record the canvas'])
        else:
            self.browser.start_recording('screenrec000.webm')
            self.browser.stop_recording()
            saved = self.browser.until('vorlingoSeen.lines.filter(l => l.includes("CAPTURE: Video saved") ||'
                                       ' l.includes("CAPTURE: Nothing of"))', bool)
            self.assertIn('Video saved: screenrec000.webm', saved[0])
            [_, (name, clip)] = self.browser.downloads_offered(2)
            self.assertEqual(name, 'screenrec000.webm')
            self.assertEqual(clip[:4], b'\x1a\x45\xdf\xa3', 'the clip is no WebM (Matroska) file')
            self.assertEqual(self.browser.until_saved(name), clip, 'the browser saved other bytes than the page offered')
        self.assertEqual(len(self.browser.lines('Screenshot saved')), 1, 'Left Ctrl+F12 took a screenshot')
        self.browser.frames(5)

    def test_6b_a_screenshot_is_the_frame_as_drawn_at_the_buffers_own_size(self):
        browser = self.browser
        # A drawing buffer larger than the game's screen, as a display of more
        # pixels gives it; the picture of the same frame is taken beside the
        # screenshot, as the game asks for it.
        browser.run("""
            const canvas = document.getElementById('canvas');
            [canvas.width, canvas.height] = [1920, 1080];
            const save = vorlingoSeen.saveScreenshot = Module.bridge.saveScreenshot;
            Module.bridge.saveScreenshot = name => {
                vorlingoSeen.pictureWanted = true;
                save(name);
            };""")
        offered = browser.seen('downloads.length')
        try:
            pictures = browser.seen('pictures.length')
            browser.keys(('down', Keys.F12))
            browser.until('vorlingoSeen.pictures.length', lambda n: n > pictures)
            browser.keys(('up', Keys.F12))
            name, png = browser.downloads_offered(offered + 1)[-1]
        finally:
            browser.run("""
                const canvas = document.getElementById('canvas');
                [canvas.width, canvas.height] = [1280, 720];
                Module.bridge.saveScreenshot = vorlingoSeen.saveScreenshot;""")
        self.assertEqual(name, 'screenshot001.png')
        self.assertEqual(struct.unpack('>II', png[16:24]), (1920, 1080))
        # Decoded by the browser, pixel for pixel against the frame.
        differing = browser.run("""
            const {data, width, height} = vorlingoSeen.pictures[arguments[0]];
            return createImageBitmap(vorlingoSeen.downloads.at(-1).blob).then(image => {
                const context = new OffscreenCanvas(width, height).getContext('2d');
                context.drawImage(image, 0, 0);
                const saved = context.getImageData(0, 0, width, height).data;
                return saved.reduce((count, value, i) => count + (value !== data[i]), 0);
            });""", pictures)
        self.assertEqual(differing, 0, 'the screenshot is not the frame the key was pressed on')
        browser.frames(5)

    def test_7_a_screenshot_the_browser_cannot_make_is_said_on_the_page(self):
        browser = self.browser
        offered = browser.run('return vorlingoSeen.downloads.length')
        # Where the page's copy of the canvas fails, and where the worker
        # cannot encode what it gets (here nothing at all).
        for number, (why, failing, mended) in enumerate((
                ('no copy', 'vorlingoSeen.copy = window.createImageBitmap;'
                            'window.createImageBitmap = () => Promise.reject(new Error("out of memory"))',
                 'window.createImageBitmap = vorlingoSeen.copy'),
                ('no encoding', 'vorlingoSeen.post = Worker.prototype.postMessage;'
                                'Worker.prototype.postMessage = function ({name}) {'
                                '  vorlingoSeen.post.call(this, {name, picture: null}); }',
                 'Worker.prototype.postMessage = vorlingoSeen.post')), start=2):
            with self.subTest(why):
                browser.run(failing)
                try:
                    browser.hold(Keys.F12)
                    browser.until(NOTE, lambda text: text == f'The screenshot screenshot{number:03d}.png could not be made.')
                finally:
                    browser.run(mended)
                self.assertEqual(browser.run('return vorlingoSeen.downloads.length'), offered)
        # The note goes by itself, and play never stopped.
        browser.until(NOTE, lambda text: text == '', timeout=10)
        browser.frames(5)

    def test_8_escape_ends_the_loop_and_the_page_says_so(self):
        self.browser.tap_key(Keys.ESCAPE)
        self.browser.until("document.getElementById('canvas').hidden", lambda hidden: hidden)
        self.assertIn('closed', self.browser.run("return document.getElementById('status').textContent"))
        self.assertEqual(self.browser.lines('WINDOW: Closed'), ['INFO: WINDOW: Closed'])

    def test_9_the_closed_page_starts_the_game_again(self):
        self.browser.click('#reload')
        self.browser.until("document.getElementById('canvas') && !document.getElementById('canvas').hidden"
                           ' && vorlingoSeen.yields', lambda n: (n or 0) >= 3)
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
        browser = self.browser
        away = browser.away()
        browser.tap_key(Keys.RETURN)
        started = browser.until_sounds(START, 1)[0]
        hidden = browser.seen('hidden')
        browser.hide_page(5, away)
        self.assertEqual(browser.seen('hidden'), hidden + 1, 'the page never went out of sight')
        # Back in sight the run waits, paused, until the player goes on.
        self.assertTrue(displayed(browser, '#pause'), 'no pause note')
        frames = browser.seen('yields')
        time.sleep(0.3)
        self.assertEqual(browser.seen('yields'), frames, 'the game drew frames while paused')
        self.assertEqual(browser.sounds(HIT), [], 'the run ended while paused')
        # The first frame after the pause is an ordinary one: the run goes on.
        # Five seconds counted there (five at the page's pace) would take the
        # crawler some 20 units on at once.
        pictures = browser.run('vorlingoSeen.pictureWanted = true; return vorlingoSeen.pictures.length')
        browser.tap_key(Keys.SHIFT)
        browser.until('vorlingoSeen.pictures.length', lambda n: n > pictures)
        self.assertFalse(displayed(browser, '#pause'), 'the pause note stayed')
        self.assertIsNotNone(Picture(browser, pictures).ink(BLUE, 0, HEIGHT), 'the run ended on going on')

        hit = browser.until_sounds(HIT, 1, timeout=120)[0]
        times = browser.seen('yieldTimes')
        paused = max(b - a for a, b in zip(times, times[1:]) if started < a < hit)
        self.assertGreater(paused, 5000 * PACE, 'no frame gap where the page was hidden')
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

    @only(('chromium', 'webkit'), 'headless Firefox gives no window the focus, so the page cannot lose it')
    def test_4_a_lost_focus_pauses_and_lets_go_of_held_keys(self):
        browser = self.browser
        # On the game-over screen, where no run can end while the test works.
        browser.until_sounds(HIT, 2, timeout=120)
        browser.keys(('down', 's'))
        browser.frames(2)
        # Focus taken by another document: the page stays in sight, the window loses focus.
        browser.run("const away = document.createElement('iframe'); away.id = 'away';"
                    'document.body.append(away); away.contentWindow.focus()')
        browser.until(PAUSE_NOTE, lambda display: display != 'none')
        browser.click('#pause')
        browser.until(PAUSE_NOTE, lambda display: display == 'none')
        # S was never let go on the keyboard: a run started now slides (its blue
        # head violet) only if the pause left it held.
        starts = len(browser.sounds(START))
        browser.keys(('down', 'r'))
        browser.until_sounds(START, starts + 1)
        browser.frames(2)
        after = browser.picture()
        browser.keys(('up', 'r'), ('up', 's'))
        self.assertIsNone(after.ink(VIOLET, 0, HEIGHT), 'S stayed down after the focus went')
        self.assertIsNotNone(after.ink(BLUE, 0, HEIGHT), 'no run after the pause')


class LoadWithOtherSoundFormats(PageLoad):
    """A load whose jump, slide and hit sounds are a WAV, an Ogg Vorbis and a
    FLAC file (under the game's names: the browser knows a sound by its
    bytes), copied next to the page."""
    TONES = {'jump': ('tone.wav', 0.20), 'slide': ('tone.ogg', 0.35), 'hit': ('tone.flac', 0.55)}
    hash = '#put=' + ','.join(f'/assets/sounds/{sound}.wav:tones/{tone}' for sound, (tone, _) in TONES.items())

    @classmethod
    def setUpClass(cls):
        tones = PageLoad.server.root / 'tones'
        tones.mkdir(exist_ok=True)
        for tone, _ in cls.TONES.values():
            shutil.copy(FIXTURES / tone, tones)
        super().setUpClass()

    def test_each_loads_and_plays_for_its_length(self):
        browser = self.browser
        # The browser's Ogg decoder may leave off its last block of 128 frames.
        for sound, (tone, seconds) in self.TONES.items():
            [loaded] = browser.lines(f'[assets/sounds/{sound}.wav] Loaded')
            rate, frames = map(int, re.search(r'\((\d+) Hz, .* (\d+) frames\)', loaded).groups())
            self.assertAlmostEqual(frames / rate, seconds, delta=0.004, msg=tone)
        browser.hold(Keys.RETURN)
        browser.until_sounds(START, 1)
        # The blue head jumps, the red one, still on the ground, slides.
        browser.hold('w')
        browser.hold(Keys.ARROW_DOWN)
        for sound, (tone, seconds) in self.TONES.items():
            with self.subTest(tone):
                browser.until(f'vorlingoSeen.sounds.filter(s => Math.abs(s.duration - {seconds}) < 0.004)',
                              lambda started: len(started) >= 1, timeout=60)


@TOUCH_ENGINES
class TouchLoad(PageLoad):
    """A load on a touch screen: the pads, taps and swipes."""
    touch = True

    def pad(self, label):
        return self.browser.centre(f'[aria-label="{label}"]')

    def test_1_pads_show_with_one_labelled_control_for_each_key(self):
        labels = self.browser.run(
            "return [...document.querySelectorAll('[aria-label]')].map(e => [e.getAttribute('aria-label'),"
            ' e.dataset.code, e.getBoundingClientRect().width > 0])')
        self.assertEqual(sorted((label, code) for label, code, _ in labels if label.endswith(('left', 'right', 'jump',
                                                                                              'slide'))),
                         sorted(PAD_KEYS.items()))
        self.assertTrue(all(shown for _, _, shown in labels), 'a control is not shown')
        self.assertFalse(displayed(self.browser, '#controls'), 'the keyboard line shows on a touch screen')

    def test_2_a_tap_starts_a_run_and_both_pads_move_both_heads_at_once(self):
        # Both pads held from the title on, and a third finger taps the canvas:
        # the heads move apart from the run's first update.
        browser = self.browser
        browser.touch({0: self.pad('Blue head: move left'), 1: self.pad('Red head: move right')})
        browser.touch({2: browser.centre('#canvas')})
        browser.touch({2: None})
        try:
            browser.until_sounds(START, 1)
            first = browser.running_picture()
            blue, red = centre_x(first.ink(BLUE, 300, HEIGHT)), centre_x(first.ink(RED, 300, HEIGHT))
            self.assertIsNotNone(red, 'no red head on the running screen')
            browser.until_picture(lambda p: (centre_x(p.ink(BLUE, 300, HEIGHT)) or WIDTH) < blue - 10 and
                                  (centre_x(p.ink(RED, 300, HEIGHT)) or 0) > red + 10, 'the heads moved apart')
        finally:
            browser.touch({0: None, 1: None})

    def test_3_a_tap_after_game_over_starts_another_run(self):
        self.browser.until_sounds(HIT, 1, timeout=120)
        self.browser.frames(2)
        self.browser.tap('#canvas')
        self.browser.until_sounds(START, 2)

    def test_4_a_swipe_and_a_pinch_across_the_canvas_leave_the_page_where_it_is(self):
        browser = self.browser
        url, history = browser.run('return [location.href, history.length]')
        x, y = browser.centre('#canvas')
        box = browser.box('#canvas')
        for i in range(10):
            browser.touch({0: (box['x'] + 5 + (box['width'] - 10) * i / 9, y)})
        browser.touch({0: None})
        browser.touch({0: (x - 20, y), 1: (x + 20, y)})
        browser.touch({0: (x - 200, y), 1: (x + 200, y)})
        browser.touch({0: None, 1: None})
        # Ten more frames of the game, or another page.
        target = browser.seen('yields') + 10
        browser.until(f'location.href !== {url!r} || vorlingoSeen.yields >= {target}', bool)
        self.assertEqual(browser.run('return [location.href, history.length]'), [url, history])
        self.assertEqual(browser.run('return [scrollX, scrollY, visualViewport.scale]'), [0, 0, 1])

    def test_5_upright_the_canvas_spans_the_width_with_the_pads_below(self):
        self.browser.session.viewport(400, 800, 1)
        try:
            canvas = self.browser.box('#canvas')
            self.assertEqual((canvas['x'], canvas['width']), (0, 400))
            for label in PAD_KEYS:
                _, y = self.pad(label)
                self.assertTrue(canvas['bottom'] < y < 800, f'{label} is not below the canvas')
        finally:
            self.browser.session.viewport(None, None, None)


class GamepadLoad(PageLoad):
    """A load where a gamepad comes in after the title shows."""

    def test_start_starts_a_run_and_the_left_stick_moves_the_blue_head(self):
        self.browser.gamepad(buttons=[9], axes=[-0.9, 0.2, 0, 0])
        self.browser.until_sounds(START, 1)
        blue = centre_x(self.browser.running_picture().ink(BLUE, 300, HEIGHT))
        self.browser.until_picture(lambda p: (centre_x(p.ink(BLUE, 300, HEIGHT)) or WIDTH) < blue - 10,
                                   'the left stick moved the blue head')
        self.browser.gamepad()


class Loading(EngineTest):
    """Loads over a slow link, without the packed data, and a normal one, each
    in a fresh browser and from a server of its own."""
    STATUS = "document.getElementById('status').textContent"

    def setUp(self):
        super().setUp()
        self.browser = Browser(self.engine)
        self.addCleanup(self.browser.quit)

    def serve(self, root, rate=None, late=None):
        server = Server(root, rate, late)
        self.addCleanup(server.close)
        return server

    def copy_of_tested_page(self, without=()):
        """A copy of the tested page without the files named in `without`."""
        root = pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-page-'))
        self.addCleanup(shutil.rmtree, root)
        shutil.copytree(PageLoad.server.root, root, ignore=shutil.ignore_patterns(*without), dirs_exist_ok=True)
        return root

    @staticmethod
    def add_to_head(root, script):
        """Adds an inline script to the end of the copy's head."""
        edit(root / 'index.html', '</head>', f'<script>{script}</script>\n</head>')

    def test_a_normal_load_asks_for_nothing_that_fails(self):
        server = self.serve(PageLoad.server.root)
        self.browser.load(server.url)
        asked = dict(server.requests)
        self.assertEqual({path: status for path, status in asked.items() if status >= 400}, {})
        for name in '', 'vorlingo.js', 'vorlingo.wasm', 'vorlingo.data':   # the page, and the game's files
            self.assertIn('/' + name, asked)

    def test_without_the_packed_data_the_page_says_so_and_what_to_do(self):
        self.browser.session.navigate(self.serve(self.copy_of_tested_page(without=['vorlingo.data'])).url)
        status = self.browser.until(self.STATUS, lambda text: 'vorlingo.data' in text, timeout=5)
        self.assertIn('404', status)
        self.assertIn('reload', status)
        self.assertEqual(self.browser.run("return document.getElementById('reload').textContent"), 'Reload')

    def test_the_page_shows_its_loading_line_before_it_downloads_the_game(self):
        self.browser.load(self.serve(PageLoad.server.root).url)
        painted, asked = self.browser.run(
            "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
            "return [paint ? paint.startTime : null, "
            "        ['vorlingo.js', 'vorlingo.wasm', 'vorlingo.data'].map(name => "
            "            performance.getEntriesByName(new URL(name, location).href)[0].startTime)]")
        if painted is None:
            self.skipTest(f'{self.engine} reports no first contentful paint')
        self.assertGreaterEqual(min(asked), painted, f'downloads asked at {asked} ms, the first paint at {painted} ms')

    def test_a_browser_that_never_readies_its_graphics_or_sound_still_starts_the_game(self):
        # The graphics' worker cannot be had, and the list of audio devices never comes.
        root = self.copy_of_tested_page(without=['graphics_warmup.js'])
        self.add_to_head(root, 'if (navigator.mediaDevices) '
                               'navigator.mediaDevices.enumerateDevices = () => new Promise(() => {});')
        server = self.serve(root)
        self.browser.load(server.url)
        assert_title(self, self.browser.picture())
        self.assertEqual({path for path, status in server.requests if status >= 400}, {'/graphics_warmup.js'})

    @TOUCH_ENGINES
    def test_on_a_touch_screen_the_first_frame_has_the_touch_controls(self):
        # The page's script comes a second late, as over a slow link. Where the
        # browser can hold its first paint for the script, no frame shows the
        # page without the controls, which would pop in over the loading line.
        root = self.copy_of_tested_page()
        self.add_to_head(root, 'requestAnimationFrame(() => window.touchAtFirstFrame = '
                               "document.body !== null && document.body.classList.contains('touch'));")
        browser = Browser(self.engine, touch=True)
        self.addCleanup(browser.quit)
        browser.session.navigate(self.serve(root, late={'/page.js': 1}).url)
        if not browser.run("return 'blocking' in HTMLScriptElement.prototype"):
            self.skipTest(f'{self.engine} cannot hold its first paint for a script')
        self.assertIs(browser.until('window.touchAtFirstFrame', lambda seen: seen is not None, timeout=10), True)

    def test_over_a_slow_link_the_loading_line_shows_progress(self):
        self.browser.session.navigate(self.serve(PageLoad.server.root, rate=50_000).url)
        seen = []

        def progress(text):
            if text not in seen:
                seen.append(text)
            return len([t for t in seen if t.endswith('%')]) >= 4

        self.browser.until(self.STATUS, progress)
        percents = [int(t.split()[-1][:-1]) for t in seen if t.endswith('%')]
        self.assertEqual(percents, sorted(percents), seen)
        self.assertLess(percents[0], 50, seen)


class LoadWithoutWebGL2(EngineTest):
    """A browser that offers no WebGL 2 gets a message instead of a game."""

    def test_page_says_what_is_missing(self):
        browser = Browser(self.engine, webgl2=False)
        self.addCleanup(browser.quit)
        browser.session.navigate(PageLoad.server.url)
        status = browser.until("document.getElementById('status').textContent", lambda text: 'WebGL 2' in text)
        self.assertIn('needs WebGL 2', status)
        self.assertTrue(browser.run("return document.getElementById('canvas').hidden"))
        self.assertEqual(browser.seen('yields'), 0, 'frames were drawn without WebGL 2')
        # Where the game got as far as opening its window, it says why in the browser's terms.
        self.assertEqual([line for line in browser.seen('lines') if 'WINDOW:' in line],
                         [] if browser.run('return !window.WebGL2RenderingContext') else
                         ['ERROR: WINDOW: This browser gives the canvas no WebGL 2 context'])


if __name__ == '__main__':
    main('tests.web.browser_test')
