"""The README's picture of the page on a phone: a phone held sideways (844 x
390, touch), a run started with a tap while the blue head's left control is
held.

    python3 -m tools.phone_picture [--engine chromium|firefox] BUILD_WEB_DIR OUT.png
"""
import pathlib
import shutil
import sys
import tempfile

from tests.web.driver import PACE, START, Browser, Server, arguments, page_copy


def main():
    engine, root, rest = arguments('python3 -m tools.phone_picture', engine_default='chromium')
    if len(rest) != 1 or engine == 'webkit':
        sys.exit('usage: python3 -m tools.phone_picture [--engine chromium|firefox] BUILD_WEB_DIR OUT.png')
    out = pathlib.Path(rest[0])
    page = page_copy(root, pathlib.Path(tempfile.mkdtemp(prefix='vorlingo-phone-')), PACE)
    server = Server(page)
    browser = Browser(engine, touch=True)
    try:
        browser.session.viewport(844, 390, 1)
        browser.load(server.url)
        left = browser.centre('[aria-label="Blue head: move left"]')
        browser.touch({0: left})
        browser.touch({1: browser.centre('#canvas')})
        browser.touch({1: None})
        browser.until_sounds(START, 1)
        browser.running_picture()
        browser.frames(1)
        # Paused (the page hidden a moment), so the run holds still while the
        # browser takes its screenshot of the canvas with the pads over it; the
        # pause note is left out of the picture.
        browser.hide_page(0, browser.away())
        browser.until("getComputedStyle(document.getElementById('pause')).display", lambda d: d != 'none')
        browser.run("document.getElementById('pause').style.visibility = 'hidden'")
        out.write_bytes(browser.screenshot())
        browser.touch({0: None})
    finally:
        browser.quit()
        server.close()
        shutil.rmtree(page, ignore_errors=True)


if __name__ == '__main__':
    main()
