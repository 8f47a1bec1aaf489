"""The page's zip as a web host gets it, made from a built page by CPack.

    python3 -m tests.package.bundle_test BUILT_PAGE_DIR VERSION

Unzipped into a scratch folder, it holds the page's files (those its service
worker keeps, each as the worker knows it, and the worker itself), the notices
of what is compiled in and the note on serving it, and nothing else; served
from that folder it plays in headless Chromium: the title, Return, a run.
"""
import hashlib
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from selenium.webdriver.common.keys import Keys

from tests.web.driver import BLACK, BLUE, HEIGHT, HOOKS, PACE, START, Browser, Server, assert_title

BUILT = VERSION = None   # set from the command line
NOTES = {'SERVING.txt', 'notices/vorlingo.txt', 'notices/emscripten.txt', 'notices/musl.txt'}


def setUpModule():
    global scratch, site, contents
    scratch = tempfile.TemporaryDirectory(prefix='vorlingo-bundle-')
    packed = pathlib.Path(scratch.name) / 'packed'
    subprocess.run(['cpack', '-G', 'ZIP', '-B', str(packed)], cwd=BUILT, check=True, capture_output=True)
    site = pathlib.Path(scratch.name) / 'site'
    with zipfile.ZipFile(packed / f'vorlingo-web-{VERSION}.zip') as bundle:
        contents = {name: bundle.read(name) for name in bundle.namelist() if not name.endswith('/')}
        bundle.extractall(site)


def tearDownModule():
    scratch.cleanup()


class Bundle(unittest.TestCase):
    def test_it_holds_the_page_its_notices_and_nothing_else(self):
        kept = dict(re.findall(r"\['([^']+)', '([0-9a-f]{64})'\]", contents['sw.js'].decode()))
        self.assertLessEqual({'index.html', 'vorlingo.js', 'vorlingo.wasm', 'vorlingo.data', 'manifest.webmanifest',
                              'icons/icon-192.png', 'icons/icon-512.png'}, kept.keys())
        self.assertEqual(contents.keys(), kept.keys() | {'sw.js'} | NOTES)
        for name, digest in kept.items():
            self.assertEqual(hashlib.sha256(contents[name]).hexdigest(), digest, name)

    def test_the_notices_are_the_licences_and_the_note_names_the_wasm_type(self):
        for name, words in (('notices/vorlingo.txt', 'Permission is granted to anyone'),
                            ('notices/emscripten.txt', 'Emscripten'), ('notices/musl.txt', 'musl'),
                            ('SERVING.txt', 'application/wasm')):
            self.assertIn(words, contents[name].decode(), name)


class PlayedWhereUnzipped(unittest.TestCase):
    """The unzipped folder served as it is, but for the tests' watcher, which
    index.html loads first, and which runs the game's clock at the tests' pace."""

    @classmethod
    def setUpClass(cls):
        shutil.copy(HOOKS, site / HOOKS.name)
        index = site / 'index.html'
        hooks = f'<script src="{HOOKS.name}" data-pace="{PACE}"></script>'
        index.write_text(re.sub(r'<head[^>]*>', lambda head: f'{head[0]}\n{hooks}', index.read_text(), count=1))
        cls.server = Server(site)
        cls.addClassCleanup(cls.server.close)
        cls.browser = Browser('chromium')
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.load(cls.server.url)

    def test_the_title_then_return_starts_a_run(self):
        assert_title(self, self.browser.picture())
        running = self.browser.hold(Keys.RETURN)
        self.assertEqual(len(self.browser.sounds(START)), 1, 'the start sound did not play')
        self.assertIsNotNone(running.ink(BLUE, 300, HEIGHT), 'no blue head on the running screen')
        self.assertIsNotNone(running.ink(BLACK, 0, 80, 0, 400), 'no score on the running screen')
        failed = [(path, status) for path, status in self.server.requests if status >= 400]
        self.assertEqual(failed, [])


if __name__ == '__main__':
    BUILT, VERSION = pathlib.Path(sys.argv.pop(1)).resolve(), sys.argv.pop(1)
    unittest.main(verbosity=2)
