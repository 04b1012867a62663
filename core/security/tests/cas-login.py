#!/usr/bin/python3
# Logs in to the test CAS server as a browser would (login form with its
# CSRF and login tokens, user "test", password "test") and prints the
# service ticket it hands to the service.
#   cas-login.py HTTP_PORT SERVICE
import http.cookiejar
import re
import sys
import urllib.error
import urllib.parse
import urllib.request

port, service = sys.argv[1], sys.argv[2]
login_url = "http://127.0.0.1:%s/cas/login?service=%s" % (port, urllib.parse.quote(service, safe=""))


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()), NoRedirect)
form = opener.open(login_url, timeout=10).read().decode()
fields = dict(re.findall(r'<input[^>]*name="([^"]+)"[^>]*value="([^"]*)"', form))
fields.update({"username": "test", "password": "test"})
try:
    opener.open(login_url, urllib.parse.urlencode(fields).encode(), timeout=10)
    sys.exit("the CAS server answered the login without a redirect")
except urllib.error.HTTPError as redirect:
    location = redirect.headers.get("Location", "")
print(urllib.parse.parse_qs(urllib.parse.urlparse(location).query)["ticket"][0])
