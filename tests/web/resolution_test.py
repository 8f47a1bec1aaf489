"""The page draws at the display's own resolution, in one engine.

    python3 -m tests.web.resolution_test --engine chromium|firefox|webkit BUILD_WEB_DIR

At device pixel ratios of 1, 2 and 3 (Chromium's emulated device metrics,
Firefox's layout.css.devPixelsPerPx, GTK's GDK_SCALE for WebKitGTK), in a
window of 1000 x 700 CSS pixels, whose canvas shows under 1000 across: the
drawing buffer is the canvas's displayed size in device pixels (at 1, under
the game's 1280 x 720, the buffer stays 1280 x 720; at 3, over the pixel
budget, it is as large as the budget allows), and the title's letters hold
only their colour and the sky's. At 2, in a run: the score's letters
likewise, in even columns, and a hit box's wire is at most 2 device pixels wide, as wide down its
length. Then the window is resized, and the ratio changed, in the run: the
buffer follows by the next frame and the run goes on. Dynamic resolution is
held still throughout (page_hooks.js, seen.buffer = 'full'); its decision is
tested from tables in resolution_decision_test.mjs.
"""
from selenium.webdriver.common.keys import Keys

from tests.web.driver import BLACK, BLUE, DARKBLUE, HEIGHT, HIT, RECORDING, SKYBLUE, START, WIDTH, Browser, EngineTest, \
    PageLoad, main, only, serve_tested_copy, stop_serving

setUpModule, tearDownModule = serve_tested_copy, stop_serving

SIZE = (1000, 700)
BUDGET = 2560 * 1440   # the most pixels the page draws (web/resolution.js says why)
MAROON = (190, 33, 55)   # the blue head's hit box wire


def fits(buffer, shown):
    """Whether a drawing buffer is the one for a canvas shown `shown` device
    pixels large (a fraction of a pixel left to the engine's rounding)."""
    (width, height), (shown_width, shown_height) = buffer, shown
    if shown_width < WIDTH + 1 or shown_height < HEIGHT + 1:
        return (width, height) == (WIDTH, HEIGHT)
    if shown_width * shown_height <= BUDGET:
        return abs(width - shown_width) <= 1 and abs(height - shown_height) <= 1
    return BUDGET * 0.995 <= width * height <= BUDGET and abs(width / height - shown_width / shown_height) < 0.002


class Ratio(EngineTest):
    """One browser at a ratio for all the class's tests, dynamic resolution held."""
    ratio = None

    @classmethod
    def setUpClass(cls):
        if not cls.drives():
            return
        cls.browser = Browser(cls.engine, size=SIZE, ratio=cls.ratio)
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.load(PageLoad.server.url)
        cls.browser.run("vorlingoSeen.buffer = 'full'")

    def shown(self):
        """The canvas's displayed size in device pixels, and the ratio."""
        return self.browser.run("const {width, height} = document.getElementById('canvas').getBoundingClientRect();"
                                'return [[width * devicePixelRatio, height * devicePixelRatio], devicePixelRatio]')

    def buffer(self):
        return tuple(self.browser.run("const {width, height} = document.getElementById('canvas');"
                                      'return [width, height]'))

    def view(self, width, height, ratio):
        """The window's CSS size, and the ratio where the engine's driver can change it."""
        session = self.browser.session
        if self.engine == 'chromium':
            self.browser.cdp('Emulation.setDeviceMetricsOverride', width=width, height=height,
                             deviceScaleFactor=ratio, mobile=False)
        elif self.engine == 'firefox':
            session.viewport(width, height, ratio)
        else:
            session.driver.set_window_rect(0, 0, width, height)

    def until_fitted(self):
        """The drawing buffer once it fits the canvas as shown."""
        self.browser.until("(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
                           ' return [[c.width, c.height], [r.width * devicePixelRatio, r.height * devicePixelRatio]];'
                           ' })()', lambda pair: fits(*pair))
        return self.buffer()

    def colours(self, picture, top, bottom, left, right):
        """The colours of a box given in the game's screen coordinates, in the
        picture's own pixels, which may be more."""
        width, height = self.buffer()
        box = (round(top * height / HEIGHT), round(bottom * height / HEIGHT),
               round(left * width / WIDTH), round(right * width / WIDTH))
        return {tuple(map(int, colour.split(','))): count
                for colour, count in self.browser.run('return vorlingoSeen.colours(...arguments)',
                                                      picture.index, *box).items()}

    def assert_only(self, colours, allowed, what):
        self.assertTrue(colours, f'nothing of {what}')
        self.assertLessEqual(set(colours), set(allowed), f'{what} holds other colours than {allowed}: {colours}')
        for colour in allowed:
            self.assertIn(colour, colours, f'{what} shows no {colour}')


class TitleAtRatio:
    """The title screen at the class's ratio."""

    def test_0_the_buffer_is_the_canvas_in_device_pixels_and_the_title_s_letters_are_sharp(self):
        (shown_width, shown_height), ratio = self.shown()
        self.assertEqual(ratio, self.ratio)
        width, height = self.until_fitted()
        if self.ratio == 1:
            self.assertEqual((width, height), (WIDTH, HEIGHT), 'a small canvas is drawn at the screen\'s size')
        elif self.ratio == 2:
            self.assertEqual((width, height), (round(shown_width), round(shown_height)))
        else:
            self.assertLess(width * height, shown_width * shown_height, 'the budget holds no buffer back')
        # The title, 40-pixel letters at y 300, centred: the letters' colour and
        # the sky's and nothing between them, at whatever scale they are drawn.
        picture = self.browser.picture()
        self.assert_only(self.colours(picture, 290, 350, 300, 980), (DARKBLUE, SKYBLUE), 'the title')


class TitleAtRatio1(Ratio, TitleAtRatio):
    ratio = 1


class TitleAtRatio3(Ratio, TitleAtRatio):
    ratio = 3


class RunAtRatio2(Ratio, TitleAtRatio):
    """The title, then a run, at a ratio of 2: the buffer at a fractional
    scale of the screen, where nothing falls on whole pixels by itself."""
    ratio = 2
    display_taken = False   # the test gives the display's ticks (follow)

    def start_run(self):
        """A run under way: the first, or another once the last is over."""
        if not self.browser.sounds(START):
            self.browser.hold(Keys.RETURN)
            self.browser.until_sounds(START, 1)
        elif len(self.browser.sounds(HIT)) == len(self.browser.sounds(START)):
            self.browser.hold('r')
            self.browser.until_sounds(START, len(self.browser.sounds(HIT)) + 1)

    def running_picture(self):
        """A frame of the run, with the blue head in it."""
        width, height = self.buffer()
        for _ in range(30):
            picture = self.browser.picture()
            if self.browser.run('return vorlingoSeen.ink(...arguments)', picture.index, list(BLUE), 0, height, 0,
                                width):
                return picture
        raise AssertionError('no frame of a run came')

    def test_1_the_score_s_letters_are_sharp(self):
        self.start_run()
        picture = self.running_picture()
        # "SCORE: 00000" at (20, 20) in 40-pixel letters, over the sky.
        self.assert_only(self.colours(picture, 20, 60, 20, 300), (BLACK, SKYBLUE), 'the score')
        # Its texels are 4 screen pixels, a whole number and a fraction of the
        # buffer's: each covers the same whole number of pixels, so every run
        # of ink along a row is a whole number of texels, none a pixel longer.
        width, height = self.buffer()
        scale = width / WIDTH
        self.assertNotEqual(4 * scale, round(4 * scale), 'the texels fall on whole pixels by themselves')
        runs = self.browser.run('return vorlingoSeen.runs(...arguments)', picture.index, list(BLACK),
                                round(20 * scale), round(60 * scale), round(20 * scale), round(300 * scale))
        texel = round(4 * scale)
        self.assertEqual(min(runs), texel, f'the thinnest stroke is not one texel of {texel} pixels')
        self.assertEqual([run for run in runs if run % texel], [], f'uneven columns, texels of {texel} pixels')

    def test_2_a_hit_box_wire_is_as_thin_as_the_display_allows(self):
        self.start_run()
        picture = self.running_picture()
        width, height = self.buffer()
        box = self.browser.run('return vorlingoSeen.ink(...arguments)', picture.index, list(MAROON), 0, height, 0,
                               width)
        self.assertIsNotNone(box, 'no hit box wire in the frame')
        left, top, right, bottom, _ = box
        # The box's left side, row by row, in its middle half: the wire where
        # it stands upright, away from the corners, where the top and bottom
        # edges, slanting in perspective, widen the rows they join.
        quarter = (bottom - top) // 4
        rows = self.browser.run('return vorlingoSeen.leftmostRuns(...arguments)', picture.index, list(MAROON),
                                top + quarter, bottom - quarter + 1, left, right + 1)
        upright = [run for row in rows if row and (run := row[1]) <= 6]
        self.assertGreater(len(upright), len(rows) // 2, f'the wire\'s left side is not found: {rows}')
        self.assertLessEqual(max(upright), 2, f'the wire is wider than 2 device pixels: {upright}')
        common = max(set(upright), key=upright.count)
        self.assertGreaterEqual(upright.count(common), len(upright) * 0.9,
                                f'the wire\'s width changes down its length: {upright}')

    def test_3_the_buffer_follows_a_resize_by_the_next_frame_and_the_run_goes_on(self):
        self.follow(1200, 800, 2)

    @only(('chromium', 'firefox'), 'GTK scales a window by a whole ratio set when WebKitGTK starts (GDK_SCALE), '
                                   'and its WebDriver changes no ratio of a running page')
    def test_4_the_buffer_follows_a_new_ratio_by_the_next_frame_and_the_run_goes_on(self):
        # A new size with it: Chromium's emulated device metrics announce a
        # new ratio alone to nothing in the page, no media query, no observer.
        self.follow(1100, 760, 1.5)

    def follow(self, width, height, ratio):
        """Resizes the window (its CSS size) or changes the ratio in a run: the
        buffer fits from the first frame drawn after the page has seen the new
        size, and the run goes on. The test gives the display's ticks from
        the run's start on (page_hooks.js), so that the run lasts however long
        the browser takes to resize."""
        tick = [1000 / 60]
        if not RunAtRatio2.display_taken:
            # A run just begun, the last one waited out, so that the frames to
            # come are far from its end.
            self.start_run()
            self.browser.until_sounds(HIT, len(self.browser.sounds(START)), timeout=120)
            self.start_run()
            RunAtRatio2.display_taken = True
        starts, hits = len(self.browser.sounds(START)), len(self.browser.sounds(HIT))
        self.assertEqual(self.browser.drive(tick), [1])
        before = self.shown()[0]
        # Observers hear of a new size in the order they began to observe: the
        # page's has once this one has.
        self.browser.run("vorlingoSeen.resized = 0; new ResizeObserver(() => vorlingoSeen.resized++)"
                         ".observe(document.getElementById('canvas'))")
        self.browser.until('vorlingoSeen.resized', lambda count: count >= 1)
        self.view(width, height, ratio)
        self.browser.until('vorlingoSeen.resized', lambda count: count >= 2)
        self.browser.run('vorlingoSeen.buffers = []; vorlingoSeen.watchBuffer = true')
        self.assertEqual(self.browser.drive(tick * 3), [1, 1, 1])
        self.browser.run('vorlingoSeen.watchBuffer = false')
        frames = self.browser.seen('buffers')
        self.assertNotEqual(frames[0]['shown'], before, 'the canvas kept its size')
        for frame in frames:
            self.assertTrue(fits(frame['buffer'], frame['shown']), f'{frame} does not fit')
        self.assertEqual((len(self.browser.sounds(START)), len(self.browser.sounds(HIT))), (starts, hits),
                         'the run ended or a new one began')
        self.browser.run('vorlingoSeen.pictureWanted = true')
        self.browser.drive(tick)
        width, height = frames[-1]['buffer']
        self.assertTrue(self.browser.run('return vorlingoSeen.ink(...arguments)', self.browser.seen('pictures.length') - 1,
                                         list(BLUE), 0, height, 0, width), 'the run is not on the frame')


@RECORDING
class RecordingAtRatio2(Ratio):
    """A clip recorded in a run at a ratio of 2, the window resized in its
    middle: the clip is the game's 1280 x 720 throughout, and the buffer fits
    the canvas again once it ends."""
    ratio = 2

    def test_a_clip_keeps_the_screen_s_size_and_the_canvas_gets_its_own_back_after_it(self):
        browser = self.browser
        browser.hold(Keys.RETURN)
        browser.until_sounds(START, 1)
        self.assertNotEqual(self.until_fitted(), (WIDTH, HEIGHT), 'the buffer is the screen\'s before the clip')
        browser.start_recording('screenrec000.webm')
        browser.until("document.getElementById('canvas').width", lambda width: width == WIDTH)
        browser.run('vorlingoSeen.buffers = []; vorlingoSeen.watchBuffer = true')
        browser.until_encoded()
        self.view(1200, 800, 2)
        browser.frames(10)
        browser.run('vorlingoSeen.watchBuffer = false')
        self.assertEqual({tuple(frame['buffer']) for frame in browser.seen('buffers')}, {(WIDTH, HEIGHT)})
        browser.stop_recording()
        [(name, _)] = browser.downloads_offered(1)
        self.assertEqual(name, 'screenrec000.webm')
        video = browser.video(0)
        self.assertEqual((video['width'], video['height']), (WIDTH, HEIGHT))
        self.assertGreater(video['played'], 0, 'the clip did not play')
        self.assertNotEqual(self.until_fitted(), (WIDTH, HEIGHT), 'the buffer stayed the clip\'s')


if __name__ == '__main__':
    main('tests.web.resolution_test')
