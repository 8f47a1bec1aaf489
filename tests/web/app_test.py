"""The page as an app, in one engine: what makes it installable, play with no
network, a new build reaching players whole, and sound from the first tap on
a phone.

    python3 -m tests.web.app_test --engine chromium|firefox|webkit BUILD_WEB_DIR

Each class serves its own copy of the built page from a folder on 127.0.0.1
(the update tests change files in theirs) to its own fresh browser. A changed
build is made without building: a file of the copy is edited and its service
worker written anew by web/worker.cmake, as the build does after every link.
No network is the server stopped, which every engine sees alike.
"""
import json
import os
import pathlib
import re
import shutil
import tempfile
import time

from selenium.webdriver.common.keys import Keys

from tests.web.driver import (PACE, START, Browser, EngineTest, Server, assert_title, built, edit, main, only,
                              page_copy, write_worker)

PATH = '/games/vorlingo/'   # the folder each class serves its copy from


class PageCopy(EngineTest):
    """A copy of the built page, its server and a browser, for all of a class's tests."""
    touch = False

    @classmethod
    def setUpClass(cls):
        if not cls.drives():
            return
        # In a folder of the served tree, as a static host may put it.
        cls.served = pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-served-'))
        cls.addClassCleanup(shutil.rmtree, cls.served, ignore_errors=True)
        cls.page = page_copy(cls.build, cls.served / PATH.strip('/'), PACE)
        cls.server = Server(cls.served)
        cls.addClassCleanup(cls.server.close)
        cls.url = cls.server.url + PATH.lstrip('/')
        cls.browser = Browser(cls.engine, touch=cls.touch)
        cls.addClassCleanup(cls.browser.quit)

    def cache_name(self):
        return f'vorlingo {self.url} {built(self.page)[0]}'

    def assert_kept_alone(self):
        """The origin keeps the copy's current build, all of it, and nothing else."""
        names = built(self.page)[1]
        self.assertEqual(self.browser.kept(), {self.cache_name(): sorted(PATH + name for name in names)})

    def until_kept_alone(self):
        name = self.cache_name()
        try:
            self.browser.until('caches.keys()', lambda names: names == [name])
        except AssertionError as error:
            raise AssertionError(f'{error}; {self.workers()}') from None
        self.assert_kept_alone()

    def workers(self):
        """What a failed check of the updates says: the states of the scope's
        workers, and what the server was asked for, in order."""
        states = self.browser.run('return navigator.serviceWorker.getRegistration().then(r =>'
                                  ' [r.installing, r.waiting, r.active].map(w => w && w.state))')
        return f'installing, waiting, active: {states}; asked for: {self.server.requests}'

    def title(self):
        return self.browser.run('return document.title')

    def deploy(self, title):
        """Deploys the next build into the copy: its files as they are now, its page titled `title`."""
        index = self.page / 'index.html'
        index.write_text(re.sub('<title>[^<]*</title>', f'<title>{title}</title>', index.read_text(), count=1))
        write_worker(self.page)

    def assert_runs_from_the_second_load(self, title):
        """The build deployed last is kept at the next load, alone, and runs from the load after."""
        self.browser.load(self.url)
        self.until_kept_alone()
        self.browser.load(self.url)
        self.assertEqual(self.title(), title)
        assert_title(self, self.browser.picture())


class Installable(PageCopy):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.drives():
            cls.browser.load(cls.url)

    @only(('chromium',), 'only the DevTools protocol tells how a browser reads the manifest and whether it can '
                         'install the page')
    def test_chromium_reads_the_manifest_without_errors_and_can_install_the_page(self):
        manifest = self.browser.cdp('Page.getAppManifest')
        written = json.loads(manifest['data'])
        self.assertEqual(manifest['errors'], [])
        self.assertEqual(self.browser.cdp('Page.getInstallabilityErrors')['installabilityErrors'], [])
        parsed = manifest['manifest']
        self.assertEqual((parsed['name'], written['short_name']), ('Vorlingo', 'Vorlingo'))
        self.assertEqual((parsed['display'], parsed['displayOverrides']),
                         ('kFullscreen', ['kFullscreen', 'kStandalone']))
        self.assertEqual(parsed['orientation'], 'LANDSCAPE')
        self.assertEqual((parsed['startUrl'], parsed['scope']), (self.url, self.url))
        page = self.browser.run('return getComputedStyle(document.body).backgroundColor')
        numbers = [int(n) for n in re.findall(r'\d+', page)][:3]
        for colour in parsed['backgroundColor'], parsed['themeColor']:
            self.assertEqual([int(n) for n in re.findall(r'\d+', colour)][:3], numbers)

    def test_icons_load_at_their_sizes_the_maskable_one_opaque_and_nothing_asked_for_is_missing(self):
        # The manifest the page links, its icons decoded by the browser: each
        # one's size, and whether any pixel lets the mask's backdrop through.
        icons, page_icon = self.browser.run("""
            const link = document.querySelector('link[rel=manifest]').href;
            const load = src => new Promise((resolve, reject) => {
                const image = new Image();
                image.onerror = () => reject(new Error(src + ' did not load'));
                image.onload = () => {
                    const context = document.createElement('canvas').getContext('2d');
                    context.canvas.width = image.naturalWidth;
                    context.canvas.height = image.naturalHeight;
                    context.drawImage(image, 0, 0);
                    const {data} = context.getImageData(0, 0, image.naturalWidth, image.naturalHeight);
                    let opaque = true;
                    for (let i = 3; i < data.length; i += 4) opaque = opaque && data[i] === 255;
                    resolve(image.naturalWidth + 'x' + image.naturalHeight + (opaque ? ' opaque' : ''));
                };
                image.src = src;
            });
            return fetch(link).then(r => r.json()).then(manifest => Promise.all(manifest.icons.map(async icon => {
                const url = new URL(icon.src, link).href;
                return [url, icon.sizes, icon.purpose || 'any', await load(url)];
            }))).then(icons => [icons, document.querySelector('link[rel=icon]').href]);""")
        self.assertLessEqual({'192x192', '512x512'}, {sizes for _, sizes, _, _ in icons})
        self.assertIn('maskable', [purpose for _, _, purpose, _ in icons])
        for url, sizes, purpose, decoded in icons:
            with self.subTest(icon=url):
                self.assertEqual(decoded.split()[0], sizes)
                if purpose == 'maskable':
                    self.assertTrue(decoded.endswith('opaque'), 'the maskable icon lets the backdrop through')
        self.assertIn(page_icon, [url for url, _, _, _ in icons])
        self.assertEqual([r for r in self.server.requests if r[1] >= 400], [])


class Offline(PageCopy):
    def test_the_first_page_is_taken_over_and_a_reload_with_no_network_plays_with_sound(self):
        self.browser.load(self.url)
        self.browser.until_controlled()
        self.assert_kept_alone()
        self.server.close()
        self.browser.reload()
        assert_title(self, self.browser.picture())
        self.browser.hold(Keys.RETURN)
        self.browser.until_sounds(START, 1)
        self.browser.until('vorlingoSeen.audio.state', lambda state: state == 'running')


@only(('chromium', 'firefox'), 'WebKitWebDriver\'s browser keeps no HTTP cache: every fetch reaches the server')
class FirstKeep(PageCopy):
    def test_the_worker_keeps_what_the_first_page_loaded_without_the_server_sending_it_again(self):
        self.browser.load(self.url)
        self.browser.until_controlled()
        self.assert_kept_alone()
        sent = [path for path, status in self.server.requests if status == 200]
        self.assertEqual(sorted(set(sent)), sorted(sent), 'files the server sent more than once')


@only(('chromium', 'firefox'), 'WebKitWebDriver\'s browser keeps no HTTP cache: every fetch reaches the server')
class NoWorker(PageCopy):
    """A page no worker controls (a browser without them, a site over plain
    HTTP) has only the HTTP cache, which may keep a file that was last changed
    a year before it was served for weeks without asking the server again."""

    def test_a_page_no_worker_controls_runs_the_game_files_the_server_has_now(self):
        a_year_ago = time.time() - 365 * 24 * 3600
        for name in built(self.page)[1]:
            os.utime(self.page / name, (a_year_ago, a_year_ago))
        browser = self.browser
        browser.load(self.url)
        browser.until_controlled()
        browser.run('return navigator.serviceWorker.getRegistration().then(r => r.unregister())'
                    '.then(() => caches.keys()).then(names => Promise.all(names.map(name => caches.delete(name))))')
        edit(self.page / 'vorlingo.js', '\n', "\nwindow.vorlingoBuild = 'next';\n")
        write_worker(self.page)
        browser.load(self.url)
        self.assertEqual(browser.run('return window.vorlingoBuild'), 'next', 'the game script came from the HTTP cache')


class Update(PageCopy):
    """New builds deployed into the served copy; the tests run in name order."""

    def test_1_a_new_build_runs_from_the_second_load_and_only_its_files_are_kept(self):
        self.browser.load(self.url)
        self.browser.until_controlled()
        self.until_kept_alone()
        self.deploy('Vorlingo, build 2')
        self.assert_runs_from_the_second_load('Vorlingo, build 2')

    def test_2_a_half_deployed_build_is_refused_and_the_kept_build_plays_on(self):
        # Build 3's worker is on the server, its page script not yet.
        kept = self.cache_name()
        script = self.page / 'page.js'
        build2 = script.read_text()
        script.write_text(build2 + '// build 3\n')
        write_worker(self.page)
        script.write_text(build2)
        self.server.requests.clear()
        self.browser.load(self.url)
        # The new worker tried: it was fetched, fetched every file, and is no more.
        names = [PATH + name for name in built(self.page)[1] + ['sw.js']]
        self.browser.until('navigator.serviceWorker.getRegistration()'
                           '.then(r => [r.installing && r.installing.state, r.waiting && r.waiting.state])',
                           lambda workers: workers == [None, None]
                           and set(names) <= {path for path, _ in self.server.requests})
        self.assertEqual(list(self.browser.kept()), [kept])
        self.browser.load(self.url)
        self.assertEqual(self.title(), 'Vorlingo, build 2')

        script.write_text(build2 + '// build 3\n')
        self.browser.load(self.url)
        self.until_kept_alone()
        self.browser.load(self.url)
        self.assertTrue(self.browser.run(
            "return fetch('page.js').then(r => r.text()).then(t => t.endsWith('// build 3\\n'))"))

    def next_build_while_a_page_loads(self, meanwhile=lambda: None):
        """Deploys the next build while a second page loads, its game script
        held back; `meanwhile` runs once that build waits, before the page has
        all its files. Then the next build takes both pages over, and only then.
        The build is deployed only once the second page is under way: a browser
        may look for a new worker before a navigation reaches the old one
        (WebKitGTK does), and a build found then rightly takes the first page
        over at once and serves the second page whole."""
        browser = self.browser
        browser.load(self.url)
        first = browser.session.tab()
        kept = self.cache_name()
        second = browser.open_tab()
        browser.use_tab(second)
        browser.session.navigate(self.url + '#hold')
        browser.until("typeof vorlingoSeen.release === 'function'", bool)
        # The next build's game script says which build it follows.
        marker = f'after {kept}'
        edit(self.page / 'vorlingo.js', '\n', f"\nwindow.vorlingoBuild = '{marker}';\n")
        write_worker(self.page)
        browser.run('return navigator.serviceWorker.getRegistration().then(r => r.update()).then(() => true)')
        browser.until('navigator.serviceWorker.getRegistration().then(r => r.installing && r.installing.state)'
                      '.then(installing => caches.keys().then(names => [installing, names]))',
                      lambda found: found[0] is None and self.cache_name() in found[1])
        self.assertIn(kept, browser.kept(), 'the build the second page began with is gone; ' + self.workers())
        meanwhile()
        browser.run('vorlingoSeen.release()')
        browser.until_drawing()
        self.assertNotEqual(browser.run('return window.vorlingoBuild'), marker, 'the page ran files of two builds')
        self.until_kept_alone()
        browser.close_tab()
        browser.use_tab(first)

    def test_3_a_page_still_loading_keeps_its_build_until_it_has_all_its_files(self):
        self.next_build_while_a_page_loads()

    @only(('chromium',), 'only the DevTools protocol stops a service worker on demand')
    def test_4_a_worker_stopped_and_started_again_still_takes_over_once_every_page_has_loaded(self):
        # A browser stops an idle worker (Chromium after half a minute, a
        # phone sooner) and starts it again for the next event: the first
        # page told the waiting worker it had loaded before it stopped.
        def stop_workers():
            self.browser.cdp('ServiceWorker.enable')
            self.browser.cdp('ServiceWorker.stopAllWorkers')
        self.next_build_while_a_page_loads(stop_workers)


class BesideTheSitesOwnPage(PageCopy):
    """The game in a folder of a site whose own page, outside the worker's
    scope, is open in another tab: it never answers the worker."""

    def test_the_first_build_takes_the_game_over_and_the_next_one_runs_from_the_second_load(self):
        browser = self.browser
        (self.served / 'index.html').write_text('<!doctype html><title>The site</title>')
        game = browser.session.tab()
        site = browser.open_tab()
        browser.use_tab(site)
        browser.session.navigate(self.server.url)
        browser.use_tab(game)
        browser.load(self.url)
        browser.until_controlled()
        self.until_kept_alone()
        self.deploy('Vorlingo, build 2')
        self.assert_runs_from_the_second_load('Vorlingo, build 2')
        browser.use_tab(site)
        self.assertEqual(self.title(), 'The site', 'the site\'s page was not open beside the game')
        browser.close_tab()
        browser.use_tab(game)


class AfterABrokenBuild(PageCopy):
    """A build that stops before the game starts, then a mended one."""

    def test_a_build_deployed_after_one_that_stops_at_the_start_plays_at_the_next_reload(self):
        browser = self.browser
        browser.load(self.url)
        browser.until_controlled()
        wasm = self.page / 'vorlingo.wasm'
        good = wasm.read_bytes()
        # No module at all: the runtime aborts before the game starts.
        wasm.write_bytes(b'\0asm, but broken')
        self.deploy('Vorlingo, broken')
        browser.load(self.url)   # the first build still, which keeps the broken one for the next load
        self.until_kept_alone()
        browser.session.reload()
        browser.until("document.title + ': ' + document.getElementById('status').textContent",
                      lambda text: text.startswith('Vorlingo, broken: Vorlingo stopped with an error.'))
        wasm.write_bytes(good)
        self.deploy('Vorlingo, mended')
        browser.reload()
        self.assertEqual(self.title(), 'Vorlingo, mended', self.workers())
        assert_title(self, browser.picture())
        self.until_kept_alone()


@only(('chromium', 'firefox'), 'WebKitWebDriver has no touch screen to emulate')
class Phone(PageCopy):
    touch = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.drives():
            cls.browser.session.viewport(844, 390, 3)
            cls.browser.load(cls.url)

    def test_the_tap_that_starts_the_first_run_plays_the_start_sound(self):
        self.assertEqual(self.browser.sounds(START), [])
        self.browser.tap('#canvas')
        self.browser.until_sounds(START, 1)
        self.browser.until('vorlingoSeen.audio.state', lambda state: state == 'running')


if __name__ == '__main__':
    main('tests.web.app_test')
