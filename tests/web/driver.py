"""Drives the built page in Chromium, Firefox or WebKitGTK for the browser
tests, the page's benchmark and the phone picture: a static server on
127.0.0.1, a copy of the page that loads page_hooks.js before its own
scripts, one browser of the engine asked for, and what a caller asks of the
page (frames, pictures, sounds, console lines, downloads).

Chromium and WebKitGTK are driven through their WebDriver servers (Selenium),
Firefox over WebDriver BiDi (firefox.py). Everything the page is asked goes
through page JavaScript and W3C input actions, which all three share; only
Chromium offers the DevTools protocol on top (`Browser.cdp`).

Run from the repository root as modules (python3 -m tests.web.browser_test),
so that the benchmark and the tools import this as tests.web.driver.
"""
import argparse
import base64
import functools
import http.server
import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import wave

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.chrome.service import Service as ChromiumService
from selenium.webdriver.remote.command import Command
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions
from selenium.webdriver.webkitgtk.service import Service as WebKitService

from tests.web.firefox import CommandError, Firefox

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
HOOKS = HERE / 'page_hooks.js'
ENGINES = ('chromium', 'firefox', 'webkit')
WIDTH, HEIGHT = 1280, 720
# The tests' pace of the game's clock against the wall's: a quarter, so that a
# first run of a second, which a test must act within, lasts four.
PACE = 0.25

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

# What a script that failed in the page raises, in each engine: while a page
# loads, a script may find nothing yet, or the document gone.
PAGE_ERRORS = (WebDriverException, CommandError)


def centre_x(box):
    return (box[0] + box[2]) / 2 if box else None


def sound_seconds(name):
    with wave.open(str(ROOT / 'assets' / 'sounds' / name)) as w:
        return w.getnframes() / w.getframerate()


START, HIT, JUMP = sound_seconds('start.wav'), sound_seconds('hit.wav'), sound_seconds('jump.wav')


# ---- The page and its server ---------------------------------------------------

def built(page):
    """The build name and the kept files that a page's sw.js names."""
    worker = (page / 'sw.js').read_text()
    build = re.search(r"const cacheName = prefix \+ '([0-9a-f]+)'", worker).group(1)
    return build, re.findall(r"\['([^']+)', '[0-9a-f]{64}'\]", worker)


def write_worker(page):
    """Writes a page's sw.js anew for its files, as the build does after every link."""
    subprocess.run(['cmake', f'-DPAGE={page}', '-P', str(ROOT / 'web' / 'worker.cmake')], check=True)


def edit(path, old, new):
    text = path.read_text()
    assert old in text, f'{old!r} is not in {path}'
    path.write_text(text.replace(old, new, 1))


def page_copy(page, folder, pace=1):
    """Copies the built page into `folder` with page_hooks.js loaded before
    anything of the page's own, and writes its worker anew: the copy is a whole
    build of its own, offline included. The copy's clock runs at `pace` times
    the wall's (page_hooks.js). Returns the folder."""
    folder.mkdir(parents=True, exist_ok=True)
    for name in built(page)[1] + ['sw.js']:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(page / name, folder / name)
    shutil.copy(HOOKS, folder / HOOKS.name)
    index = folder / 'index.html'
    hooks = f'<script src="{HOOKS.name}" data-pace="{pace}"></script>'
    index.write_text(re.sub(r'<head[^>]*>', lambda head: f'{head[0]}\n{hooks}', index.read_text(), count=1))
    write_worker(folder)
    return folder


class Server:
    """A folder over HTTP on a free port of 127.0.0.1. `requests` lists the
    (path, status) of every request answered, in order; with `rate` set, each
    answer's body is sent at that many bytes a second, as over a slow link;
    `late` maps paths to the seconds their bodies wait before they are sent."""

    def __init__(self, root, rate=None, late=None):
        self.root = root
        self.requests = []
        self.rate = rate
        self.late = late or {}
        handler = functools.partial(Handler, self, directory=str(root))
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/'
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        """Stops answering: to every engine, the network is gone. Closing
        again does nothing."""
        self.httpd.shutdown()
        self.httpd.server_close()


class Handler(http.server.SimpleHTTPRequestHandler):
    CHUNK = 4096

    def __init__(self, server, *args, **kwargs):
        self.served = server
        super().__init__(*args, **kwargs)

    def copyfile(self, source, outputfile):
        try:
            time.sleep(self.served.late.get(self.path, 0))
            if not self.served.rate:
                return super().copyfile(source, outputfile)
            while chunk := source.read(self.CHUNK):
                outputfile.write(chunk)
                outputfile.flush()
                time.sleep(len(chunk) / self.served.rate)
        except ConnectionError:
            pass   # the browser gave up the answer: a slow one, or a build its worker refused

    def log_request(self, code='-', size='-'):
        self.served.requests.append((self.path, int(code)))

    def log_message(self, *args):
        pass


# ---- The engines ----------------------------------------------------------------

class Classic:
    """A browser behind a WebDriver server (Selenium), in the same terms as
    firefox.Firefox. Its server runs in a process group of its own, ended at
    quit with everything it started. `tabs`: what open_tab opens, a tab or a
    window."""

    def __init__(self, service, start, tabs='tab'):
        service.popen_kw['start_new_session'] = True
        self.service = service
        self.tabs = tabs
        try:
            self.driver = start(service)
        except BaseException:
            self.stop()
            raise

    def call(self, body, args):
        return self.driver.execute_script(body, *args)

    def navigate(self, url):
        self.driver.get(url)

    def reload(self):
        self.driver.refresh()

    def perform(self, actions):
        self.driver.execute(Command.W3C_ACTIONS, {'actions': actions})

    def screenshot(self):
        return self.driver.get_screenshot_as_png()

    def touch(self, before, after):
        """Fingers from where they were down to where they are: Chromium only.
        Its WebDriver server lifts every finger at the end of a call, so the
        screen is told each step through the DevTools protocol: touchStart and
        touchMove with every finger down, touchEnd with those lifted."""
        def send(kind, fingers):
            self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
                'type': kind, 'touchPoints': [{'x': x, 'y': y, 'id': finger} for finger, (x, y) in fingers.items()]})

        staying = {finger: point for finger, point in before.items() if finger in after}
        if len(staying) < len(before):
            send('touchEnd', {finger: point for finger, point in before.items() if finger not in after})
        moved = {finger: after[finger] for finger in staying}
        if moved != staying:
            send('touchMove', moved)
        if len(after) > len(moved):
            send('touchStart', after)

    def viewport(self, width, height, scale):
        if width:
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': scale, 'mobile': True,
                'screenOrientation': {'type': 'landscapePrimary', 'angle': 90} if width > height else
                {'type': 'portraitPrimary', 'angle': 0}})
        else:
            self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def open_tab(self):
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window(self.tabs)
        tab = self.driver.current_window_handle
        self.driver.switch_to.window(page)
        return tab

    def tab(self):
        return self.driver.current_window_handle

    def use_tab(self, tab):
        self.driver.switch_to.window(tab)

    def close_tab(self):
        self.driver.close()

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.stop()

    def stop(self):
        process = getattr(self.service, 'process', None)
        if process:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()


# Debian's Chromium renders WebGL 2 on SwiftShader when headless; the rest keeps
# it off the network and away from any profile but a fresh one.
CHROMIUM_FLAGS = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--no-first-run']


def chromium(folder, downloads, touch, webgl2, size, ratio, environment):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in CHROMIUM_FLAGS + ['--window-size=%d,%d' % size, f'--user-data-dir={folder}'] + \
            ([] if webgl2 else ['--disable-webgl2']):
        options.add_argument(flag)

    def start(service):
        driver = webdriver.Chrome(service=service, options=options)
        driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': str(downloads)})
        if touch:
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        if ratio:
            # A width and height of 0 keep the window's own.
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 0, 'height': 0, 'deviceScaleFactor': ratio, 'mobile': False})
        return driver
    return Classic(ChromiumService('/usr/bin/chromedriver', env=environment), start)


def webkit(folder, downloads, touch, webgl2, size, ratio, environment):
    """MiniBrowser under the caller's X display. It saves a download into its
    home, here the downloads folder, and keeps what else it keeps in the
    browser's fresh folder. GTK scales its windows by whole ratios alone
    (GDK_SCALE)."""
    options = WebKitOptions()
    options.binary_location = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
    options.add_argument('--automation')
    if not webgl2:
        options.add_argument('--enable-webgl=false')
    home = {'HOME': str(downloads), 'XDG_CONFIG_HOME': str(folder / 'config'), 'XDG_CACHE_HOME': str(folder / 'cache'),
            'XDG_DATA_HOME': str(folder / 'data')}
    if ratio:
        home['GDK_SCALE'] = str(ratio)

    def start(service):
        service.start()
        driver = webdriver.Remote(service.service_url, options=options)
        driver.set_window_rect(0, 0, *size)
        return driver
    # A tab opened here stays behind the page, hidden, whatever is switched to.
    return Classic(WebKitService('/usr/bin/WebKitWebDriver', env=dict(environment, **home)), start, tabs='window')


LAUNCH = {'chromium': chromium, 'firefox': Firefox, 'webkit': webkit}


def browser_environment(folder):
    """The environment a browser runs in: the caller's, with a session bus
    where nothing listens. Without a session bus address, GLib and libdbus make
    one on demand by running dbus-launch: a fork of the whole browser process,
    which blocks the thread that asked and then makes every page of the
    browser's memory copy on write, its WebGL thread's included. Firefox asks
    on the game's first sound (to keep the screen awake while it plays) and
    on the first download, and held the page's frames some 400 and 250 ms
    there; WebKitGTK asks as it starts. A desktop has a bus; one that does not
    answer fails at once, as a bus without a screen saver's service does, and
    keeps the browsers off a developer's own desktop session."""
    return dict(os.environ, DBUS_SESSION_BUS_ADDRESS=f'unix:path={folder / "no-session-bus"}')


# ---- What a test asks of the page ----------------------------------------------

class Picture:
    """A frame the game drew, kept in the page."""

    def __init__(self, browser, index):
        self.browser = browser
        self.index = index

    def at(self, x, y):
        return tuple(self.browser.run('const {data} = vorlingoSeen.pictures[arguments[0]];'
                                      'const i = (arguments[2] * arguments[3] + arguments[1]) * 4;'
                                      'return [data[i], data[i + 1], data[i + 2]]', self.index, x, y, WIDTH))

    def ink(self, colour, top, bottom, left=0, right=WIDTH):
        """(left, top, right, bottom, count) of the pixels of one colour in a band, or None."""
        box = self.browser.run('return vorlingoSeen.ink(...arguments)', self.index, list(colour),
                               max(top, 0), min(bottom, HEIGHT), max(left, 0), min(right, WIDTH))
        return tuple(box) if box else None


class Browser:
    """One browser of an engine, and what a test asks of the page in it.
    `touch`: a touch screen from the start (Chromium and Firefox). `ratio`:
    the display's device pixels to a CSS pixel, where not the engine's own 1."""

    def __init__(self, engine, touch=False, webgl2=True, size=(1400, 1000), ratio=None):
        self.engine = engine
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix=f'vorlingo-{engine}-'))
        self.downloads = self.folder / 'downloads'
        self.downloads.mkdir()
        self.fingers = {}   # finger -> where it is down
        try:
            self.session = LAUNCH[engine](self.folder, self.downloads, touch, webgl2, size, ratio,
                                          browser_environment(self.folder))
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def quit(self):
        try:
            self.session.quit()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)

    def cdp(self, command, **params):
        """A DevTools command: Chromium only."""
        return self.session.driver.execute_cdp_cmd(command, params)

    # -- Scripts and waits

    def run(self, body, *args):
        """Runs a function body in the page with `arguments`; a promise it
        returns is awaited. Values cross as JSON."""
        return self.session.call(body, args)

    def seen(self, what):
        return self.run('return vorlingoSeen.' + what)

    def until(self, what, condition, timeout=30):
        """Polls a page expression until condition(value) holds; returns the
        value. A page that cannot answer yet (still loading) is polled on."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.run('return ' + what)
                if condition(value):
                    return value
                last = repr(value)
            except PAGE_ERRORS as error:
                last = f'{type(error).__name__}: {error}'
            if time.monotonic() > deadline:
                raise AssertionError(f'timed out waiting on {what}: last {last}')
            time.sleep(0.05)

    def load(self, url):
        self.session.navigate(url)
        self.until_drawing()

    def reload(self):
        self.session.reload()
        self.until_drawing()

    def until_drawing(self):
        """Waits for the game's first frames (the browser's error page draws frames of its own)."""
        self.until("document.getElementById('canvas') && vorlingoSeen.yields", lambda n: (n or 0) >= 3)

    def until_controlled(self, timeout=30):
        """Waits until the page's service worker has taken the page over."""
        self.until('navigator.serviceWorker.controller && navigator.serviceWorker.controller.state',
                   lambda state: state == 'activated', timeout)

    def kept(self):
        """The origin's caches: each one's name and the paths of what it holds."""
        return self.run("""
            return (async () => {
                const kept = {};
                for (const name of await caches.keys()) {
                    const requests = await (await caches.open(name)).keys();
                    kept[name] = requests.map(request => new URL(request.url).pathname).sort();
                }
                return kept;
            })()""")

    def frames(self, count):
        """Lets the game draw `count` more frames."""
        target = self.seen('drawnTimes.length') + count
        self.until('vorlingoSeen.drawnTimes.length', lambda n: n >= target)

    def screenshot(self):
        """The browser's own PNG of what the page shows."""
        return self.session.screenshot()

    # -- Pictures of the game's frames

    def picture(self, then=None):
        """The next frame the game draws. `then`, a function body, runs in the
        page right after it, before the game draws another."""
        index = self.run('vorlingoSeen.pictureWanted = true; vorlingoSeen.afterPicture = arguments[0] &&'
                         ' new Function(arguments[0]); return vorlingoSeen.pictures.length', then)
        self.until('vorlingoSeen.pictures.length', lambda n: n > index)
        return Picture(self, index)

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

    # -- Input, as W3C actions: keys by WebDriver's key values (selenium's Keys)

    def keys(self, *steps):
        """Presses ('down', key) and lets go of ('up', key) keys in turn."""
        self.session.perform([{'type': 'key', 'id': 'keyboard',
                               'actions': [{'type': 'key' + kind.title(), 'value': key} for kind, key in steps]}])

    def tap_key(self, *keys):
        """Each key pressed and let go at once: the game still counts it."""
        self.keys(*[(kind, key) for key in keys for kind in ('down', 'up')])

    def hold(self, key, frames=3):
        """Holds a key over a few frames, as a hand does: the game reads keys once
        a frame, so a press and release between two frames goes unseen. Returns
        the picture of the last frame drawn while it was held."""
        self.keys(('down', key))
        self.frames(frames)
        picture = self.picture()
        self.keys(('up', key))
        return picture

    def cdp_key(self, code, key, key_code, frames=3):
        """Holds a key over a few frames as a keyboard reports it, its place
        (`code`) and its character (`key`) as the layout has them: Chromium only."""
        event = {'code': code, 'key': key, 'windowsVirtualKeyCode': key_code, 'nativeVirtualKeyCode': key_code}
        self.cdp('Input.dispatchKeyEvent', type='rawKeyDown', **event)
        self.frames(frames)
        self.cdp('Input.dispatchKeyEvent', type='keyUp', **event)

    def box(self, selector):
        return self.run('return document.querySelector(arguments[0]).getBoundingClientRect().toJSON()', selector)

    def centre(self, selector):
        box = self.box(selector)
        return box['x'] + box['width'] / 2, box['y'] + box['height'] / 2

    def click(self, selector):
        """A mouse click on the middle of an element."""
        x, y = self.centre(selector)
        self.session.perform([{'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'},
                               'actions': [{'type': 'pointerMove', 'x': round(x), 'y': round(y)},
                                           {'type': 'pointerDown', 'button': 0},
                                           {'type': 'pointerUp', 'button': 0}]}])

    def touch(self, points):
        """Fingers put down, moved or lifted at once: {finger: (x, y)} puts a
        finger down there or moves it there, {finger: None} lifts it. Fingers
        not named stay where they are."""
        before = dict(self.fingers)
        self.fingers.update(points)
        self.fingers = {finger: point for finger, point in self.fingers.items() if point}
        self.session.touch(before, self.fingers)

    def tap(self, selector):
        """A finger put down on the middle of an element and lifted."""
        self.touch({9: self.centre(selector)})
        self.touch({9: None})

    def gamepad(self, buttons=(), axes=(0, 0, 0, 0)):
        """Plugs in (or changes) a standard gamepad with these buttons pressed."""
        self.run('vorlingoSeen.gamepad = {connected: true, mapping: "standard", axes: arguments[1],'
                 ' buttons: Array.from({length: 17}, (_, i) => ({pressed: arguments[0].includes(i)}))}',
                 list(buttons), list(axes))

    def record(self):
        """Left Ctrl+F12: starts a recording, or stops the one running."""
        self.keys(('down', Keys.LEFT_CONTROL))
        self.hold(Keys.F12)
        self.keys(('up', Keys.LEFT_CONTROL))

    def start_recording(self, name):
        """Left Ctrl+F12, and the game's word that it records the clip `name`."""
        self.record()
        self.until('vorlingoSeen.lines', lambda lines: f'INFO: CAPTURE: Recording video: {name}' in lines)

    def until_encoded(self):
        """Waits until the recorder has handed over the first bytes of the
        recording under way: a clip ended sooner may hold nothing at all
        (Firefox encodes nothing of one a third of a second long)."""
        self.until('vorlingoSeen.recorded.at(-1).encoded', lambda at: at is not None)

    def stop_recording(self):
        """Left Ctrl+F12 to end the recording under way, once it holds something."""
        self.until_encoded()
        self.record()

    def drive(self, steps):
        """Takes the display over from the browser (for good) and gives the
        game a tick each of `steps` milliseconds after the one before; how many
        frames it drew at each."""
        return self.run('return vorlingoSeen.drive(arguments[0])', list(steps))

    # -- The graphics taken away, as a phone's browser does (WEBGL_lose_context)

    def lose_graphics(self):
        self.run(LOSE_GRAPHICS)

    def restore_graphics(self):
        self.run('vorlingoLoseContext.restoreContext()')

    # -- Tabs

    def open_tab(self):
        """Opens a blank tab behind the page; returns it for use_tab."""
        return self.session.open_tab()

    def use_tab(self, tab):
        """Brings a tab to the front; later commands go to it."""
        self.session.use_tab(tab)

    def close_tab(self):
        self.session.close_tab()

    def away(self):
        """Where hide_page puts the page out of sight, made ready beforehand so
        that hiding takes no time: a blank tab opened behind the page. In
        WebKitGTK, whose tabs are windows side by side, nothing: there the
        page's window is minimised. Opening the tab may take the focus from
        the page for a moment, and so pause the game: it goes on here."""
        if self.engine == 'webkit':
            return None
        tab = self.session.open_tab()
        self.until('document.visibilityState', lambda state: state == 'visible')
        if self.run(f'return {PAUSE_NOTE}') != 'none':
            self.tap_key(Keys.SHIFT)
            self.until(PAUSE_NOTE, lambda display: display == 'none')
        return tab

    def hide_page(self, seconds, away):
        """Puts the page out of sight for that long, then in sight again."""
        if away is None:
            rect = self.session.driver.get_window_rect()
            self.session.driver.minimize_window()
            time.sleep(seconds)
            self.session.driver.set_window_rect(**rect)
        else:
            page = self.session.tab()
            self.use_tab(away)
            time.sleep(seconds)
            self.use_tab(page)
        self.until('document.visibilityState', lambda state: state == 'visible')

    # -- What the page did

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

    def downloads_offered(self, count):
        """(name, bytes) of every download the page offered, as the page made
        them, once it has offered `count`."""
        self.until('vorlingoSeen.downloads.length', lambda n: n >= count)
        return [(name, base64.b64decode(data)) for name, data in self.run(
            'return Promise.all(vorlingoSeen.downloads.map(async ({name, blob}) =>'
            ' [name, await vorlingoSeen.base64(blob)]))')]

    def video(self, index):
        """Plays the download at `index` in a <video> of the page: its size,
        its duration, whether it played on, and the colours of two 20-pixel
        squares of its middle frame, the sky's top right and the grass at the
        bottom left, each averaged."""
        return self.run(PLAY_VIDEO, index, list(SKY_SQUARE), list(GRASS_SQUARE))

    def until_saved(self, name, timeout=30):
        """The bytes of a download once the browser has saved it whole."""
        path = self.downloads / name
        deadline = time.monotonic() + timeout
        while not (path.exists() and not list(self.downloads.glob('*.part'))):
            if time.monotonic() > deadline:
                raise AssertionError(f'{name} was not saved: {sorted(p.name for p in self.downloads.iterdir())}')
            time.sleep(0.05)
        return path.read_bytes()


# How the pause note over the game shows: 'none' while the game plays.
PAUSE_NOTE = "getComputedStyle(document.getElementById('pause')).display"

# What the short note over the game says about a capture; '' while it is hidden.
NOTE = "document.getElementById('note').hidden ? '' : document.getElementById('note').textContent"

# The canvas's context lost on purpose; the extension that can give it back is kept.
LOSE_GRAPHICS = """
    window.vorlingoLoseContext = document.getElementById('canvas').getContext('webgl2')
        .getExtension('WEBGL_lose_context');
    vorlingoLoseContext.loseContext();"""

# Where a frame of a run shows sky and grass, away from the heads, the rows and
# the labels: the top left corner of a 20-pixel square.
SKY_SQUARE = (WIDTH - 60, 100)
GRASS_SQUARE = (60, HEIGHT - 120)

# A clip the browser recorded, loaded as a player's browser would load it. A
# recorder's WebM tells no duration until the end is sought.
PLAY_VIDEO = """
    const [index, sky, grass] = arguments;
    const video = document.createElement('video');
    video.muted = true;
    // What the engine did, for the message when a seek does not land.
    const happened = [];
    for (const type of ['durationchange', 'seeking', 'seeked', 'emptied', 'abort', 'ended', 'stalled'])
        video.addEventListener(type, () => happened.push(`${type} at ${video.currentTime} of ${video.duration}`));
    const loaded = new Promise((resolve, reject) => {
        video.addEventListener('loadedmetadata', resolve, {once: true});
        video.addEventListener('error', () => reject(new Error(`the clip does not load: ${video.error.message}`)),
                               {once: true});
    });
    const ranges = seekable => Array.from({length: seekable.length},
                                          (_, i) => `${seekable.start(i)}-${seekable.end(i)}`).join(' ') || 'none';
    const square = ([x, y], context) => {
        const {data} = context.getImageData(x, y, 20, 20);
        const sum = [0, 0, 0];
        for (let i = 0; i < data.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += data[i + c];
        return sum.map(total => Math.round(total / 400));
    };
    return (async () => {
        video.src = URL.createObjectURL(await vorlingoSeen.downloads[index].blob);
        await loaded;
        // Engines differ in the events a seek gives, above all while the
        // duration is unknown, and a seek begun before the last is over may
        // give none of its own, or (Firefox) be dropped: the state is watched
        // instead, and each seek is over before the next begins.
        const until = async (ready, what) => {
            for (const began = Date.now(); !ready();) {
                if (Date.now() - began > 20000)
                    throw new Error(`${what} not in 20 s: ready state ${video.readyState}, network state ` +
                                    `${video.networkState}, at ${video.currentTime} of ${video.duration} s, ` +
                                    `seeking ${video.seeking}, seekable ${ranges(video.seekable)}; ` +
                                    `events: ${happened.join(', ')}`);
                await new Promise(resolve => setTimeout(resolve, 20));
            }
        };
        // A recorder's WebM has no cues, so Firefox seeks only in what it has
        // buffered, and drops without a word a seek made while that is still
        // nothing, as it can be at loadedmetadata.
        const seek = async (time, what) => {
            await until(() => video.seekable.length > 0, `${what}: something seekable`);
            video.currentTime = time;
        };
        if (!Number.isFinite(video.duration)) {
            await seek(1e101, 'the duration');
            await until(() => Number.isFinite(video.duration) && !video.seeking, 'the duration');
        }
        const duration = video.duration, middle = duration / 2;
        await seek(middle, 'the middle frame');
        await until(() => !video.seeking && video.readyState >= 2 && Math.abs(video.currentTime - middle) < 0.1,
                    'the middle frame');
        const copy = document.createElement('canvas');
        copy.width = video.videoWidth;
        copy.height = video.videoHeight;
        const context = copy.getContext('2d');
        context.drawImage(video, 0, 0);
        const shown = {sky: square(sky, context), grass: square(grass, context)};
        await video.play();
        const began = Date.now();
        while (video.currentTime < middle + 0.1 && !video.ended && Date.now() - began < 10000)
            await new Promise(resolve => setTimeout(resolve, 20));
        const played = video.currentTime - middle;
        video.pause();
        URL.revokeObjectURL(video.src);
        return {width: video.videoWidth, height: video.videoHeight, duration, played, ...shown};
    })();"""


# ---- Test suites -------------------------------------------------------------------

def only(engines, missing):
    """Skips a test method, or every test of a class, in the engines not named,
    saying what they lack."""
    def mark(test):
        test.engines, test.missing = engines, missing
        return test
    return mark


# Which engines record the canvas: WebKitGTK's MediaRecorder records none of the
# page's formats (WebM or MP4), and the page says so instead.
RECORDING = only(('chromium', 'firefox'), 'WebKitGTK\'s MediaRecorder records neither WebM nor MP4')


class EngineTest(unittest.TestCase):
    """A test case that knows its engine and the built page (both set by main)
    and skips, naming what is missing, where a class or a test is marked `only`
    for other engines."""
    engine = build = None

    def setUp(self):
        for marked in (type(self), getattr(self, self.id().rsplit('.', 1)[1])):
            if self.engine not in getattr(marked, 'engines', ENGINES):
                self.skipTest(f'{self.engine}: {marked.missing}')

    @classmethod
    def drives(cls):
        return cls.engine in getattr(cls, 'engines', ENGINES)


class PageLoad(EngineTest):
    """One browser and one load of the tested copy of the page (plus `hash`)
    for all of a class's tests; `server` serves that copy, for a whole module
    (setUpModule = serve_tested_copy)."""
    hash = ''
    touch = False
    server = None

    @classmethod
    def setUpClass(cls):
        if not cls.drives():
            return
        cls.browser = Browser(cls.engine, touch=cls.touch)
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.load(PageLoad.server.url + cls.hash)


def serve_tested_copy():
    """Serves a copy of the built page, hooked and at the tests' pace, to every PageLoad."""
    PageLoad.server = Server(page_copy(EngineTest.build, pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-page-')), PACE))


def stop_serving():
    PageLoad.server.close()
    shutil.rmtree(PageLoad.server.root, ignore_errors=True)


def arguments(description, engine_default=None):
    """The engine and the built page from the command line; what else it says
    is left for unittest (a test's name, -v, -k ...)."""
    parser = argparse.ArgumentParser(description=description, add_help=False)
    parser.add_argument('--engine', choices=ENGINES, default=engine_default, required=engine_default is None)
    parser.add_argument('page', type=pathlib.Path, help='the built page: build-web')
    known, rest = parser.parse_known_args()
    page = known.page.resolve()
    if not (page / 'sw.js').exists():
        raise SystemExit(f'{page} holds no built page: run ./dev web-build first')
    return known.engine, page, rest


def main(description):
    """Runs a test module's suites in one engine against one built page."""
    engine, page, rest = arguments(description)
    EngineTest.engine = engine
    EngineTest.build = page
    unittest.main(module='__main__', argv=[f'{description} --engine {engine}'] + rest, verbosity=2)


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
