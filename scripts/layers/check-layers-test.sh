#!/usr/bin/env bash
# The layering check against its small fixture: two upward includes (the
# kernel including an objects header, the base library a database one)
# fail it, and so do a folder missing from an order and a core header whose
# name starts with no folder's; without them it passes. Tests are never
# checked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../check-layers.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/fixture/." "$work/"

expect() { # <exit code> <text in the output> <case>
  local status=0
  output=$(python3 "$check" --root "$work" --layers "$work" 2>&1) || status=$?
  if [ "$status" -ne "$1" ] || ! grep -qF -- "$2" <<<"$output"; then
    echo "layering check fixture, $3: expected exit $1 and \"$2\", got exit $status:" >&2
    echo "$output" >&2
    exit 1
  fi
}

expect 1 "upward include: core/kernel/config.cpp -> ovcore-objects-thing.h" "an upward core include"
expect 1 "upward include: libs/base/string.cpp -> ovdb.h" "an upward library include"
sed -i '/ovcore-objects-thing.h/d' "$work/core/kernel/config.cpp"
sed -i '/ovdb.h/d' "$work/libs/base/string.cpp"
expect 0 "Layers: 0 upward includes" "no upward include"
mkdir "$work/core/server"
expect 1 "core/server has no place in core-order" "a folder out of the order"
rmdir "$work/core/server"
touch "$work/core/include/ovcore-loose.h"
expect 1 "core/include/ovcore-loose.h does not name the folder that defines it" "a header of no folder"
echo "Layering check fixture: passed"
