#!/usr/bin/env bash
# The layering check against its small fixture: two upward includes (the
# kernel including an objects header, the base library a database one)
# fail it, the allow-list lets them pass, a stale allow-list entry and a
# folder missing from an order or a core header whose name starts with no
# folder's fail it again. Tests are never checked.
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

: > "$work/allowed-upward-includes"
expect 1 "upward include: core/kernel/config.cpp -> ovcore-objects-thing.h" "an upward core include"
expect 1 "upward include: libs/base/string.cpp -> ovdb.h" "an upward library include"
printf 'core/kernel/config.cpp -> ovcore-objects-thing.h\nlibs/base/string.cpp -> ovdb.h\n' > "$work/allowed-upward-includes"
expect 0 "Layers: 2 upward includes allowed" "both allowed"
echo 'core/kernel/gone.cpp -> ovcore-objects-thing.h' >> "$work/allowed-upward-includes"
expect 1 "allowed but no longer there (take it off the list): core/kernel/gone.cpp -> ovcore-objects-thing.h" "a stale entry"
sed -i '$d' "$work/allowed-upward-includes"
mkdir "$work/core/server"
expect 1 "core/server has no place in core-order" "a folder out of the order"
rmdir "$work/core/server"
touch "$work/core/include/ovcore-loose.h"
expect 1 "core/include/ovcore-loose.h does not name the folder that defines it" "a header of no folder"
echo "Layering check fixture: passed"
