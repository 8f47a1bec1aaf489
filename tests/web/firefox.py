"""Debian's Firefox ESR, headless, driven over WebDriver BiDi: there is no
geckodriver to be had, and Firefox speaks BiDi itself. A small client over
python3-websockets (asyncio only), its loop in a thread of its own so that
callers stay synchronous as they are with Selenium for the other engines.
"""
import asyncio
import base64
import json
import os
import re
import signal
import subprocess
import threading

import websockets

# A fresh profile that reaches for nothing but the page: no updates, telemetry,
# studies, remote settings, safe browsing, push, captive-portal or connectivity
# checks, DNS over HTTPS, start pages or first-run screens.
QUIET = {
    'app.normandy.enabled': False,
    'app.shield.optoutstudies.enabled': False,
    'app.update.auto': False,
    'app.update.enabled': False,
    'browser.aboutwelcome.enabled': False,
    'browser.discovery.enabled': False,
    'browser.newtabpage.enabled': False,
    'browser.ping-centre.telemetry': False,
    'browser.region.network.url': '',
    'browser.region.update.enabled': False,
    'browser.safebrowsing.downloads.enabled': False,
    'browser.safebrowsing.downloads.remote.enabled': False,
    'browser.safebrowsing.malware.enabled': False,
    'browser.safebrowsing.phishing.enabled': False,
    'browser.safebrowsing.provider.mozilla.updateURL': '',
    'browser.search.update': False,
    'browser.shell.checkDefaultBrowser': False,
    'browser.startup.homepage': 'about:blank',
    'browser.startup.page': 0,
    'browser.topsites.contile.enabled': False,
    'captivedetect.canonicalURL': '',
    'datareporting.healthreport.uploadEnabled': False,
    'datareporting.policy.dataSubmissionEnabled': False,
    'dom.push.connection.enabled': False,
    'extensions.getAddons.cache.enabled': False,
    'extensions.systemAddon.update.enabled': False,
    'extensions.update.enabled': False,
    'geo.provider.network.url': '',
    'identity.fxaccounts.enabled': False,
    'media.gmp-manager.updateEnabled': False,
    'media.gmp-manager.url': '',
    'messaging-system.rsexperimentloader.enabled': False,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
    'network.dns.disablePrefetch': True,
    'network.prefetch-next': False,
    'network.trr.mode': 5,
    'services.settings.server': 'data:,',
    'startup.homepage_welcome_url': '',
    'toolkit.telemetry.enabled': False,
    'toolkit.telemetry.server': '',
    'toolkit.telemetry.unified': False,
    # Downloads go to the profile's folder without asking.
    'browser.download.alwaysOpenPanel': False,
    'browser.download.always_ask_before_handling_new_types': False,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': True,
    # Sound to a stand-in device: there may be no sound card or server.
    'media.cubeb.force_mock_context': True,
}

# A touch screen, as far as the page can tell: `pointer: coarse` matches and
# touch events exist. BiDi has no touch emulation of its own.
TOUCH = {
    'dom.maxtouchpoints.testing.value': 5,
    'dom.w3c_touch_events.enabled': 1,
    'ui.primaryPointerCapabilities': 1,
}


class CommandError(Exception):
    """A command Firefox refused, or a script that threw."""


class Firefox:
    """One Firefox with one BiDi session, its profile in `folder` (the caller's,
    fresh); commands go to the current tab."""

    def __init__(self, folder, downloads, touch, webgl2, size, ratio, environment):
        profile = folder / 'profile'
        profile.mkdir()
        preferences = dict(QUIET, **(TOUCH if touch else {}))
        preferences.update({'browser.download.dir': str(downloads), 'webgl.enable-webgl2': webgl2})
        if ratio:
            preferences['layout.css.devPixelsPerPx'] = str(ratio)
        with open(profile / 'user.js', 'w') as prefs:
            prefs.writelines(f'user_pref({json.dumps(k)}, {json.dumps(v)});\n' for k, v in preferences.items())
        # A process group of its own, so that quitting ends all it started.
        self.process = subprocess.Popen(
            ['/usr/bin/firefox-esr', '--headless', '--no-remote', '--remote-debugging-port=0',
             '--profile', str(profile), '--window-size', '%d,%d' % size],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            env=environment, start_new_session=True)
        self.loop = asyncio.new_event_loop()
        threading.Thread(target=self.serve, daemon=True).start()
        self.pending = {}
        self.sent = 0
        try:
            self.wait(self.connect(self.listening() + '/session'))
            self.command('session.new', capabilities={})
            self.context = self.command('browsingContext.getTree')['contexts'][0]['context']
            if ratio:
                # The window, sized in device pixels, cannot outgrow the
                # headless screen (1366 x 768): `size` in CSS pixels is the
                # viewport's, at the ratio the preference gives.
                self.viewport(*size, None)
        except BaseException:
            self.quit()
            raise

    def serve(self):
        """The BiDi connection's event loop, until quit stops it."""
        self.loop.run_forever()
        self.loop.close()

    def listening(self):
        """The address Firefox prints once it listens. What it prints later is
        read and dropped, so that a full pipe never stalls it."""
        for line in self.process.stderr:
            found = re.search(r'WebDriver BiDi listening on (ws://\S+)', line)
            if found:
                threading.Thread(target=self.drain, daemon=True).start()
                return found.group(1)
        self.drain()
        raise RuntimeError(f'Firefox ended before it listened (exit status {self.process.wait()})')

    def drain(self):
        """Reads what Firefox prints until it and all it started have ended,
        then closes the pipe."""
        with self.process.stderr as rest:
            rest.read()

    async def connect(self, address):
        self.socket = await websockets.connect(address, max_size=None)
        self.reader = asyncio.ensure_future(self.read())

    async def read(self):
        try:
            async for text in self.socket:
                message = json.loads(text)
                if message.get('id') in self.pending:
                    self.pending.pop(message['id']).set_result(message)
        finally:
            for answer in self.pending.values():
                answer.set_exception(ConnectionError('Firefox closed the connection'))

    async def send(self, method, params):
        self.sent += 1
        answer = self.pending[self.sent] = self.loop.create_future()
        await self.socket.send(json.dumps({'id': self.sent, 'method': method, 'params': params}))
        return await answer

    def wait(self, coroutine, timeout=90):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout)

    def command(self, method, **params):
        message = self.wait(self.send(method, params))
        if message['type'] == 'error':
            raise CommandError(f"{method}: {message['error']}: {message['message']}")
        return message['result']

    def call(self, body, args):
        """Runs a function body with `arguments` in the page, as WebDriver's
        Execute Script does, a promise it returns awaited; values cross as JSON."""
        result = self.command('script.callFunction', target={'context': self.context}, awaitPromise=True,
                              functionDeclaration='async function (json) {'
                              f' const value = await (function () {{ {body}\n }}).apply(this, JSON.parse(json));'
                              ' return JSON.stringify(value === undefined ? null : value); }',
                              arguments=[{'type': 'string', 'value': json.dumps(list(args))}])
        if result['type'] == 'exception':
            raise CommandError(result['exceptionDetails']['text'])
        return json.loads(result['result']['value'])

    def navigate(self, url):
        self.command('browsingContext.navigate', context=self.context, url=url, wait='complete')

    def reload(self):
        self.command('browsingContext.reload', context=self.context, wait='complete')

    def perform(self, actions):
        self.command('input.performActions', context=self.context, actions=actions)

    def touch(self, before, after):
        """Fingers from where they were down to where they are, as touch
        pointers: Firefox keeps them down between two calls."""
        sources = []
        for finger in before.keys() | after.keys():
            if before.get(finger) == after.get(finger):
                continue
            if finger not in after:
                steps = [{'type': 'pause'}, {'type': 'pointerUp', 'button': 0}]
            else:
                x, y = after[finger]
                steps = [{'type': 'pointerMove', 'x': round(x), 'y': round(y)},
                         {'type': 'pause'} if finger in before else {'type': 'pointerDown', 'button': 0}]
            sources.append({'type': 'pointer', 'id': f'finger{finger}', 'parameters': {'pointerType': 'touch'},
                            'actions': steps})
        self.perform(sources)

    def screenshot(self):
        return base64.b64decode(self.command('browsingContext.captureScreenshot', context=self.context)['data'])

    def viewport(self, width, height, scale):
        self.command('browsingContext.setViewport', context=self.context, devicePixelRatio=scale,
                     viewport={'width': width, 'height': height} if width else None)

    def open_tab(self):
        return self.command('browsingContext.create', type='tab', background=True)['context']

    def tab(self):
        return self.context

    def use_tab(self, tab):
        """Sends later commands to `tab` and brings it to the front."""
        self.context = tab
        self.command('browsingContext.activate', context=tab)

    def close_tab(self):
        self.command('browsingContext.close', context=self.context)

    def quit(self):
        if self.process.poll() is None and hasattr(self, 'reader'):
            try:
                self.command('browser.close')
                self.process.wait(30)
            except (CommandError, ConnectionError, TimeoutError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.loop.call_soon_threadsafe(self.loop.stop)
