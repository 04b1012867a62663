#!/usr/bin/env bash
# Starts or stops a throw-away SNMP agent (snmpd) and trap receiver
# (snmptrapd) for tests and benchmarks.
#   snmpd-test-server.sh start <state-dir>   writes <state-dir>/snmp.env
#   snmpd-test-server.sh stop <state-dir>
# Both listen on 127.0.0.1 only, on free high ports, and keep every file
# (configuration, persistent USM store, logs, pid files) in a fresh folder
# under /tmp, so nothing of the machine's own SNMP set-up is read or changed.
#
# The agent serves the whole tree read-only to community "public" and
# read-write to "private"; any other community is dropped (the caller sees a
# time-out). One v3 user exists for every authentication/privacy pair, named
# u_<auth>_<priv> (e.g. u_sha256_aes128, u_md5_none, u_none_none), with the
# passwords in the env file. sysContact and sysLocation are not fixed by the
# configuration, so they are writable with SET.
#
# The trap receiver accepts community "public", the v3 users for informs
# (it is authoritative for them) and, for traps, the same users under the
# sender engine ID written to the env file. Each received notification is one
# log line: "NOTIFY|<version>|<security>|<trap type>.<sub-type>|<varbinds>".
#
# MIBs that Debian's snmpd does not implement come from the fixture tables in
# snmpd-fixtures/ (a 16-port switch: BRIDGE-MIB with Q-BRIDGE-MIB,
# IEEE8021-PAE-MIB, ENTITY-MIB, CDP, NDP and VRRP tables; octet values for
# the node's raw reads),
# each served read-only by pass-persist.pl; recordings of devices beyond
# them (snmpsim-recordings/, and the device drivers' fixtures that
# drivers/ndd/common/tests/device-fixtures.py writes) come from snmpsimd,
# whose port the env file gives;
# the env file names their folder, so tests can read what to expect. The
# agents of the routing tables are described at route_rows, the agent that
# serves interface states from a file tests rewrite at status_subtrees; the
# env file gives each agent's port.
set -euo pipefail

. "$(dirname "$0")/test-server-lib.sh" "$@"
envfile="$state/snmp.env"

auth_pass="ovtest-auth-pass"
priv_pass="ovtest-priv-pass"
trap_engine="0x80001f88804f56544553540001"

# Lines "<user> <auth> <priv>" in net-snmp's names, for every pair.
user_table() {
  local a p an pn
  echo "u_none_none - -"
  for a in md5:MD5 sha1:SHA sha224:SHA-224 sha256:SHA-256 sha384:SHA-384 sha512:SHA-512; do
    an=${a%%:*}
    echo "u_${an}_none ${a#*:} -"
    for p in des:DES aes128:AES aes192:AES-192 aes256:AES-256; do
      pn=${p%%:*}
      echo "u_${an}_${pn} ${a#*:} ${p#*:}"
    done
  done
}

create_user_lines() {
  local engine_option=$1 user auth priv
  while read -r user auth priv; do
    if [ "$auth" = "-" ]; then
      echo "createUser $engine_option $user"
    elif [ "$priv" = "-" ]; then
      echo "createUser $engine_option $user $auth $auth_pass"
    else
      echo "createUser $engine_option $user $auth $auth_pass $priv $priv_pass"
    fi
  done < <(user_table)
}

access_lines() {
  local user auth priv level
  while read -r user auth priv; do
    level=priv
    [ "$priv" = "-" ] && level=auth
    [ "$auth" = "-" ] && level=noauth
    echo "rwuser $user $level"
  done < <(user_table)
}

fixtures="$(cd "$(dirname "$0")/snmpd-fixtures" && pwd)"
# Lines "<subtree> <table file>" of the fixture MIBs.
fixture_table() {
  echo ".1.3.6.1.2.1.17 bridge.tbl"
  echo ".1.0.8802.1.1.1 ieee8021-pae.tbl"
  echo ".1.3.6.1.2.1.47 entity.tbl"
  echo ".1.3.6.1.4.1.57043.2 node-reads.tbl"
  echo ".1.3.6.1.2.1.14 ospf.tbl"
  echo ".1.0.8802.1.1.2 lldp.tbl"
  echo ".1.3.111.2.802.1.1.13 lldp-v2.tbl"
  echo ".1.3.6.1.4.1.9.9.23 cdp.tbl"
  echo ".1.3.6.1.4.1.45.1.6.13 ndp.tbl"
  echo ".1.3.6.1.2.1.68 vrrp.tbl"
}

fixture_lines() {
  local root file
  while read -r root file; do
    echo "pass_persist $root $(command -v perl) $fixtures/pass-persist.pl $fixtures/$file"
  done < <(fixture_table)
}

# The routing tables of a router, each route source on an agent of its own
# that answers community "routes-<source>": inetCidrRouteTable,
# ipCidrRouteTable and ipForwardTable from routes.pl, from that source on,
# the tables before it empty (served from an empty file in place of snmpd's
# own, priority 1 winning over its modules at the same subtree), so a reader
# falls through to the source. snmpd's own ipRouteTable, registered column by
# column, is hidden by the view instead; it holds the machine's few routes.
# Agents of their own rather than views of one agent: snmpd skips a row
# hidden by a view one by one, which for these tables stalls the agent for
# seconds, for everyone.
route_rows=4000
route_sources="inet cidr forward none"

# Lines "<subtree> <table file> <source>".
route_table() {
  echo ".1.3.6.1.2.1.4.24.7 inet-cidr.tbl inet"
  echo ".1.3.6.1.2.1.4.24.4 cidr.tbl cidr"
  echo ".1.3.6.1.2.1.4.24.2 forward.tbl forward"
}

# Whether the agent of source $1 serves the table of source $2: it does from
# its own source on, in the order of route_sources.
source_reaches() {
  local reader=$1 table=$2 s
  for s in $route_sources; do
    [ "$s" = "$reader" ] && return 0
    [ "$s" = "$table" ] && return 1
  done
  return 1
}

write_route_agent_config() {
  local dir=$1 port=$2 source=$3 root file table_source
  mkdir -p "$dir/route-$source-agent-store"
  [ -f "$dir/inet-cidr.tbl" ] || perl "$fixtures/routes.pl" "$route_rows" "$dir"
  : >"$dir/no-routes.tbl"
  {
    echo "agentaddress udp:127.0.0.1:$port"
    echo "[snmp] persistentDir $dir/route-$source-agent-store"
    echo "view routes included .1"
    echo "view routes excluded .1.3.6.1.2.1.4.21"
    echo "rocommunity routes-$source 127.0.0.1 -V routes"
    echo "sysName ovtest-route-agent"
    while read -r root file table_source; do
      if ! source_reaches "$source" "$table_source"; then
        file=no-routes.tbl
      fi
      echo "pass_persist -p 1 $root $(command -v perl) $fixtures/pass-persist.pl $dir/$file"
    done < <(route_table)
  } >"$dir/route-$source-snmpd.conf"
}

# A table of three columns (an integer, a text and a counter) for the node
# read benchmark, served by pass-persist.pl at bench_table.
bench_table=".1.3.6.1.4.1.57043.4.1"
bench_table_rows=1000

bench_table_line() {
  local dir=$1
  awk -v root="$bench_table" -v rows="$bench_table_rows" 'BEGIN {
    for (r = 1; r <= rows; r++) printf "%s.1.%d integer %d\n", root, r, r
    for (r = 1; r <= rows; r++) printf "%s.2.%d string row %05d\n", root, r, r
    for (r = 1; r <= rows; r++) printf "%s.3.%d counter %d\n", root, r, r * 10
  }' >"$dir/bench-table.tbl"
  echo "pass_persist ${bench_table%.1} $(command -v perl) $fixtures/pass-persist.pl $dir/bench-table.tbl"
}

table_rows=5000
# nsExtendOutLine of the extend entry "rows": .1.3.6.1.4.1.8072.1.3.2.4.1.2 . length . "rows"
table_column=".1.3.6.1.4.1.8072.1.3.2.4.1.2.4.114.111.119.115"

write_agent_config() {
  local dir=$1 port=$2
  mkdir -p "$dir/agent-store"
  # Short lines: the agent keeps about 100 kB of a command's output.
  seq 1 "$table_rows" | awk '{printf "row %05d value\n", $1}' >"$dir/rows.txt"
  cat >"$dir/snmpd.conf" <<CONF
agentaddress udp:127.0.0.1:$port
[snmp] persistentDir $dir/agent-store
view all included .1
rocommunity public 127.0.0.1 -V all
rwcommunity private 127.0.0.1 -V all
sysName ovtest-agent
extend rows $(command -v cat) $dir/rows.txt
$(fixture_lines)
$(bench_table_line "$dir")
$(access_lines)
$(create_user_lines "")
CONF
}

write_receiver_config() {
  local dir=$1 port=$2 user
  mkdir -p "$dir/receiver-store"
  {
    echo "snmpTrapdAddr udp:127.0.0.1:$port"
    echo "[snmp] persistentDir $dir/receiver-store"
    echo "authCommunity log public"
    while read -r user _; do
      echo "authUser log $user noauth"
    done < <(user_table)
    create_user_lines ""
    create_user_lines "-e $trap_engine"
  } >"$dir/snmptrapd.conf"
}

# A second agent, for the interface status poll: the whole ifTable,
# ifHighSpeed, dot1dStpPortState and the 802.1x PAE and backend states come
# from interface-status.tbl (fixture rows, first empty), which a test
# rewrites between polls and in which a "silent" row stalls the agent past
# the caller's time-out. snmpd's own rows there are hidden (priority 1), so
# that a walk of ifTable reads the table's interfaces the way the poll
# reads their states. An agent of its own, so that the rewriting and
# stalling never reach the tests that share the main one.
status_subtrees() {
  echo .1.3.6.1.2.1.2.2
  echo .1.3.6.1.2.1.31.1.1.1.15
  echo .1.3.6.1.2.1.17.2.15.1.3
  echo .1.0.8802.1.1.1.1.2.1.1
}

write_status_agent_config() {
  local dir=$1 port=$2 root
  mkdir -p "$dir/status-agent-store"
  : >"$dir/interface-status.tbl"
  {
    echo "agentaddress udp:127.0.0.1:$port"
    echo "[snmp] persistentDir $dir/status-agent-store"
    echo "view all included .1"
    echo "rocommunity public 127.0.0.1 -V all"
    echo "sysName ovtest-status-agent"
    # Polls ask many small requests; a log line each would weigh on them.
    echo "dontLogTCPWrappersConnects yes"
    while read -r root; do
      echo "pass_persist -p 1 $root $(command -v perl) $fixtures/pass-persist.pl $dir/interface-status.tbl"
    done < <(status_subtrees)
  } >"$dir/status-snmpd.conf"
}

# A third agent, for the health snapshot: hrSystemUptime, hrStorageTable,
# hrProcessorTable and ifTable come from host-health.tbl (at the subtrees
# snmpd's own modules register, with priority 1, so that they hide its view
# of this machine), whose interface counters move between two reads; sysUpTime is
# snmpd's own.
health_subtrees() {
  echo .1.3.6.1.2.1.25.1.1
  echo .1.3.6.1.2.1.25.2.3.1.{1..7} | tr ' ' '\n'
  echo .1.3.6.1.2.1.25.3.3
  echo .1.3.6.1.2.1.2.2
}

# snmpd's own modules for those subtrees are left out of the health agent:
# registered deeper than the fixture's subtrees, they would win over it
# for this machine's processors and disks whenever their data is ready first.
health_excluded_modules=hr_system,hrh_storage,hrh_filesys,hr_device,hr_proc,hr_network,hr_disk,hr_partition,hr_print,hr_other,hrSWRunTable,hrSWRunPerfTable,hrSWInstalledTable,interfaces,ifTable,ifXTable

write_health_agent_config() {
  local dir=$1 port=$2 root
  mkdir -p "$dir/health-agent-store"
  {
    echo "agentaddress udp:127.0.0.1:$port"
    echo "[snmp] persistentDir $dir/health-agent-store"
    echo "view all included .1"
    echo "rocommunity public 127.0.0.1 -V all"
    echo "sysName ovtest-health-agent"
    while read -r root; do
      echo "pass_persist -p 1 $root $(command -v perl) $fixtures/pass-persist.pl $fixtures/host-health.tbl"
    done < <(health_subtrees)
  } >"$dir/health-snmpd.conf"
}

# Waits until the daemon logs that it listens, or fails with its log.
await_daemon() {
  local name=$1 pidfile=$2 log=$3 pattern=$4
  for _ in $(seq 1 100); do
    if grep -q "$pattern" "$log" 2>/dev/null && [ -s "$pidfile" ]; then
      return 0
    fi
    if [ -s "$pidfile" ] && ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "snmpd-test-server: $name did not start; its log follows" >&2
  cat "$log" >&2 || true
  return 1
}

# start_agent <dir> <name> <config writer> <store> [<writer argument>...]:
# files <name>.conf, .log and .pid, the persistent store in the folder <store>.
start_agent() {
  local dir=$1 name=$2 writer=$3 store=$4 port excluded=smux,mteTrigger,mteTriggerConf
  shift 4
  if [ "$name" = health-snmpd ]; then
    excluded="$excluded,$health_excluded_modules"
  fi
  for _ in 1 2 3; do
    port=$(free_udp_port)
    "$writer" "$dir" "$port" "$@"
    : >"$dir/$name.log"
    SNMPCONFPATH="$dir" SNMP_PERSISTENT_DIR="$dir/$store" \
      setsid snmpd -f -C -c "$dir/$name.conf" -M "$dir/no-mibs" -m "" -Lf "$dir/$name.log" -p "$dir/$name.pid" -I "-$excluded" </dev/null >/dev/null 2>&1 &
    if await_daemon "$name" "$dir/$name.pid" "$dir/$name.log" "NET-SNMP version"; then
      echo "$port"
      return 0
    fi
    kill "$(cat "$dir/$name.pid" 2>/dev/null)" 2>/dev/null || true
  done
  return 1
}

start_receiver() {
  local dir=$1 port
  for _ in 1 2 3; do
    port=$(free_udp_port)
    write_receiver_config "$dir" "$port"
    : >"$dir/notifications.log"
    SNMPCONFPATH="$dir" SNMP_PERSISTENT_DIR="$dir/receiver-store" \
      setsid snmptrapd -f -C -c "$dir/snmptrapd.conf" -M "$dir/no-mibs" -m "" -Lf "$dir/notifications.log" -p "$dir/snmptrapd.pid" -On \
      -F "NOTIFY|%s|%P|%w.%q|%v\n" </dev/null >/dev/null 2>&1 &
    if await_daemon snmptrapd "$dir/snmptrapd.pid" "$dir/notifications.log" "NET-SNMP version"; then
      echo "$port"
      return 0
    fi
    kill "$(cat "$dir/snmptrapd.pid" 2>/dev/null)" 2>/dev/null || true
  done
  return 1
}

# snmpsimd, answering each recording of snmpsim-recordings/make-recordings.py
# under the recording's name as community. Its own folder, readable by the
# unprivileged user it drops to, beside the agents' private one.
start_snmpsim() {
  local dir=$1 simdir port
  command -v snmpsimd >/dev/null || {
    echo "snmpd-test-server: snmpsimd not installed (install package snmpsim)" >&2
    return 1
  }
  simdir=$(mktemp -d /tmp/ovsnmpsim.XXXXXX)
  chmod 755 "$simdir"
  echo "$simdir" >"$dir/snmpsim.folder"
  python3 "$(dirname "$0")/snmpsim-recordings/make-recordings.py" "$simdir/data"
  python3 "$(dirname "$0")/../drivers/ndd/common/tests/device-fixtures.py" snmprec "$simdir/data"
  mkdir -m 777 "$simdir/run"
  for _ in 1 2 3; do
    port=$(free_udp_port)
    : >"$simdir/run/snmpsimd.log"
    setsid snmpsimd --data-dir="$simdir/data" --cache-dir="$simdir/run" --agent-udpv4-endpoint="127.0.0.1:$port" \
      --process-user=nobody --process-group=nogroup --logging-method="file:$simdir/run/snmpsimd.log" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/snmpsimd.pid"
    # The first start indexes the recordings, a few seconds for the largest.
    for _ in $(seq 1 300); do
      if grep -q "Listening at" "$simdir/run/snmpsimd.log" 2>/dev/null; then
        echo "$port"
        return 0
      fi
      kill -0 "$(cat "$dir/snmpsimd.pid")" 2>/dev/null || break
      sleep 0.1
    done
    kill "$(cat "$dir/snmpsimd.pid")" 2>/dev/null || true
  done
  echo "snmpd-test-server: snmpsimd did not start; its log follows" >&2
  cat "$simdir/run/snmpsimd.log" >&2 || true
  return 1
}

start() {
  local dir agent_port trap_port status_port health_port snmpsim_port source port route_ports=""
  command -v snmpd >/dev/null && command -v snmptrapd >/dev/null || {
    echo "snmpd-test-server: snmpd/snmptrapd not installed (install packages snmpd snmptrapd)" >&2
    exit 1
  }
  if [ -f "$envfile" ]; then
    stop
  fi
  mkdir -p "$state"
  dir=$(mktemp -d /tmp/ovsnmp.XXXXXX)
  chmod 700 "$dir"
  # Numeric OIDs only: the daemons load no MIB files, so their logs stay readable.
  mkdir "$dir/no-mibs"
  echo "ORVANE_TEST_SNMP_DIR=$dir" >"$envfile"
  agent_port=$(start_agent "$dir" snmpd write_agent_config agent-store) || exit 1
  trap_port=$(start_receiver "$dir") || exit 1
  snmpsim_port=$(start_snmpsim "$dir") || exit 1
  status_port=$(start_agent "$dir" status-snmpd write_status_agent_config status-agent-store) || exit 1
  health_port=$(start_agent "$dir" health-snmpd write_health_agent_config health-agent-store) || exit 1
  for source in $route_sources; do
    port=$(start_agent "$dir" "route-$source-snmpd" write_route_agent_config "route-$source-agent-store" "$source") || exit 1
    route_ports+="ORVANE_TEST_SNMP_PORT_ROUTES_${source^^}=$port"$'\n'
  done
  cat >>"$envfile" <<ENV
ORVANE_TEST_SNMP_HOST=127.0.0.1
ORVANE_TEST_SNMP_PORT=$agent_port
ORVANE_TEST_SNMP_RO_COMMUNITY=public
ORVANE_TEST_SNMP_RW_COMMUNITY=private
ORVANE_TEST_SNMP_AUTH_PASSWORD=$auth_pass
ORVANE_TEST_SNMP_PRIV_PASSWORD=$priv_pass
ORVANE_TEST_SNMP_TRAP_PORT=$trap_port
ORVANE_TEST_SNMP_TABLE=$table_column
ORVANE_TEST_SNMP_TABLE_ROWS=$table_rows
ORVANE_TEST_SNMP_BENCH_TABLE=$bench_table
ORVANE_TEST_SNMP_BENCH_TABLE_ROWS=$bench_table_rows
ORVANE_TEST_SNMP_TRAP_ENGINE_ID=${trap_engine#0x}
ORVANE_TEST_SNMP_TRAP_LOG=$dir/notifications.log
ORVANE_TEST_SNMP_FIXTURES=$fixtures
ORVANE_TEST_SNMP_ROUTE_ROWS=$route_rows
ORVANE_TEST_SNMP_STATUS_PORT=$status_port
ORVANE_TEST_SNMP_HEALTH_PORT=$health_port
ORVANE_TEST_SNMP_STATUS_TABLE=$dir/interface-status.tbl
ORVANE_TEST_SNMPSIM_PORT=$snmpsim_port
ENV
  printf '%s' "$route_ports" >>"$envfile"
  echo "snmpd on 127.0.0.1:$agent_port, snmptrapd on 127.0.0.1:$trap_port, interface status snmpd on 127.0.0.1:$status_port, routing table snmpds on $(echo $route_ports | sed 's/ORVANE_TEST_SNMP_PORT_//g') ($dir)"
}

stop() {
  local dir pidfile
  [ -f "$envfile" ] || return 0
  dir=$(sed -n 's/^ORVANE_TEST_SNMP_DIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    # Side by side: each daemon takes about two seconds to end.
    for pidfile in "$dir"/*.pid; do
      stop_daemon "$pidfile" &
    done
    wait
    if [ -s "$dir/snmpsim.folder" ]; then
      rm -rf "$(cat "$dir/snmpsim.folder")"
    fi
    rm -rf "$dir"
  fi
  rm -f "$envfile"
}

run_test_server_action
