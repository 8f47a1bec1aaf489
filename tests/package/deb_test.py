"""The Debian package as Debian's own tools see it.

    python3 -m tests.package.deb_test PACKAGE.deb

lintian finds no error in it, its menu entry passes desktop-file-validate and
its AppStream metadata appstreamcli's validation; it puts each file where a
game's belongs, names this release's version throughout, and depends on the
libraries the game links, as dpkg-shlibdeps computed them.
"""
import gzip
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree

PACKAGE = None   # set from the command line
APP_ID = 'org.vorlingo.Vorlingo'


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def field(name):
    return run('dpkg-deb', '--field', str(PACKAGE), name).stdout.strip()


class DebianTools(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix='vorlingo-deb-')
        cls.root = pathlib.Path(cls.scratch.name)
        subprocess.run(['dpkg-deb', '-x', str(PACKAGE), str(cls.root)], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_lintian_finds_no_error(self):
        result = run('lintian', '--fail-on', 'error', '--display-info', str(PACKAGE))
        print(result.stdout, end='', file=sys.stderr)   # the warnings and notes left, for the log
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, re.compile('^E:', re.M))

    def test_the_menu_entry_and_the_metadata_validate(self):
        for command in (('desktop-file-validate', f'usr/share/applications/{APP_ID}.desktop'),
                        ('appstreamcli', 'validate', '--no-net', f'usr/share/metainfo/{APP_ID}.metainfo.xml')):
            with self.subTest(command[0]):
                result = run(*command[:-1], str(self.root / command[-1]))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_files_are_where_debian_keeps_a_games(self):
        files = {str(path.relative_to(self.root)) for path in self.root.rglob('*') if not path.is_dir()}
        wanted = {'usr/games/vorlingo', f'usr/share/applications/{APP_ID}.desktop',
                  f'usr/share/metainfo/{APP_ID}.metainfo.xml', 'usr/share/man/man6/vorlingo.6.gz',
                  'usr/share/doc/vorlingo/copyright', 'usr/share/doc/vorlingo/changelog.gz'}
        wanted |= {f'usr/share/games/vorlingo/sounds/{name}.wav'
                   for name in ('jump', 'slide', 'hit', 'start', 'score')}
        wanted |= {f'usr/share/icons/hicolor/{n}x{n}/apps/vorlingo.png' for n in (16, 24, 32, 48, 64, 128, 256)}
        self.assertEqual(files, wanted)

    def test_the_version_is_the_releases_throughout(self):
        version = field('Version')
        self.assertRegex(version, r'^\d+\.\d+\.\d+$')
        self.assertEqual(PACKAGE.name, f'vorlingo_{version}_amd64.deb')
        metainfo = xml.etree.ElementTree.parse(self.root / f'usr/share/metainfo/{APP_ID}.metainfo.xml')
        self.assertEqual(metainfo.find('releases/release').get('version'), version)
        changelog = gzip.decompress((self.root / 'usr/share/doc/vorlingo/changelog.gz').read_bytes())
        parsed = subprocess.run(['dpkg-parsechangelog', '-l', '-', '--show-field', 'Version'], input=changelog,
                                capture_output=True, check=True)
        self.assertEqual(parsed.stdout.decode().strip(), version)

    def test_it_depends_on_the_libraries_the_game_links(self):
        depends = field('Depends')
        for library in ('libc6', 'libglfw3', 'libopenal1', 'libsndfile1', 'libpng16-16', 'libgif7'):
            self.assertRegex(depends, rf'(^|, ){re.escape(library)}( \(|,|$)')


if __name__ == '__main__':
    PACKAGE = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main(verbosity=2)
