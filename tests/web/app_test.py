#!/usr/bin/python3
"""The page as an app, in headless Chromium: what makes it installable, play
with no network, a new build reaching players whole, and sound from the first
tap on a phone (its screen and touches emulated by Chromium).

    tests/web/app_test.py BUILD_WEB_DIR

Each class serves its own copy of the built page from a folder on 127.0.0.1
(the update tests change files in theirs) to its own fresh browser. A changed build is
made without building: a file of the copy is edited and its service worker
rewritten by web/worker.cmake, as the build does after every link.
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.keys import Keys

from page_driver import START, Browser, Server, assert_title, built

PATH = '/games/vorlingo/'   # the folder each class serves its copy from
WORKER_SCRIPT = pathlib.Path(__file__).resolve().parent.parent.parent / 'web' / 'worker.cmake'


def write_worker(page):
    subprocess.run(['cmake', f'-DPAGE={page}', '-P', str(WORKER_SCRIPT)], check=True)


def edit(path, old, new):
    text = path.read_text()
    assert old in text, f'{old!r} is not in {path}'
    path.write_text(text.replace(old, new, 1))


class PageCopy(unittest.TestCase):
    """A copy of the built page, its server and a browser, for all of a class's tests."""

    @classmethod
    def setUpClass(cls):
        # In a folder of the served tree, as a static host may put it.
        cls.served = pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-served-'))
        cls.page = cls.served / PATH.strip('/')
        for name in built(BUILT)[1] + ['sw.js']:
            (cls.page / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(BUILT / name, cls.page / name)
        cls.server = Server(cls.served)
        cls.url = cls.server.url + PATH.lstrip('/')
        cls.downloads = tempfile.mkdtemp(prefix='vorlingo-downloads-')
        cls.browser = Browser(cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.close()
        shutil.rmtree(cls.downloads, ignore_errors=True)
        shutil.rmtree(cls.served, ignore_errors=True)

    def cache_name(self):
        return f'vorlingo {self.url} {built(self.page)[0]}'

    def assert_kept_alone(self):
        """The origin keeps the copy's current build, all of it, and nothing else."""
        names = built(self.page)[1]
        self.assertEqual(self.browser.kept(), {self.cache_name(): sorted(PATH + name for name in names)})


class Installable(PageCopy):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.load(cls.url)
        # Chromium's reading of the manifest, and the manifest as written for what that leaves out.
        cls.manifest = cls.browser.cdp('Page.getAppManifest')
        cls.written = json.loads(cls.manifest['data'])

    def test_chromium_reads_the_manifest_without_errors_and_can_install_the_page(self):
        self.assertEqual(self.manifest['errors'], [])
        self.assertEqual(self.browser.cdp('Page.getInstallabilityErrors')['installabilityErrors'], [])
        parsed = self.manifest['manifest']
        self.assertEqual((parsed['name'], self.written['short_name']), ('Vorlingo', 'Vorlingo'))
        self.assertEqual((parsed['display'], parsed['displayOverrides']),
                         ('kFullscreen', ['kFullscreen', 'kStandalone']))
        self.assertEqual(parsed['orientation'], 'LANDSCAPE')
        self.assertEqual((parsed['startUrl'], parsed['scope']), (self.url, self.url))
        page = self.browser.driver.execute_script('return getComputedStyle(document.body).backgroundColor')
        numbers = [int(n) for n in re.findall(r'\d+', page)][:3]
        for colour in parsed['backgroundColor'], parsed['themeColor']:
            self.assertEqual([int(n) for n in re.findall(r'\d+', colour)][:3], numbers)

    def test_icons_load_at_their_sizes_the_maskable_one_opaque_and_nothing_asked_for_is_missing(self):
        # Decoded by the browser: its size, and whether any pixel lets the mask's backdrop through.
        load = """
            const done = arguments[arguments.length - 1];
            const image = new Image();
            image.onerror = () => done(null);
            image.onload = () => {
                const context = document.createElement('canvas').getContext('2d');
                context.canvas.width = image.naturalWidth;
                context.canvas.height = image.naturalHeight;
                context.drawImage(image, 0, 0);
                const {data} = context.getImageData(0, 0, image.naturalWidth, image.naturalHeight);
                let opaque = true;
                for (let i = 3; i < data.length; i += 4) opaque = opaque && data[i] === 255;
                done([image.naturalWidth + 'x' + image.naturalHeight, opaque]);
            };
            image.src = arguments[0];"""
        icons = self.manifest['manifest']['icons']
        sizes = {icon['sizes'] for icon in icons}
        self.assertLessEqual({'192x192', '512x512'}, sizes)
        purposes = {icon['src']: icon.get('purpose', 'any') for icon in self.written['icons']}
        self.assertIn('maskable', purposes.values())
        for icon in icons:
            with self.subTest(icon=icon['url']):
                size, opaque = self.browser.driver.execute_async_script(load, icon['url'])
                self.assertEqual(size, icon['sizes'])
                if purposes[icon['url'][len(self.url):]] == 'maskable':
                    self.assertTrue(opaque, 'the maskable icon lets the backdrop through')
        page_icon = self.browser.driver.execute_script("return document.querySelector('link[rel=icon]').href")
        self.assertIn(page_icon, [icon['url'] for icon in icons])
        self.assertEqual([r for r in self.server.requests if r[1] >= 400], [])


class Offline(PageCopy):
    def test_a_reload_with_no_network_shows_the_title_and_plays_with_sound(self):
        self.browser.load(self.url)
        self.browser.until_controlled()
        self.assert_kept_alone()
        self.browser.offline(True)
        self.server.close()
        self.browser.driver.refresh()
        self.browser.until_drawing()
        assert_title(self, self.browser.picture())
        self.browser.hold(Keys.RETURN)
        self.browser.until_sounds(START, 1)
        self.browser.until('vorlingoSeen.audio.state', lambda state: state == 'running')


class Update(PageCopy):
    """New builds deployed into the served copy; the tests run in name order."""

    def until_kept_alone(self):
        name = self.cache_name()
        self.browser.until('caches.keys()', lambda names: names == [name])
        self.assert_kept_alone()

    def test_1_a_new_build_runs_from_the_second_load_and_only_its_files_are_kept(self):
        self.browser.load(self.url)
        self.browser.until_controlled()
        self.until_kept_alone()
        edit(self.page / 'index.html', '<title>Vorlingo</title>', '<title>Vorlingo, build 2</title>')
        write_worker(self.page)
        self.browser.load(self.url)
        self.until_kept_alone()
        self.browser.load(self.url)
        self.assertEqual(self.browser.driver.title, 'Vorlingo, build 2')
        assert_title(self, self.browser.picture())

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
        self.assertEqual(self.browser.driver.title, 'Vorlingo, build 2')

        script.write_text(build2 + '// build 3\n')
        self.browser.load(self.url)
        self.until_kept_alone()
        self.browser.load(self.url)
        self.assertTrue(self.browser.driver.execute_script(
            "return fetch('page.js').then(r => r.text()).then(t => t.endsWith('// build 3\\n'))"))


    def test_3_a_page_still_loading_keeps_its_build_until_it_has_all_its_files(self):
        driver = self.browser.driver
        first = driver.current_window_handle
        self.browser.load(self.url)
        kept = self.cache_name()
        edit(self.page / 'vorlingo.js', '\n', "\nwindow.vorlingoBuild = 'next';\n")
        write_worker(self.page)
        # A second page, its game script held back, while the next build installs.
        driver.switch_to.new_window('tab')
        self.browser.watch()
        driver.get(self.url + '#hold')
        self.browser.until('navigator.serviceWorker.getRegistration().then(r => r.installing && r.installing.state)'
                           '.then(installing => caches.keys().then(names => [installing, names]))',
                           lambda found: found[0] is None and self.cache_name() in found[1])
        self.assertIn(kept, self.browser.kept(), 'the build the second page began with is gone')
        driver.execute_script('vorlingoSeen.release()')
        self.browser.until_drawing()
        self.assertIsNone(driver.execute_script('return window.vorlingoBuild'), 'the page ran files of two builds')
        self.until_kept_alone()
        driver.close()
        driver.switch_to.window(first)


class Phone(PageCopy):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.phone()
        cls.browser.load(cls.url)

    def test_the_tap_that_starts_the_first_run_plays_the_start_sound(self):
        self.assertEqual(self.browser.sounds(START), [])
        self.browser.tap('canvas')
        self.browser.until_sounds(START, 1)
        self.browser.until('vorlingoSeen.audio.state', lambda state: state == 'running')


def main():
    global BUILT
    BUILT = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else 'build-web').resolve()
    if not (BUILT / 'sw.js').exists():
        sys.exit(f'{BUILT} holds no built page: run ./dev web-build first')
    unittest.main(verbosity=2)


if __name__ == '__main__':
    main()
