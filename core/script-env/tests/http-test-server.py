#!/usr/bin/env python3
"""The HTTP peer of the script HTTP tests: one server on 127.0.0.1 on a
port the kernel picks, plain or under TLS (--cert, --key), printing
"PORT <n>" once it listens and serving until its standard input closes.

Paths: /echo (method, path, headers and body as JSON), /redirect/<n> (n
redirects, then "done"), /redirect-to?url=<u>, /repeated (two X-Multi
lines), /big/<n> (n bytes), /gzip, /basic, /digest, /bearer (each 401
without the credentials user/secret or the token "tok-123"),
/cookie/set, /cookie/check, /json-array, /not-json, /slow/<seconds>."""
import argparse
import base64
import gzip
import hashlib
import json
import ssl
import sys
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

USER, PASSWORD, TOKEN, REALM, NONCE = 'user', 'secret', 'tok-123', 'test', 'b0a7c1d2'


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_valid(header, method):
    if not header or not header.startswith('Digest '):
        return False
    items = urllib.request.parse_http_list(header[7:])
    fields = {k.strip(): v.strip().strip('"') for k, v in (item.split('=', 1) for item in items if '=' in item)}
    if fields.get('username') != USER:
        return False
    ha1 = md5(f'{USER}:{REALM}:{PASSWORD}')
    ha2 = md5(f'{method}:{fields.get("uri", "")}')
    if fields.get('qop') == 'auth':
        expected = md5(f'{ha1}:{fields["nonce"]}:{fields["nc"]}:{fields["cnonce"]}:auth:{ha2}')
    else:
        expected = md5(f'{ha1}:{fields.get("nonce", "")}:{ha2}')
    return fields.get('response') == expected


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def reply(self, status, body=b'', headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def body(self):
        length = int(self.headers.get('Content-Length') or 0)
        return self.rfile.read(length) if length else b''

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip('/').split('/')
        auth = self.headers.get('Authorization', '')
        if parts[0] == 'echo':
            data = self.body()
            echo = {'method': self.command, 'path': self.path, 'headers': {k.lower(): v for k, v in self.headers.items()},
                    'body': data.decode(errors='replace'), 'length': self.headers.get('Content-Length')}
            self.reply(200, json.dumps(echo), [('Content-Type', 'application/json')])
        elif parts[0] == 'redirect':
            left = int(parts[1])
            if left == 0:
                self.reply(200, 'done', [('X-Final', 'yes')])
            else:
                self.reply(302, '', [('Location', f'/redirect/{left - 1}'), ('X-Hop', str(left))])
        elif parts[0] == 'redirect-to':
            target = urllib.parse.parse_qs(url.query)['url'][0]
            self.reply(302, '', [('Location', target)])
        elif parts[0] == 'repeated':
            self.reply(200, 'ok', [('X-Multi', 'first'), ('X-Multi', 'second')])
        elif parts[0] == 'big':
            self.reply(200, b'x' * int(parts[1]))
        elif parts[0] == 'gzip':
            self.reply(200, gzip.compress(b'compressed text ' * 64), [('Content-Encoding', 'gzip')])
        elif parts[0] == 'basic':
            if auth == 'Basic ' + base64.b64encode(f'{USER}:{PASSWORD}'.encode()).decode():
                self.reply(200, 'basic ok')
            else:
                self.reply(401, 'no', [('WWW-Authenticate', f'Basic realm="{REALM}"')])
        elif parts[0] == 'digest':
            if digest_valid(auth, self.command):
                self.reply(200, 'digest ok')
            else:
                self.reply(401, 'no', [('WWW-Authenticate', f'Digest realm="{REALM}", nonce="{NONCE}", qop="auth", algorithm=MD5')])
        elif parts[0] == 'bearer':
            if auth == f'Bearer {TOKEN}':
                self.reply(200, 'bearer ok')
            else:
                self.reply(401, 'no')
        elif parts[0] == 'cookie':
            if parts[1] == 'set':
                self.reply(200, 'set', [('Set-Cookie', 'session=abc123; Path=/'), ('Set-Cookie', 'theme=dark; Path=/')])
            else:
                self.reply(200, self.headers.get('Cookie', '<none>'))
        elif parts[0] == 'json-array':
            self.reply(200, '[1,2,3]', [('Content-Type', 'application/json')])
        elif parts[0] == 'not-json':
            self.reply(200, 'plain {text', [('Content-Type', 'text/plain')])
        elif parts[0] == 'slow':
            time.sleep(float(parts[1]))
            self.reply(200, 'slow')
        else:
            self.reply(404, 'not found')

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cert')
    parser.add_argument('--key')
    args = parser.parse_args()
    server = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f'PORT {server.server_address[1]}', flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == '__main__':
    main()
