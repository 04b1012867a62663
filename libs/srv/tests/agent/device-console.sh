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
set -u

readonly dialect=${1:-cisco}
case "$dialect" in
  cisco) ;;
  *)
    printf 'unknown console dialect %s\n' "$dialect"
    exit 1
    ;;
esac
readonly host=switch
readonly enable_password=s3cret
readonly invalid="% Invalid input detected at '^' marker."
mode=user
paging=1
history=()
configured=()

prompt() {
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

# At a page end while paging is on: "--More--", and the listing goes on
# only after a space.
next_page() {
  local key
  [ "$paging" -eq 1 ] || return 0
  printf -- '--More--'
  read -rs -N 1 key || exit 0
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

show_running_config() {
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
    "terminal length 0") paging=0 ;;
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
    "configure terminal") mode=config ;;
    "show running-config") show_running_config ;;
    "write memory") printf 'Building configuration...\n[OK]\n' ;;
    disable) mode=user ;;
    exit) exit 0 ;;
    *) run_common "$1" ;;
  esac
}

run_config() {
  case "$1" in
    end | exit) mode=enabled ;;
    invalid*) printf '%s\n' "$invalid" ;;
    *) configured+=("$1") ;;
  esac
}

terminal_answers || {
  printf 'no answer to the cursor position query\n'
  exit 1
}
while true; do
  prompt
  IFS= read -r line || exit 0
  line=${line%$'\r'}
  history+=("$line")
  case "$mode" in
    user) run_user "$line" ;;
    enabled) run_enabled "$line" ;;
    config) run_config "$line" ;;
  esac
done
