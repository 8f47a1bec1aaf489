"""The game's frames in the browser, in one engine: drawn at the display's
ticks, made again after the browser takes the graphics away, and recorded.

    python3 -m tests.web.frames_test --engine chromium|firefox|webkit BUILD_WEB_DIR

The display's ticks are given by the test (page_hooks.js), so that how often
the game draws depends on its pacing alone, not on this machine's speed. The
graphics are taken away and given back with WEBGL_lose_context, as a phone's
browser does to a page in the background. A recording is made with Left
Ctrl+F12 and played back in a <video> of the page; others end by a recorder
made to fail, by a lowered size limit and by the tab closing. Each class has
a browser and a load of its own.
"""
import itertools

from selenium.webdriver.common.keys import Keys

from tests.web.driver import (BLACK, BLUE, HEIGHT, HIT, LOSE_GRAPHICS, NOTE, PACE, PAUSE_NOTE, RECORDING, RED, SKYBLUE,
                              START, WIDTH, Browser, EngineTest, PageLoad, Picture, centre_x, edit, main, only,
                              page_copy, serve_tested_copy, stop_serving, write_worker)

setUpModule, tearDownModule = serve_tested_copy, stop_serving

PAUSE_TEXT = "document.getElementById('pause-text').textContent"


def near(colour, wanted, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def green(colour):
    r, g, b = colour
    return g - max(r, b) >= 50


class DisplayTicks(PageLoad):
    """The game paced by ticks the test gives, at the rates displays have."""

    def test_a_frame_at_every_tick_of_sixty_hertz_and_at_every_other_of_a_hundred_and_twenty(self):
        self.browser.hold(Keys.RETURN)
        self.browser.until_sounds(START, 1)
        # A display tick may come up to a few milliseconds early or late.
        sixty, wobble = 1000 / 60, (0, -3, 3, 1.5, -1.5, 0)
        # (display, tick steps in milliseconds, what every tick after the first
        # few must draw). The first ticks of each case leave the rate before it.
        cases = (
            ('60 Hz', [sixty] * 130, lambda drew: drew == [1] * len(drew)),
            ('60 Hz, each tick a little early or late', [sixty + w for w in itertools.islice(
                itertools.cycle(wobble), 130)], lambda drew: drew == [1] * len(drew)),
            ('120 Hz', [sixty / 2] * 250, lambda drew: drew in ([1, 0] * (len(drew) // 2), [0, 1] * (len(drew) // 2))),
            ('144 Hz', [1000 / 144] * 298, lambda drew: 119 <= sum(drew) <= 121 and '11' not in ''.join(map(str, drew))),
            ('30 Hz', [2 * sixty] * 70, lambda drew: drew == [1] * len(drew)),
            # A frame later than half an interval moves the schedule on: the
            # next is due half an interval after it, the one after that an
            # interval later, and none hurries to make up the frames missed.
            ('120 Hz after a tick 100 ms late', [sixty / 2] * 20 + [100] + [sixty / 2] * 40,
             lambda drew: drew[:10] in ([1, 0] * 5, [0, 1] * 5) and drew[10:] == [1] + [1, 0] * 20),
        )
        for display, steps, right in cases:
            with self.subTest(display):
                drew = self.browser.drive(steps)[10:]
                self.assertTrue(right(drew), f'frames drawn at each tick: {"".join(map(str, drew))}')


class LostGraphics(PageLoad):
    """A run whose graphics the browser takes away, and one whose it never gives back."""

    def run_length(self, hits):
        """Seconds of the game's clock from the last start sound to the `hits`-th
        hit, a pause's gap in the frames left out, and the final score's ink."""
        browser = self.browser
        started = browser.sounds(START)[-1]
        hit = browser.until_sounds(HIT, hits, timeout=120)[-1]
        times = [t for t in browser.seen('yieldTimes') if started <= t <= hit]
        gap = max(b - a for a, b in zip(times, times[1:]))
        browser.frames(2)
        middle = HEIGHT // 2
        return (hit - started) / 1000, gap / 1000, browser.picture().ink(BLACK, middle - 20, middle + 60)

    def test_1_a_run_goes_on_as_it_was_once_the_graphics_come_back(self):
        browser = self.browser
        # No run's rows are random: a keyless run always ends at the same time
        # and score, which this first one measures.
        browser.hold(Keys.RETURN)
        browser.until_sounds(START, 1)
        length, _, score = self.run_length(1)

        browser.hold('r', frames=1)
        browser.until_sounds(START, 2)
        browser.running_picture()
        before = browser.picture(then=LOSE_GRAPHICS)
        browser.until(PAUSE_TEXT, lambda text: text == 'The graphics were lost. Getting them back…', timeout=5)
        self.assertEqual(browser.lines('WINDOW: The browser took'),
                         ['WARNING: WINDOW: The browser took the WebGL 2 context away; waiting for it to come back'])
        yields = browser.seen('yields')
        browser.tap_key(Keys.SHIFT)   # a key goes on after a pause, but not while the graphics are gone
        browser.restore_graphics()
        browser.until(PAUSE_TEXT, lambda text: text.startswith('The graphics are back.'), timeout=10)
        self.assertEqual(browser.seen('yields'), yields, 'the game drew frames without its graphics')
        self.assertEqual(len(browser.sounds(HIT)), 1, 'the run ended while the graphics were gone')

        pictures = browser.run('vorlingoSeen.pictureWanted = true; return vorlingoSeen.pictures.length')
        browser.tap_key(Keys.SHIFT)
        browser.until('vorlingoSeen.pictures.length', lambda n: n > pictures)
        browser.until(PAUSE_NOTE, lambda display: display == 'none')
        after = Picture(browser, pictures)
        # The first frame after is the one after the last before, drawn with
        # everything made again: sky, grass and both heads where they were.
        self.assertEqual(after.at(WIDTH - 5, 5), SKYBLUE)
        self.assertTrue(green(after.at(60, HEIGHT - 110)), f'no grass: {after.at(60, HEIGHT - 110)}')
        for colour, what in ((BLUE, 'blue head'), (RED, 'red head')):
            was, now = before.ink(colour, 300, HEIGHT), after.ink(colour, 300, HEIGHT)
            self.assertIsNotNone(now, f'no {what} after the graphics came back')
            self.assertLessEqual(abs(centre_x(now) - centre_x(was)), 3, f'the {what} moved')
            self.assertLessEqual(abs(now[4] - was[4]), was[4] // 10, f'the {what} is drawn otherwise')

        # Time counted while the graphics were gone would have ended the run
        # at once, with another score.
        lost_length, gap, lost_score = self.run_length(2)
        self.assertAlmostEqual(lost_length - gap, length, delta=0.25)
        self.assertEqual(lost_score, score, 'the final score differs from a run that lost nothing')
        browser.hold('r', frames=1)
        browser.until_sounds(START, 3)
        self.assertIsNotNone(browser.running_picture().ink(RED, 300, HEIGHT), 'R started no run')

    def test_2_graphics_that_never_come_back_leave_a_way_to_reload(self):
        browser = self.browser
        browser.lose_graphics()
        browser.until(PAUSE_TEXT, lambda text: text == 'The graphics did not come back. Reload the page to play again.',
                      timeout=6)
        self.assertTrue(browser.run("return !document.getElementById('pause-reload').hidden"), 'no Reload button')


# Where the label that blinks while a recording runs shows: rows and columns.
LABEL = (HEIGHT - 30, HEIGHT - 10, 40, 200)


def assert_plays(test, clip, seconds=None, ground='grass'):
    """The clip at that place of the downloads plays at the canvas's size, for
    `seconds` if given, and its middle frame shows the sky, and the track's
    grass below it ('grass'), or the game over screen's sky there too ('sky')."""
    video = test.browser.video(clip)
    test.assertEqual((video['width'], video['height']), (WIDTH, HEIGHT))
    if seconds is not None:
        test.assertAlmostEqual(video['duration'], seconds, delta=0.5)
    test.assertGreater(video['played'], 0, 'the clip did not play')
    test.assertTrue(near(video['sky'], SKYBLUE, 24), f'no sky in the middle frame: {video["sky"]}')
    if ground == 'grass':
        test.assertTrue(green(video['grass']), f'no grass in the middle frame: {video["grass"]}')
    elif ground == 'sky':
        test.assertTrue(near(video['grass'], SKYBLUE, 24), f'the middle frame is not the game over screen: '
                                                           f'{video["grass"]}')


def assert_no_label(test, what):
    """No frame of the label's next blink, on and off, shows it."""
    browser = test.browser
    until = browser.seen('drawnTimes.length') + 32
    while browser.seen('drawnTimes.length') < until:
        test.assertIsNone(browser.picture().ink(RED, *LABEL), f'the label showed {what}')


def new_run(browser):
    """A run of its own, started once the one before has ended, whose middle shows the track."""
    runs = len(browser.sounds(START))
    browser.until_sounds(HIT, runs, timeout=120)
    browser.hold('r', frames=1)
    browser.until_sounds(START, runs + 1)


@RECORDING
class Recording(PageLoad):
    """Clips of a run, recorded with Left Ctrl+F12 and played back."""

    def test_1_a_recorded_run_plays_back_for_the_time_recorded(self):
        browser = self.browser
        browser.hold(Keys.RETURN)
        browser.until_sounds(START, 1)
        browser.start_recording('screenrec000.webm')
        # The label shows while it records, a quarter of a second on and one off.
        label = browser.until_picture(lambda p: p.ink(RED, *LABEL), 'the label showed')
        self.assertIsNotNone(label.ink(BLUE, 300, HEIGHT), 'the label showed outside a run')
        browser.frames(10)
        browser.stop_recording()
        [(name, clip)] = browser.downloads_offered(1)
        self.assertEqual(name, 'screenrec000.webm')
        self.assertEqual(browser.until_saved(name), clip, 'the browser saved other bytes than the page offered')
        [recorded] = browser.seen('recorded')
        assert_plays(self, 0, (recorded['stop'] - recorded['start']) / 1000)
        assert_no_label(self, 'after the recording')

    def test_2_a_pause_lost_graphics_or_escape_end_a_recording_and_offer_the_clip(self):
        browser = self.browser

        def hide():
            browser.hide_page(1, away)
            browser.tap_key(Keys.SHIFT)

        def lose():
            browser.lose_graphics()
            browser.until(PAUSE_TEXT, lambda text: text.startswith('The graphics were lost'), timeout=5)
            browser.restore_graphics()
            browser.until(PAUSE_TEXT, lambda text: text.startswith('The graphics are back.'), timeout=10)
            browser.tap_key(Keys.SHIFT)

        away = browser.away()
        for clip, (how, end) in enumerate((('a hidden page', hide), ('lost graphics', lose),
                                           ('Escape', lambda: browser.tap_key(Keys.ESCAPE))), start=1):
            with self.subTest(how):
                new_run(browser)
                name = f'screenrec{clip:03d}.webm'
                browser.start_recording(name)
                browser.frames(10)
                browser.until_encoded()
                end()
                offered = browser.downloads_offered(clip + 1)
                self.assertEqual(offered[clip][0], name)
                assert_plays(self, clip)


@RECORDING
class FailedRecording(PageLoad):
    """Clips that end otherwise than at Left Ctrl+F12: the player is told, and
    the game records again at the next press."""

    def test_1_a_recorder_that_stops_by_itself_ends_the_clip_and_offers_it(self):
        browser = self.browser
        browser.hold(Keys.RETURN)
        browser.until_sounds(START, 1)
        # A failed encoder reports an error; a stream whose tracks end (the
        # canvas or the sound gone) stops the recorder with no error at all.
        cases = (('an error', 'vorlingoSeen.recorders.at(-1).dispatchEvent(new Event("error"))', 'failed'),
                 ('the tracks ended', 'vorlingoSeen.recorders.at(-1).stream.getTracks().forEach(t => t.stop())',
                  'ended it'))
        for clip, (how, fail, said) in enumerate(cases):
            with self.subTest(how):
                name = f'screenrec{clip:03d}.webm'
                browser.start_recording(name)
                browser.until_encoded()
                browser.run(fail)
                browser.until(NOTE, lambda text: text.startswith(f'{name} stopped:') and said in text)
                self.assertEqual(browser.downloads_offered(clip + 1)[clip][0], name)
                assert_no_label(self, 'after the recorder stopped')
        # The game knows no clip runs: the next press starts one.
        browser.start_recording(f'screenrec{len(cases):03d}.webm')
        browser.stop_recording()
        browser.downloads_offered(len(cases) + 1)

    def test_2_a_clip_that_holds_nothing_is_said_and_its_number_goes_to_the_next(self):
        browser = self.browser
        offered = browser.run('return vorlingoSeen.downloads.length')
        name = f'screenrec{offered:03d}.webm'
        browser.run('vorlingoSeen.withheld = ["dataavailable"]')
        try:
            browser.start_recording(name)
            browser.stop_recording()
            browser.until(NOTE, lambda text: text == f'Nothing of {name} was recorded, so it is not saved.')
        finally:
            browser.run('vorlingoSeen.withheld = []')
        self.assertEqual(browser.run('return vorlingoSeen.downloads.length'), offered)
        browser.start_recording(name)
        browser.stop_recording()
        self.assertEqual(browser.downloads_offered(offered + 1)[offered][0], name)


@RECORDING
class CappedRecording(PageLoad):
    """A clip that reaches the size limit, lowered here so as not to take
    minutes: the page ends it and offers it by itself."""
    hash = 'capped/'
    LIMIT = 150_000

    @classmethod
    def setUpClass(cls):
        if cls.drives():
            capped = page_copy(EngineTest.build, PageLoad.server.root / 'capped', PACE)
            edit(capped / 'capture.js', 'const clipBytes = 100_000_000;', f'const clipBytes = {cls.LIMIT};')
            write_worker(capped)
        super().setUpClass()

    def test_a_clip_at_the_limit_ends_and_is_offered(self):
        browser = self.browser
        browser.hold(Keys.RETURN)
        browser.until_sounds(START, 1)
        browser.start_recording('screenrec000.webm')
        [(name, clip)] = browser.downloads_offered(1)
        self.assertEqual(name, 'screenrec000.webm')
        self.assertGreaterEqual(len(clip), self.LIMIT)
        self.assertTrue(browser.run(f'return {NOTE}').startswith(f'{name} reached the longest a clip may be'))
        assert_no_label(self, 'after the clip reached the limit')
        # The clip ends when the encoder has handed over enough, which on a busy
        # machine can be after the keyless run has ended: its middle frame then
        # shows the game over screen. Which screen it shows is told by the page's
        # clock, with a second of the wall's leeway either side of the hit.
        [recorded] = browser.seen('recorded')
        middle = (recorded['pageStart'] + recorded['pageStop']) / 2
        hits = [hit for hit in browser.sounds(HIT) if hit > recorded['pageStart']]
        leeway = 1000 * PACE
        if not hits or hits[0] > middle + leeway:
            ground = 'grass'
        elif hits[0] < middle - leeway:
            ground = 'sky'
        else:
            ground = None
        assert_plays(self, 0, ground=ground)


@only(('chromium',), 'WebKitGTK\'s MediaRecorder records neither WebM nor MP4; Firefox saves no download a '
                     'closing page starts, and a paused tab that WebDriver BiDi closes runs its pagehide and '
                     'unload handlers only now and then, so nothing the page does as it goes can be seen')
class ClosedWhileRecording(EngineTest):
    """A tab closed while its page records, each case in a browser of its own.
    What the page offered as it went is read from the origin's storage
    (page_hooks.js): whether the browser then saves a download begun by a
    closing page is the browser's affair."""

    def test_the_clip_is_offered_as_far_as_it_was_encoded(self):
        def hidden_first(browser, away):
            # Hidden, the game pauses and so stops the recorder; here the
            # recorder's stop, with the clip's end, comes only after the page is gone.
            browser.run('vorlingoSeen.withheld = ["stop"]')
            browser.hide_page(1, away)

        for how, before in (('closed while recording', lambda browser, away: None),
                            ('hidden, then closed before the recorder handed over the end', hidden_first)):
            with self.subTest(how):
                browser = Browser(self.engine)
                try:
                    browser.load(PageLoad.server.url)
                    away = browser.away()
                    browser.hold(Keys.RETURN)
                    browser.until_sounds(START, 1)
                    browser.start_recording('screenrec000.webm')
                    browser.frames(10)
                    browser.until_encoded()
                    encoded = browser.seen('recorded.at(-1).bytes')
                    before(browser, away)
                    browser.close_tab()
                    browser.use_tab(away)
                    browser.session.navigate(PageLoad.server.url)
                    # Storage written as a page closes may reach the next page of its origin late.
                    offered = browser.until("JSON.parse(localStorage.getItem('vorlingoOffered'))", bool, timeout=10)
                finally:
                    browser.quit()
                self.assertEqual([clip['name'] for clip in offered], ['screenrec000.webm'])
                self.assertGreaterEqual(offered[0]['size'], encoded)


if __name__ == '__main__':
    main('tests.web.frames_test')
