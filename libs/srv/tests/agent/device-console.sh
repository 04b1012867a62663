#!/usr/bin/env bash
# A network device's command line for the interactive SSH channel and the
# device driver tests, run by the throw-away sshd (scripts/sshd-test-server.sh)
# on a console port in place of a shell, in the dialect the port names as
# the first argument. The "cisco" dialect behaves as an IOS-style switch does:
# - the banner asks for the cursor position (ESC [ 6 n) and the console
#   goes on only when the terminal answers ESC [ 1 ; 1 R;
# - prompts "switch>", "switch#" after "enable" with the password s3cret
#   ("% Access denied" otherwise), "switch(config)#" after
#   "configure terminal", left with "end" or "exit";
# - "show log" prints four pages, each but the last followed by "--More--",
#   continued by a space ("terminal length 0" turns paging off), and
#   "show running-config" two;
# - in configuration mode a line that begins with "invalid" is rejected with
#   "% Invalid input detected at '^' marker.", as are unknown commands;
#   the other lines are kept and shown by "show running-config" before its
#   closing "end", so a restore can be read back;
# - "show history" lists the lines received in this session, so a test can
#   tell what reached the device; "exit" at the first level ends the session.
# The "comware" dialect is a Comware switch: prompt "<switch>", "display
# version", "display current-configuration" over two pages ("---- More ----"
# until "screen-length disable") and "display saved-configuration",
# "% Unrecognized command found at '^' position." otherwise, "display
# history" for what it received, "quit" to leave.
# The "procurve" dialect is the "cisco" one as a ProCurve switch speaks it:
# "configure" and "no page", "-- MORE --" pages, rejected lines answered
# "Invalid input: <line>", and listings whose banner lines come before the
# first ";" line ("show config" for the saved one).
# The "os10" dialect is the "cisco" one as an OS10 switch speaks it: in
# privileged mode from the start, "show running-configuration", "--more--"
# pages, rejected lines answered "% Error: Unrecognized command.".
# The "junos" dialect is a Junos switch: the shell prompt "admin@sw1%" after
# login, "cli" to its command line ("admin@sw1>"), "show configuration"
# followed by the routing engine's "{master:0}" line, "show history",
# "exit" back to the shell and from there out.
# The "mikrotik" dialect is a MikroTik router: the prompt
# "[admin@MikroTik] > ", every typed character echoed on a line of its own,
# ":put <text>", "/export" (also as the command of a non-interactive
# session, which runs it and ends) and "/quit".
# The "vrp" dialect is a VRP switch: prompt "<HW>", "[HW]" after "super"
# with the password s3cret, "screen-length 0 temporary", "display version |
# include VRP", "display history", "quit" back to "<HW>" and from there out.
# The "hirschmann" dialect is the "cisco" one as a HiOS switch speaks it:
# prompts "HiOS-2A>" and "HiOS-2A#", "terminal datadump" to stop paging,
# "show system", and "show running-config" and "show startup-config"
# listings of two pages.
set -u

readonly dialect=${1:-cisco}
case "$dialect" in
  cisco | comware | junos | procurve | os10 | mikrotik | vrp | hirschmann) ;;
  *)
    printf 'unknown console dialect %s\n' "$dialect"
    exit 1
    ;;
esac
host=switch
[ "$dialect" = hirschmann ] && host=HiOS-2A
readonly host
readonly enable_password=s3cret
readonly invalid="% Invalid input detected at '^' marker."
mode=user
[ "$dialect" = os10 ] && mode=enabled
paging=1
history=()
configured=()

prompt() {
  if [ "$dialect" = mikrotik ]; then
    printf '[admin@MikroTik] > '
    return
  fi
  if [ "$dialect" = junos ]; then
    [ "$mode" = user ] && printf 'admin@sw1%% ' || printf 'admin@sw1> '
    return
  fi
  if [ "$dialect" = comware ]; then
    printf '<%s>' "$host"
    return
  fi
  if [ "$dialect" = vrp ]; then
    [ "$mode" = user ] && printf '<HW>' || printf '[HW]'
    return
  fi
  case "$mode" in
    user) printf '%s>' "$host" ;;
    enabled) printf '%s#' "$host" ;;
    config) printf '%s(config)#' "$host" ;;
  esac
}

terminal_answers() {
  local reply
  stty -echo # before the query: an answer that comes at once is not echoed
  printf 'Orvane test switch console\n\e[6n'
  read -r -N 6 -t 5 reply || return 1
  stty echo
  [ "$reply" = $'\e[1;1R' ]
}

enable() {
  local password
  # Echo goes off before the prompt, as on a device: a password sent as soon
  # as the prompt shows is never echoed back (read -s would turn it off only
  # once it runs).
  stty -echo
  printf 'Password: '
  read -r password || exit 0
  stty echo
  printf '\n'
  if [ "$password" = "$enable_password" ]; then
    mode=enabled
  else
    printf '%% Access denied\n'
  fi
}

# At a page end while paging is on: the dialect's "more" prompt, and the
# listing goes on only after a space.
next_page() {
  local key
  [ "$paging" -eq 1 ] || return 0
  # Echo goes off before the prompt shows, so a space sent the moment it
  # arrives is not echoed (read -s would turn it off only later).
  stty -echo
  if [ "$dialect" = comware ]; then
    printf -- '  ---- More ----'
  elif [ "$dialect" = procurve ]; then
    printf -- '-- MORE --'
  elif [ "$dialect" = os10 ]; then
    printf -- '--more--'
  else
    printf -- '--More--'
  fi
  read -rs -N 1 key || exit 0
  stty echo
  printf '\r\e[K'
  [ "$key" = " " ]
}

show_log() {
  local page line
  for page in 1 2 3 4; do
    for line in 1 2 3 4 5; do
      printf 'log entry %d\n' $(((page - 1) * 5 + line))
    done
    if [ "$page" -lt 4 ]; then
      next_page || return 0
    fi
  done
}

procurve_configuration() {
  printf '\nRunning configuration:\n\n; J9280A Configuration Editor; Created on release #Y.11.16\n; Ver #03:01.1f.ef:f3\n'
  next_page || return 0
  printf 'hostname "%s"\n' "$host"
  [ "${#configured[@]}" -eq 0 ] || printf '%s\n' "${configured[@]}"
}

os10_configuration() {
  printf '! Version 10.5.2.3\n! Last configuration change at Dec  1 10:00:00 2026\n!\n'
  next_page || return 0
  printf 'hostname %s\n' "$host"
  [ "${#configured[@]}" -eq 0 ] || printf '%s\n' "${configured[@]}"
}

hirschmann_configuration() {
  printf '!HiOS-2A Configuration\n!\n!System Description "Hirschmann Railswitch"\n'
  next_page || return 0
  printf 'system name "%s"\nsnmp community ro public\nexit\n' "$host"
}

show_running_config() {
  if [ "$dialect" = hirschmann ]; then
    hirschmann_configuration
    return
  fi
  if [ "$dialect" = procurve ]; then
    procurve_configuration
    return
  fi
  if [ "$dialect" = os10 ]; then
    os10_configuration
    return
  fi
  printf 'Building configuration...\n\nCurrent configuration : 120 bytes\n!\nhostname %s\n' "$host"
  next_page || return 0
  printf 'enable secret 5 $1$mERr$hx5rVt7rPNoS4wqbXKX7m0\nusername admin password 0 Adm1nPass\n'
  printf 'snmp-server community TopSecretCommunity RO\n'
  [ "${#configured[@]}" -eq 0 ] || printf '%s\n' "${configured[@]}"
  printf 'end\n'
}

run_common() {
  case "$1" in
    "") ;;
    "show version") printf 'Orvane test switch, version 1.0\nUptime is 1 day\n' ;;
    "show log") show_log ;;
    "terminal length 0" | "no page" | "terminal datadump") paging=0 ;;
    "show system") printf 'System Description: Hirschmann Railswitch\nSystem Name: %s\n' "$host" ;;
    "show history") printf '%s\n' "${history[@]}" ;;
    *) printf '%s\n' "$invalid" ;;
  esac
}

run_user() {
  case "$1" in
    enable) enable ;;
    exit) exit 0 ;;
    *) run_common "$1" ;;
  esac
}

run_enabled() {
  case "$1" in
    "configure terminal" | configure) mode=config ;;
    "show running-config" | "show config" | "show running-configuration") show_running_config ;;
    "show startup-config")
      if [ "$dialect" = hirschmann ]; then
        show_running_config
      else
        run_common "$1"
      fi
      ;;
    "write memory" | "copy running-config startup-config") printf 'Building configuration...\n[OK]\n' ;;
    disable) mode=user ;;
    exit) exit 0 ;;
    *) run_common "$1" ;;
  esac
}

run_config() {
  case "$1" in
    end | exit) mode=enabled ;;
    invalid*)
      case "$dialect" in
        procurve) printf 'Invalid input: %s\n' "$1" ;;
        os10) printf '%% Error: Unrecognized command.\n' ;;
        *) printf '%s\n' "$invalid" ;;
      esac
      ;;
    *) configured+=("$1") ;;
  esac
}

comware_configuration() {
  printf '#\n version 7.1.070, Release 3208P11\n#\n sysname %s\n#\n' "$host"
  next_page || return 0
  printf 'vlan 1\n#\nsnmp-agent community read TopSecretCommunity\n#\nreturn\n'
}

run_comware() {
  case "$1" in
    "") ;;
    "display version") printf 'HPE Comware Platform Software\nComware Software, Version 7.1.070, Release 3208P11\n' ;;
    "screen-length disable") paging=0 ;;
    "display current-configuration") comware_configuration ;;
    "display saved-configuration") comware_configuration ;;
    "display history") printf '%s\n' "${history[@]}" ;;
    quit) exit 0 ;;
    *) printf "%% Unrecognized command found at '^' position.\n" ;;
  esac
}

run_junos() {
  case "$mode:$1" in
    *:) ;;
    user:cli) mode=enabled ;;
    user:exit) exit 0 ;;
    user:*) printf 'sh: %s: command not found\n' "$1" ;;
    enabled:"set cli screen-length 0") printf 'Screen length set to 0\n' ;;
    enabled:"show version | match JUNOS") printf 'JUNOS Base OS boot [20.4R3.8]\n' ;;
    enabled:"show configuration")
      printf '## Last commit: 2026-12-01 10:00:00 UTC by admin\nversion 20.4R3.8;\nsystem {\n    host-name sw1;\n}\n\n{master:0}\n' ;;
    enabled:"show history") printf '%s\n' "${history[@]}" ;;
    enabled:exit) mode=user ;;
    *) printf "%s\n" "unknown command." ;;
  esac
}

mikrotik_export() {
  printf '# dec/01/2026 10:00:00 by RouterOS 6.49.7\n# software id = ABCD-1234\n#\n'
  printf '/interface bridge\nadd name=bridge1\n/ip address\n'
  printf 'add address=192.168.88.1/24 interface=bridge1 network=192.168.88.0\n'
  printf '/snmp community\nset [ find default=yes ] name=TopSecretCommunity\n/system identity\nset name=MikroTik\n'
}

run_mikrotik() {
  case "$1" in
    "") ;;
    ":put "*) printf '%s\n' "${1#:put }" ;;
    /export) mikrotik_export ;;
    /quit) exit 0 ;;
    *) printf 'bad command name %s (line 1 column 1)\n' "${1%% *}" ;;
  esac
}

# A line as a MikroTik console takes it: echo off, each character shown on
# a line of its own as it comes.
read_mikrotik_line() {
  local ch
  line=
  while IFS= read -rs -N 1 ch; do
    case "$ch" in
      $'\r' | $'\n')
        printf '\n'
        return 0
        ;;
    esac
    printf '%s\n' "$ch"
    line+=$ch
  done
  return 1
}

run_vrp() {
  case "$mode:$1" in
    *:) ;;
    user:super) enable ;;
    user:quit) exit 0 ;;
    enabled:quit) mode=user ;;
    *:"screen-length 0 temporary") paging=0 ;;
    *:"display version | include VRP") printf 'VRP (R) software, Version 8.180 (S5735 V200R019C10SPC500)\n' ;;
    *:"display history") printf '%s\n' "${history[@]}" ;;
    *) printf "Error: Unrecognized command found at '^' position.\n" ;;
  esac
}

if [ "$dialect" = mikrotik ] && [ -n "${SSH_ORIGINAL_COMMAND:-}" ]; then
  run_mikrotik "$SSH_ORIGINAL_COMMAND"
  exit 0
fi

terminal_answers || {
  printf 'no answer to the cursor position query\n'
  exit 1
}
[ "$dialect" = mikrotik ] && stty -echo
while true; do
  prompt
  if [ "$dialect" = mikrotik ]; then
    read_mikrotik_line || exit 0
    run_mikrotik "$line"
    continue
  fi
  IFS= read -r line || exit 0
  line=${line%$'\r'}
  history+=("$line")
  if [ "$dialect" = comware ]; then
    run_comware "$line"
    continue
  fi
  if [ "$dialect" = junos ]; then
    run_junos "$line"
    continue
  fi
  if [ "$dialect" = vrp ]; then
    run_vrp "$line"
    continue
  fi
  case "$mode" in
    user) run_user "$line" ;;
    enabled) run_enabled "$line" ;;
    config) run_config "$line" ;;
  esac
done
