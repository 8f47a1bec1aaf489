"""Drives the page in headless Chromium for the browser tests and the page's
benchmark: a static server for the built page on 127.0.0.1, one Chromium with
page_hooks.js installed, and what a caller asks of the page (frames, pictures,
sounds, console lines).
"""
import contextlib
import functools
import http.server
import json
import pathlib
import re
import shutil
import tempfile
import threading
import time
import wave

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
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
VIOLET = (135, 60, 190)

# The eight touch controls, by the label each carries, and the key each sends.
PAD_KEYS = {
    'Blue head: move left': 'KeyA', 'Blue head: move right': 'KeyD',
    'Blue head: jump': 'KeyW', 'Blue head: slide': 'KeyS',
    'Red head: move left': 'ArrowLeft', 'Red head: move right': 'ArrowRight',
    'Red head: jump': 'ArrowUp', 'Red head: slide': 'ArrowDown',
}

# Debian's Chromium renders WebGL 2 on SwiftShader when headless; the rest keeps
# it off the network and away from any profile but a fresh one.
CHROMIUM_FLAGS = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--no-first-run', '--window-size=1400,1000']


def centre_x(box):
    return (box[0] + box[2]) / 2 if box else None


def sound_seconds(name):
    with wave.open(str(SOUNDS / name)) as w:
        return w.getnframes() / w.getframerate()


def built(page):
    """The build name and the kept files that a page's sw.js names."""
    worker = (page / 'sw.js').read_text()
    build = re.search(r"const cacheName = prefix \+ '([0-9a-f]+)'", worker).group(1)
    return build, re.findall(r"\['([^']+)', '[0-9a-f]{64}'\]", worker)


class Server:
    """build-web/ over HTTP on a free port of 127.0.0.1; `requests` lists the
    (path, status) of every request answered, in order."""

    def __init__(self, root):
        self.requests = []
        handler = functools.partial(Quiet, self.requests, directory=str(root))
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/'
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def __init__(self, requests, *args, **kwargs):
        self.requests = requests
        super().__init__(*args, **kwargs)

    def log_request(self, code='-', size='-'):
        self.requests.append((self.path, int(code)))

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

    def __init__(self, downloads, flags=(), log_network=False):
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        if log_network:
            options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
        for flag in CHROMIUM_FLAGS + list(flags) + ['--user-data-dir=' + tempfile.mkdtemp(prefix='vorlingo-chromium-')]:
            options.add_argument(flag)
        self.profile = options.arguments[-1].split('=', 1)[1]
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.watch()
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})

    def watch(self):
        """Installs the hooks in the current tab, for every page it loads from now on."""
        self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                    {'source': (HERE / 'page_hooks.js').read_text()})

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def load(self, url):
        self.driver.get(url)
        self.until_drawing()

    def until_drawing(self):
        """Waits for the game's first frames (the browser's error page draws frames of its own)."""
        self.until("document.getElementById('canvas') && vorlingoSeen.yields", lambda n: (n or 0) >= 3)

    def until_controlled(self):
        """Waits until the page's service worker has taken the page over."""
        self.until('navigator.serviceWorker.controller && navigator.serviceWorker.controller.state',
                   lambda state: state == 'activated')

    def offline(self, offline):
        self.cdp('Network.enable')
        self.cdp('Network.emulateNetworkConditions', offline=offline, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)

    def phone(self):
        """From the next load on, a phone held sideways: a small screen that reports touches."""
        self.cdp('Emulation.setDeviceMetricsOverride', width=844, height=390, deviceScaleFactor=3, mobile=True,
                 screenOrientation={'type': 'landscapePrimary', 'angle': 90})
        self.cdp('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)

    def tap(self, element_id):
        """A finger put down on the middle of an element and lifted, as the screen reports it."""
        box = self.driver.execute_script(f"return document.getElementById('{element_id}').getBoundingClientRect()")
        point = {'x': box['x'] + box['width'] / 2, 'y': box['y'] + box['height'] / 2}
        self.cdp('Input.dispatchTouchEvent', type='touchStart', touchPoints=[point])
        self.cdp('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def kept(self):
        """The origin's caches: each one's name and the paths of what it holds."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
                const kept = {};
                for (const name of await caches.keys()) {
                    const requests = await (await caches.open(name)).keys();
                    kept[name] = requests.map(request => new URL(request.url).pathname).sort();
                }
                return kept;
            })().then(done);""")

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

    def running_picture(self, timeout=30):
        """The next frame that shows the blue head: with a run just started, its
        first frame, drawn before the run's first update."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            picture = self.picture()
            if picture.ink(BLUE, 0, HEIGHT):
                return picture
        raise AssertionError('no frame of a run came')

    def until_picture(self, condition, what, timeout=30):
        """Pictures of the coming frames of a run until one meets `condition`;
        fails once a frame shows no run (no blue head)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            picture = self.picture()
            if condition(picture):
                return picture
            if not picture.ink(BLUE, 0, HEIGHT):
                raise AssertionError(f'the run ended before {what}')
        raise AssertionError(f'timed out waiting until {what}')

    def hold(self, key, frames=3):
        """Holds a key over a few frames, as a hand does: the game reads keys once
        a frame, so a press and release between two frames goes unseen. Returns
        the picture of the last frame drawn while it was held."""
        ActionChains(self.driver).key_down(key).perform()
        self.frames(frames)
        picture = self.picture()
        ActionChains(self.driver).key_up(key).perform()
        return picture

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def press(self, code, key, key_code):
        """A key pressed and let go at once: the game still counts it."""
        event = {'code': code, 'key': key, 'windowsVirtualKeyCode': key_code, 'nativeVirtualKeyCode': key_code}
        self.cdp('Input.dispatchKeyEvent', type='rawKeyDown', **event)
        self.cdp('Input.dispatchKeyEvent', type='keyUp', **event)

    def key(self, code, key, key_code, frames=3):
        """Holds a key over a few frames as a keyboard reports it: its place
        (`code`), its character in the layout (`key`) and the legacy keyCode."""
        event = {'code': code, 'key': key, 'windowsVirtualKeyCode': key_code, 'nativeVirtualKeyCode': key_code}
        self.cdp('Input.dispatchKeyEvent', type='rawKeyDown', **event)
        self.frames(frames)
        self.cdp('Input.dispatchKeyEvent', type='keyUp', **event)

    def centre(self, selector):
        box = self.driver.execute_script('return document.querySelector(arguments[0]).getBoundingClientRect().toJSON()',
                                         selector)
        return box['x'] + box['width'] / 2, box['y'] + box['height'] / 2

    def touch(self, kind, *points):
        """A touch event with these (x, y) points down (touchStart, touchMove, touchEnd)."""
        self.cdp('Input.dispatchTouchEvent', type=kind,
                 touchPoints=[{'x': x, 'y': y, 'id': i} for i, (x, y) in enumerate(points)])

    def tap(self, selector):
        self.touch('touchStart', self.centre(selector))
        self.touch('touchEnd')

    def other_tab(self):
        """Opens a blank tab and comes back to the page: the tab to bring to
        the front later, at once."""
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        self.driver.get('about:blank')
        other = self.driver.current_window_handle
        self.driver.switch_to.window(page)
        self.until('document.visibilityState', lambda state: state == 'visible')
        return other

    def hide_page(self, seconds, other):
        """Brings the other tab to the front for that long, then this page again."""
        page = self.driver.current_window_handle
        self.driver.switch_to.window(other)
        time.sleep(seconds)
        self.driver.switch_to.window(page)
        self.until('document.visibilityState', lambda state: state == 'visible')

    def gamepad(self, buttons=(), axes=(0, 0, 0, 0)):
        """Plugs in (or changes) a standard gamepad with these buttons pressed."""
        self.driver.execute_script(
            'vorlingoSeen.gamepad = {connected: true, mapping: "standard", axes: arguments[1],'
            ' buttons: Array.from({length: 17}, (_, i) => ({pressed: arguments[0].includes(i)}))}',
            list(buttons), list(axes))

    def failed_requests(self, origin):
        """URLs under `origin` that failed or answered with an error, from the
        performance log (the browser's own start page asks for things too)."""
        urls, failed = {}, []
        for entry in self.driver.get_log('performance'):
            message = json.loads(entry['message'])['message']
            params = message['params']
            if message['method'] == 'Network.requestWillBeSent':
                urls[params['requestId']] = params['request']['url']
            elif message['method'] == 'Network.responseReceived' and params['response']['status'] >= 400:
                failed.append(params['response']['url'])
            elif message['method'] == 'Network.loadingFailed':
                failed.append(urls.get(params['requestId'], params['requestId']))
        return [url for url in failed if url.startswith(origin)]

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


@contextlib.contextmanager
def served(root):
    """The built page served on 127.0.0.1 and one browser with the hooks, both
    closed, and the browser's downloads removed, at the end of the block."""
    server = Server(root)
    downloads = tempfile.mkdtemp(prefix='vorlingo-downloads-')
    browser = Browser(downloads)
    try:
        yield server, browser
    finally:
        browser.quit()
        server.close()
        shutil.rmtree(downloads, ignore_errors=True)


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
