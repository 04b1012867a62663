#!/usr/bin/python3
# Logs in to the test CAS server as a browser would (login form with its
# CSRF and login tokens, user "test", password "test") and prints the
# service ticket it hands to the service.
#   cas-login.py HTTP_PORT SERVICE
# With --proxied, a portal on 127.0.0.1 logs in instead, takes a
# proxy-granting ticket at its callback and asks for a proxy ticket for
# SERVICE; it prints the proxy ticket and then the callback, which the
# reply names as the proxy.
import http.cookiejar
import http.server
import re
import sys
import threading
import urllib.error
import urllib.parse
import urllib.request

proxied = "--proxied" in sys.argv
port, service = [a for a in sys.argv[1:] if a != "--proxied"]
cas = "http://127.0.0.1:%s/cas" % port


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def service_ticket(for_service):
    opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()), NoRedirect)
    login_url = "%s/login?service=%s" % (cas, urllib.parse.quote(for_service, safe=""))
    form = opener.open(login_url, timeout=10).read().decode()
    fields = dict(re.findall(r'<input[^>]*name="([^"]+)"[^>]*value="([^"]*)"', form))
    fields.update({"username": "test", "password": "test"})
    try:
        opener.open(login_url, urllib.parse.urlencode(fields).encode(), timeout=10)
        sys.exit("the CAS server answered the login without a redirect")
    except urllib.error.HTTPError as redirect:
        location = redirect.headers.get("Location", "")
    return urllib.parse.parse_qs(urllib.parse.urlparse(location).query)["ticket"][0]


def element(text, name):
    found = re.search("<cas:%s>([^<]*)</cas:%s>" % (name, name), text)
    if not found:
        sys.exit("no %s in: %s" % (name, text))
    return found.group(1)


def proxy_ticket(for_service):
    granted = {}

    class Callback(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
            if "pgtIou" in query:
                granted[query["pgtIou"][0]] = query["pgtId"][0]
            self.send_response(200)
            self.end_headers()

        def log_message(self, *args):
            pass

    callback_server = http.server.HTTPServer(("127.0.0.1", 0), Callback)
    threading.Thread(target=callback_server.serve_forever, daemon=True).start()
    portal = "http://127.0.0.1:%d/portal" % callback_server.server_address[1]
    callback = "http://127.0.0.1:%d/callback" % callback_server.server_address[1]
    query = urllib.parse.urlencode({"service": portal, "ticket": service_ticket(portal), "pgtUrl": callback})
    validation = urllib.request.urlopen("%s/serviceValidate?%s" % (cas, query), timeout=10).read().decode()
    pgt = granted[element(validation, "proxyGrantingTicket")]
    query = urllib.parse.urlencode({"pgt": pgt, "targetService": for_service})
    reply = urllib.request.urlopen("%s/proxy?%s" % (cas, query), timeout=10).read().decode()
    callback_server.shutdown()
    return element(reply, "proxyTicket"), callback


if proxied:
    ticket, proxy = proxy_ticket(service)
    print(ticket)
    print(proxy)
else:
    print(service_ticket(service))
