#!/usr/bin/env bash
# A throw-away RADIUS server for the tests: freeradius with users for PAP,
# CHAP, MS-CHAP and MS-CHAPv2 and an Access-Challenge rule, every file in
# its own folder, listening on a free UDP port of an address of its own
# inside a network namespace the test made.
#   start DIR NAMESPACE ADDRESS SECRET   prints the port
#   stop DIR
set -euo pipefail

command=$1
dir=$(realpath -m "$2")

stop() {
  if [ -f "$dir/radiusd.pid" ]; then
    kill "$(cat "$dir/radiusd.pid")" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$(cat "$dir/radiusd.pid")" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$dir/radiusd.pid"
  fi
}

if [ "$command" = stop ]; then
  stop
  exit 0
fi

namespace=$3
address=$4
secret=$5
mkdir -p "$dir"
in_namespace=(ip netns exec "$namespace")

# A port the kernel calls free in the namespace: the namespace is the
# test's own, so nothing can take it before freeradius binds it.
port=$("${in_namespace[@]}" /usr/bin/python3 -c "import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(('$address', 0)); print(s.getsockname()[1])")

cat >"$dir/users" <<'USERS'
alice Cleartext-Password := "alice-pw"
jörg Cleartext-Password := "grüß-Gott-42"
otpuser Cleartext-Password := "first-step"
nesteduser Cleartext-Password := "first-step"
USERS

cat >"$dir/radiusd.conf" <<CONF
prefix = /usr
exec_prefix = /usr
sysconfdir = /etc
localstatedir = $dir
sbindir = /usr/sbin
logdir = $dir
raddbdir = $dir
radacctdir = $dir
name = freeradius
confdir = $dir
run_dir = $dir
db_dir = $dir
libdir = /usr/lib/freeradius
pidfile = $dir/radiusd.pid
max_request_time = 30
cleanup_delay = 0
max_requests = 1024
hostname_lookups = no
log {
  destination = files
  file = $dir/radius.log
  auth = yes
}
security {
  allow_core_dumps = no
  max_attributes = 200
  reject_delay = 0
  status_server = no
}
client test {
  ipaddr = 0.0.0.0/0
  secret = $secret
  # Every request of the client under test must prove the secret.
  require_message_authenticator = yes
}
thread pool {
  start_servers = 2
  max_servers = 4
  min_spare_servers = 1
  max_spare_servers = 3
  max_requests_per_server = 0
}
modules {
  pap {
  }
  chap {
  }
  mschap {
  }
  files {
    filename = $dir/users
  }
  always handled {
    rcode = handled
  }
}
server default {
  listen {
    type = auth
    ipaddr = $address
    port = $port
  }
  authorize {
    # otpuser answers "first-step", then the code "246810" with the State
    # of the challenge; nesteduser is challenged every time.
    if (&User-Name == "otpuser" && &State == 0x6f74702d7374617465) {
      update control {
        &Cleartext-Password := "246810"
      }
      pap
    }
    elsif (&User-Name == "otpuser" || &User-Name == "nesteduser") {
      update reply {
        &Reply-Message := "Enter the code"
        &Reply-Message += "shown by your token"
        &State := 0x6f74702d7374617465
      }
      update control {
        &Response-Packet-Type := Access-Challenge
      }
      handled
    }
    else {
      files
      chap
      mschap
      pap
    }
  }
  authenticate {
    Auth-Type PAP {
      pap
    }
    Auth-Type CHAP {
      chap
    }
    Auth-Type MS-CHAP {
      mschap
    }
  }
}
CONF

"${in_namespace[@]}" freeradius -d "$dir" -n radiusd >"$dir/start.log" 2>&1 || {
  cat "$dir/start.log" "$dir/radius.log" >&2 2>/dev/null
  exit 1
}
echo "$port"
