#!/usr/bin/env bash
# Throw-away CAS peers for the tests, every file in one folder, each on a
# free port of 127.0.0.1:
#  - the CAS server (Debian's django-cas-server, user "test" with password
#    "test", proxy tickets for a portal on 127.0.0.1) behind stunnel, with
#    a certificate of a CA made here;
#  - socat serving, over TLS with the same certificate, whatever the test
#    last wrote to canned-reply (replies no real server sends), once the
#    request's headers are read: closing with the request unread resets the
#    connection, and the client can lose the reply;
#  - socat with a self-signed certificate no CA here vouches for.
# start writes cas.env (ports, CA file, folder); stop ends them all.
#   start|stop DIR
set -euo pipefail

command=$1
dir=$(realpath -m "$2")

stop() {
  for pidfile in "$dir"/*.pid; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

if [ "$command" = stop ]; then
  stop
  exit 0
fi

stop
rm -rf "$dir"
mkdir -p "$dir/project"
cd "$dir"

free_port() {
  /usr/bin/python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])"
}

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Orvane test CA" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile server.ext 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout untrusted.key -out untrusted.pem -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null

cat >project/settings.py <<SETTINGS
SECRET_KEY = 'orvane-cas-test'
DEBUG = False
ALLOWED_HOSTS = ['127.0.0.1', 'localhost']
INSTALLED_APPS = ['django.contrib.auth', 'django.contrib.contenttypes', 'django.contrib.sessions', 'django.contrib.messages',
                  'django.contrib.staticfiles', 'cas_server']
MIDDLEWARE = ['django.contrib.sessions.middleware.SessionMiddleware', 'django.middleware.common.CommonMiddleware',
              'django.middleware.csrf.CsrfViewMiddleware', 'django.contrib.auth.middleware.AuthenticationMiddleware',
              'django.contrib.messages.middleware.MessageMiddleware']
TEMPLATES = [{'BACKEND': 'django.template.backends.django.DjangoTemplates', 'APP_DIRS': True,
              'OPTIONS': {'context_processors': ['django.template.context_processors.request',
                                                 'django.contrib.auth.context_processors.auth',
                                                 'django.contrib.messages.context_processors.messages']}}]
ROOT_URLCONF = 'urls'
DATABASES = {'default': {'ENGINE': 'django.db.backends.sqlite3', 'NAME': '$dir/cas.sqlite3'}}
USE_TZ = True
DEFAULT_AUTO_FIELD = 'django.db.models.AutoField'
STATIC_URL = '/static/'
CAS_AUTH_CLASS = 'cas_server.auth.TestAuthUser'
CAS_NEW_VERSION_HTML_WARNING = False
CAS_NEW_VERSION_EMAIL_WARNING = False
SETTINGS
cat >project/urls.py <<'URLS'
from django.urls import include, re_path
urlpatterns = [re_path(r'^cas/', include('cas_server.urls', namespace='cas_server'))]
URLS
django=(env PYTHONPATH="$dir/project" DJANGO_SETTINGS_MODULE=settings /usr/bin/python3 -m django)
"${django[@]}" migrate -v 0
# The server under test takes tickets and proxy tickets; a portal on
# 127.0.0.1 may receive proxy-granting tickets to obtain the latter.
"${django[@]}" shell -c "from cas_server.models import ServicePattern
ServicePattern.objects.create(pos=1, name='orvane', pattern='^https://orvane\\.test/.*', proxy=True)
ServicePattern.objects.create(pos=2, name='portal', pattern='^http://127\\.0\\.0\\.1:[0-9]+/.*', proxy_callback=True)"

# Ready once each peer still runs and its port takes a connection, 20
# seconds at most; a peer that ended lost its port to another program.
ready() {
  local pidfile=$1 port=$2
  for _ in $(seq 200); do
    kill -0 "$(cat "$pidfile" 2>/dev/null)" 2>/dev/null || return 1
    if /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Each peer on a port the kernel just called free; another program may
# take one before the peer binds it, so a failed start is tried again with
# new ports.
launch() {
  http_port=$(free_port)
  tls_port=$(free_port)
  canned_port=$(free_port)
  untrusted_port=$(free_port)

  setsid "${django[@]}" runserver --noreload "127.0.0.1:$http_port" </dev/null >django.log 2>&1 &
  echo $! >django.pid

  cat >stunnel.conf <<STUNNEL
foreground = no
pid = $dir/stunnel.pid
output = $dir/stunnel.log
[cas]
accept = 127.0.0.1:$tls_port
connect = 127.0.0.1:$http_port
cert = $dir/server.pem
key = $dir/server.key
STUNNEL
  stunnel4 stunnel.conf || return 1

  : >canned-reply
  for name in canned untrusted; do
    port_var=${name}_port
    cert=$([ $name = canned ] && echo server || echo untrusted)
    setsid socat "OPENSSL-LISTEN:${!port_var},bind=127.0.0.1,reuseaddr,fork,cert=$dir/$cert.pem,key=$dir/$cert.key,verify=0" \
      "SYSTEM:sed -u '/^\r\$/q' >/dev/null; cat $dir/canned-reply" </dev/null >"$name-socat.log" 2>&1 &
    echo $! >"$name-socat.pid"
  done

  ready django.pid "$http_port" && ready stunnel.pid "$tls_port" && ready canned-socat.pid "$canned_port" &&
    ready untrusted-socat.pid "$untrusted_port"
}

started=no
for _ in 1 2 3; do
  if launch; then
    started=yes
    break
  fi
  stop
done
if [ $started = no ]; then
  echo "The CAS test peers did not start" >&2
  cat django.log stunnel.log >&2 || true
  exit 1
fi

cat >cas.env <<ENV
CAS_HTTP_PORT=$http_port
CAS_TLS_PORT=$tls_port
CAS_CANNED_PORT=$canned_port
CAS_UNTRUSTED_PORT=$untrusted_port
CAS_CA_FILE=$dir/ca.pem
CAS_DIR=$dir
ENV
