"""Drives the page in headless Chromium for the browser tests and the page's
benchmark: a static server for the built page on 127.0.0.1, one Chromium with
page_hooks.js installed, and what a caller asks of the page (frames, pictures,
sounds, console lines).
"""
import functools
import http.server
import json
import pathlib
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

    def __init__(self, downloads, flags=(), log_network=False):
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        if log_network:
            options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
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


START, HIT, JUMP = sound_seconds('start.wav'), sound_seconds('hit.wav'), sound_seconds('jump.wav')
