# What the fixture tests of the docs checks share: running the check named
# by $check in the fixture's tree and comparing its verdict with the
# expected one. The caller names itself in $fixture for the failure line.

expect() { # <exit code> <text in the output> <case>
  local status=0
  output=$(python3 "$check" 2>&1) || status=$?
  if [ "$status" -ne "$1" ] || ! grep -qF -- "$2" <<<"$output"; then
    echo "$fixture, $3: expected exit $1 and \"$2\", got exit $status:" >&2
    echo "$output" >&2
    exit 1
  fi
}
