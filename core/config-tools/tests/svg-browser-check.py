#!/usr/bin/env python3
# Shows SVG images in headless Chromium the way a viewer of the image library
# would open them, and reports each that made the browser fetch from another
# host or run a script:
#   svg-browser-check.py <sanitizer program> <corpus folder>
#
# Every *.svg of the corpus is one attack form. "@OTHER@" in it stands for
# the host of a listener on 127.0.0.1 that plays the other host; its port is
# known only at run time. Each file is loaded twice, each time in a page of
# a second listener (the image's own host) that frames the image, clicks and
# hovers every element in it and waits for animations to run:
#  - as it stands, when it must give itself away (a request reaching the
#    other host, or a request of the own host for anything but the page and
#    the image), or the case proves nothing about the browser at hand;
#  - after the sanitizer program rewrote it (exit 0) or refused it (exit 1,
#    nothing to show), when the browser must ask for nothing and no script
#    may run: a script of the corpus fetches from the other host or titles
#    its document "ran" + "-script".
# Exits 1 when any case fails, with one line per failure.
import concurrent.futures
import http.server
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

BROWSER = 'chromium'
BROWSER_TIMEOUT = 120
SETTLE_MS = 3000
SCRIPT_MARK = 'ran-script'

HARNESS = '''<!DOCTYPE html>
<html><head><title>harness</title></head><body>
<iframe id="frame" src="/image.svg" width="300" height="300"></iframe>
<pre id="verdict">unfinished</pre>
<script>
const frame = document.getElementById('frame');
function report() {
  let title = '';
  try { title = frame.contentDocument.title; } catch (e) { title = 'frame left its origin'; }
  document.getElementById('verdict').textContent = 'finished, frame title: ' + title;
}
function touchEverything() {
  const doc = frame.contentDocument;
  for (const element of doc.querySelectorAll('*'))
    for (const kind of ['mouseover', 'mousedown', 'mouseup', 'click'])
      element.dispatchEvent(new MouseEvent(kind, {bubbles: true, cancelable: true, view: frame.contentWindow}));
}
// Once at load and once more after animations had time to change links.
frame.addEventListener('load', () => {
  touchEverything();
  setTimeout(touchEverything, %d);
  setTimeout(report, %d);
}, {once: true});
</script></body></html>
''' % (SETTLE_MS // 2, SETTLE_MS)


class Listener(http.server.ThreadingHTTPServer):
    """An HTTP listener on a port the kernel picks that notes each request,
    and each connection when asked to (one may carry no request); pages maps
    the paths it serves to their type and body."""

    daemon_threads = False
    block_on_close = True

    def __init__(self, pages, note_connections):
        self.pages = pages
        self.note_connections = note_connections
        self.requests = []
        self.lock = threading.Lock()
        super().__init__(('127.0.0.1', 0), ListenerHandler)
        self.thread = threading.Thread(target=self.serve_forever, kwargs={'poll_interval': 0.05})
        self.thread.start()

    @property
    def port(self):
        return self.server_address[1]

    def verify_request(self, request, client_address):
        if self.note_connections:
            self.note('a connection')
        return True

    def note(self, what):
        with self.lock:
            self.requests.append(what)

    def close(self):
        """Stops serving and returns what it received; connections still
        waiting in the backlog count too, as their client has gone."""
        self.shutdown()
        self.thread.join()
        self.socket.setblocking(False)
        while True:
            try:
                connection, _ = self.socket.accept()
            except BlockingIOError:
                break
            connection.close()
            self.note('a connection never served')
        self.server_close()
        with self.lock:
            return list(self.requests)


class ListenerHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.note(self.command + ' ' + self.path)
        page = self.server.pages.get(self.path)
        if page is None:
            self.send_error(404)
            return
        kind, body = page
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(body)

    do_POST = do_GET
    do_HEAD = do_GET

    def log_message(self, *args):
        pass


EXPECTED_OWN_REQUESTS = {'GET /harness.html', 'GET /image.svg', 'GET /favicon.ico'}


def show(image, folder):
    """What the browser gave away while showing the image: a list of texts,
    empty when it fetched nothing outside and ran no script."""
    other = Listener({}, True)
    own = Listener({'/harness.html': ('text/html', HARNESS.encode())}, False)
    try:
        content = image.replace(b'@OTHER@', b'127.0.0.1:%d' % other.port)
        own.pages['/image.svg'] = ('image/svg+xml', content)
        dump = run_browser('http://127.0.0.1:%d/harness.html' % own.port, folder)
    finally:
        outside = other.close()
        inside = own.close()
    findings = ['the other host received: ' + r for r in outside]
    findings += ['the own host received: ' + r for r in inside if r not in EXPECTED_OWN_REQUESTS]
    if SCRIPT_MARK in dump:
        findings.append('a script ran')
    if '<pre id="verdict">finished' not in dump:
        findings.append('the page never finished: ' + dump[-300:])
    return findings


def run_browser(url, folder):
    profile = os.path.join(folder, 'profile')
    command = [BROWSER, '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-proxy-server',
               '--disable-extensions', '--disable-background-networking', '--disable-dev-shm-usage',
               '--user-data-dir=' + profile, '--virtual-time-budget=%d' % (SETTLE_MS * 3), '--dump-dom', url]
    browser = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        out, _ = browser.communicate(timeout=BROWSER_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(browser.pid, signal.SIGKILL)
        browser.communicate()
        return ''
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return out.decode('utf-8', 'replace')


def sanitized(program, image, folder):
    """The sanitizer's rewrite of the image, or None when it refused it."""
    path = os.path.join(folder, 'sanitized.svg')
    with open(path, 'wb') as f:
        f.write(image)
    result = subprocess.run([program, path], timeout=60)
    if result.returncode == 1:
        return None
    if result.returncode != 0:
        raise RuntimeError('the sanitizer ended with %d' % result.returncode)
    with open(path, 'rb') as f:
        return f.read()


def check(program, case):
    image = case.read_bytes()
    with tempfile.TemporaryDirectory(prefix='svg-browser-') as folder:
        failures = []
        if not show(image, folder):
            failures.append('as it stands the image gives nothing away here, so it proves nothing')
        clean = sanitized(program, image, folder)
        if clean is not None:
            failures += ['sanitized, ' + f for f in show(clean, folder)]
        return case.name, failures, clean is None


def main():
    program, corpus = sys.argv[1], pathlib.Path(sys.argv[2])
    if shutil.which(BROWSER) is None:
        print('%s is not installed (scripts/setup-debian.sh installs it)' % BROWSER)
        return 1
    cases = sorted(corpus.glob('*.svg'))
    workers = min(3, os.cpu_count() or 1)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for name, failures, refused in pool.map(lambda case: check(program, case), cases):
            print('%s: %s' % (name, 'FAILED' if failures else ('refused' if refused else 'inert')))
            for failure in failures:
                print('  ' + failure)
            failed += bool(failures)
    print('%d passed, %d failed' % (len(cases) - failed, failed))
    return 1 if failed or not cases else 0


if __name__ == '__main__':
    sys.exit(main())
