#!/usr/bin/env bash
# The yardstick of the event benchmark: Debian's icinga2 running dummy
# checks (in-process, no plugin started) on one host, every service every
# second, each result written by its perfdata writer. After a warm-up it
# counts the results written and the CPU time the daemon spent over the
# measured window, and prints one line:
#   results=<n> cpu=<seconds> wall=<seconds> per_cpu_second=<n/cpu>
#   bash bench/event-peers/icinga2-dummy-checks.sh [services] [seconds] [warm-up seconds]
set -euo pipefail
services=${1:-20000}
seconds=${2:-20}
warmup=${3:-8}

root=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$root"' EXIT
for d in lib log run cache spool perf; do mkdir -p "$root/$d/icinga2"; done
cat > "$root/icinga2.conf" <<CONF
include <itl>
object CheckerComponent "checker" { }
object PerfdataWriter "perfdata" {
  service_perfdata_path = "$root/perf/icinga2/service"
  service_temp_path = "$root/perf/icinga2/service.tmp"
  host_perfdata_path = "$root/perf/icinga2/host"
  host_temp_path = "$root/perf/icinga2/host.tmp"
  rotation_interval = 1s
}
object Host "bench" { check_command = "dummy"; enable_active_checks = false }
for (i in range($services)) {
  object Service "s" + i {
    host_name = "bench"
    check_command = "dummy"
    check_interval = 1s
    retry_interval = 1s
    vars.dummy_state = 0
    vars.dummy_text = "OK | value=1"
  }
}
CONF

user=$(id -un)
group=$(id -gn)
icinga2 daemon -c "$root/icinga2.conf" -x warning \
  -DRunAsUser="$user" -DRunAsGroup="$group" \
  -DDataDir="$root/lib/icinga2" -DLogDir="$root/log/icinga2" -DCacheDir="$root/cache/icinga2" \
  -DSpoolDir="$root/spool/icinga2" -DInitRunDir="$root/run/icinga2" >"$root/daemon.log" 2>&1 &
pid=$!

# Results in closed (rotated) files only: the open one may hold a part line.
results() { cat "$root"/perf/icinga2/service.[0-9]* 2>/dev/null | wc -l; }
# CPU seconds of the daemon and all its threads (the main process forks a
# worker that does the checking).
cpu() {
  local ticks=0 p
  for p in $pid $(pgrep -P "$pid" || true); do
    read -r -a f <"/proc/$p/stat" || continue
    ticks=$((ticks + f[13] + f[14]))
  done
  echo "$ticks"
}

sleep "$warmup"
r0=$(results); c0=$(cpu); t0=$(date +%s.%N)
sleep "$seconds"
r1=$(results); c1=$(cpu); t1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v r="$((r1 - r0))" -v c="$((c1 - c0))" -v hz="$hz" -v w0="$t0" -v w1="$t1" \
  'BEGIN { cs = c / hz; printf "results=%d cpu=%.2f wall=%.2f per_cpu_second=%.0f\n", r, cs, w1 - w0, (cs > 0 ? r / cs : 0) }'
