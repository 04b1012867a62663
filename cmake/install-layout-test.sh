#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks the layout:
#   install-layout-test.sh <build-dir> <expected file relative to the prefix>...
# Every shared library, driver and server module of the build must be installed, programs
# must run from the prefix alone, with no path back into the build tree.
set -euo pipefail

build=$1
shift
prefix=$(mktemp -d /tmp/ovinstall.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0

fail() {
  echo "install-layout: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in "$@"; do
  [ -e "$prefix/$file" ] || fail "missing $file"
done

# A library, driver or module built but left out of the install rules.
for built in "$build"/lib/*.so "$build"/lib/*.ddr "$build"/lib/*.ovm; do
  [ -e "$built" ] || continue
  name=$(basename "$built")
  [ -e "$prefix/lib/$name" ] || fail "lib/$name is built but not installed"
done

for binary in "$prefix"/bin/* "$prefix"/lib/*.so "$prefix"/lib/*.ddr "$prefix"/lib/*.ovm; do
  [ -e "$binary" ] || continue
  runpath=$(readelf -d "$binary" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  case "$runpath" in
    *"$build"*) fail "$(basename "$binary") keeps the build tree in its run path ($runpath)" ;;
  esac
  if [ "${binary#"$prefix"/bin/}" != "$binary" ] && [ "$runpath" != '$ORIGIN/../lib' ]; then
    fail "$(basename "$binary") has run path '$runpath' instead of \$ORIGIN/../lib"
  fi
done

# Our own libraries must resolve inside the prefix, from a clean environment
# so that nothing but the run path can find them.
for binary in "$prefix"/bin/* "$prefix"/lib/*.so "$prefix"/lib/*.ddr "$prefix"/lib/*.ovm; do
  [ -e "$binary" ] || continue
  while read -r name _ path _; do
    if [ "$path" = "not" ]; then
      fail "$(basename "$binary") cannot find $name"
    elif [ -e "$prefix/lib/$name" ] && [ "$(readlink -f "$path")" != "$(readlink -f "$prefix/lib/$name")" ]; then
      fail "$(basename "$binary") loads $name from $path instead of the prefix"
    fi
  done < <(env -i ldd "$binary" | grep '=>')
done

if [ -x "$prefix/bin/orvaned" ]; then
  version_line=$(env -i "$prefix/bin/orvaned" -v 2>&1 | head -n 1 || true)
  case "$version_line" in
    *Version*) ;;
    *) fail "installed orvaned does not run: $version_line" ;;
  esac
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "install-layout: layout under a temporary prefix is complete"
