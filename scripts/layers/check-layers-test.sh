#!/usr/bin/env bash
# The layering check against its small fixture: two upward includes (the
# kernel including an objects header, the base library a database one)
# fail it, and so do a folder missing from an order, a core header whose
# name starts with no folder's, and a folder's header declaring a function
# (free or in a namespace) that another folder defines; without them it
# passes. Tests are never checked.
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
rm "$work/core/include/ovcore-loose.h"
echo "void UpdateThing();" >>"$work/core/include/ovcore-kernel-config.h"
expect 1 "core/include/ovcore-kernel-config.h declares UpdateThing, defined in core/objects" "a header declaring a body of a higher folder"
sed -i '/UpdateThing/d' "$work/core/include/ovcore-kernel-config.h"
expect 0 "Layers: 0 upward includes" "a file-local function of the same name"
sed -i '/ThingList::add/,/^}/d' "$work/core/objects/thing.cpp"
printf 'void ThingList::add(int id)\n{\n}\n' >>"$work/core/kernel/config.cpp"
expect 1 "core/include/ovcore-objects-thing.h declares ThingList::add, defined in core/kernel" "a namespace's function defined below"
echo "Layering check fixture: passed"
