#!/usr/bin/python3
"""The README's picture of the page on a phone: headless Chromium emulating a
phone held sideways (844 x 390, touch), a run started with a tap while the
blue head's left control is held.

    tools/phone_picture.py BUILD_WEB_DIR OUT.png
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / 'tests' / 'web'))
from page_driver import START, served  # noqa: E402


def main():
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    if not (root / 'vorlingo.wasm').exists():
        sys.exit(f'{root} holds no built page: run ./dev web-build first')
    with served(root) as (server, browser):
        browser.cdp('Emulation.setDeviceMetricsOverride', width=844, height=390, deviceScaleFactor=1, mobile=True)
        browser.cdp('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
        browser.driver.get(server.url)
        browser.until('vorlingoSeen.yields', lambda n: n >= 3)
        browser.touch('touchStart', browser.centre('[aria-label="Blue head: move left"]'))
        browser.touch('touchStart', browser.centre('[aria-label="Blue head: move left"]'), browser.centre('#canvas'))
        browser.touch('touchMove', browser.centre('[aria-label="Blue head: move left"]'))
        browser.until_sounds(START, 1)
        browser.running_picture()
        browser.frames(1)
        # Paused (the focus taken by a frame), so the run holds still while the
        # browser takes its screenshot of the canvas with the pads over it; the
        # pause note is left out of the picture.
        browser.driver.execute_script("const away = document.createElement('iframe');"
                                      "away.style.display = 'none'; document.body.append(away);"
                                      'away.contentWindow.focus()')
        browser.until("getComputedStyle(document.getElementById('pause')).display", lambda d: d != 'none')
        browser.driver.execute_script("document.getElementById('pause').style.visibility = 'hidden'")
        out.write_bytes(browser.driver.get_screenshot_as_png())
        browser.touch('touchEnd')


if __name__ == '__main__':
    main()
