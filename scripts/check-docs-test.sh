#!/usr/bin/env bash
# The docs check against a small tree of its own: a README and a doc that
# name only what the tree holds pass; a missing file named by path, by name
# or by link, a setting, a route, an ovdbmgr command or a console command
# that no source defines each fail it, and so does the README, the gaps
# page or the benchmarks page one line past its limit.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/check-fixture-lib.sh"
fixture="docs check fixture"
check="$here/check-docs.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir -p docs core/server dbmgr
cat > core/server/console.cpp <<'CPP'
// The console.
static const char *commands[] = {"SHOW", "FLAGS", "Client.ListenerPort", "v1/login"};
CPP
echo '// ovdbmgr.' > dbmgr/main.cpp
echo 'const char *c = "init";' >> dbmgr/main.cpp
echo '# Guide' > docs/guide.md
write_readme() {
  cat > README.md <<MD
See [the guide](docs/guide.md), \`core/server/console.cpp\` and \`console.cpp\`.
Set "Client.ListenerPort", log in on "v1/login", run \`ovdbmgr init\` and
\`ovadm -c "show flags"\`; the server writes \`run/orvaned.log\`. $1
MD
  git add -A >/dev/null
}


write_readme ""
expect 0 "" "a README true to its tree"
write_readme 'Also `core/server/gone.cpp`.'
expect 1 "names core/server/gone.cpp, which is not in the tree" "a missing path"
write_readme 'Also `gone.cpp`.'
expect 1 "names gone.cpp, which no file of the tree is called" "a missing file name"
write_readme 'See [gone](docs/gone.md).'
expect 1 "links to docs/gone.md, which is not in the tree" "a broken link"
write_readme 'Set "Client.GoneSetting".'
expect 1 'uses the setting or name "Client.GoneSetting"' "an undefined setting"
write_readme 'Ask "v1/gone".'
expect 1 'uses the route "v1/gone"' "an undefined route"
write_readme 'Run `ovdbmgr vanish`.'
expect 1 'uses "ovdbmgr vanish"' "an undefined ovdbmgr command"
write_readme 'Run `ovadm -c "show ghosts"`.'
expect 1 'uses the console command "show ghosts"' "an undefined console command"

# Fills <file> with plain lines up to <count> lines, keeping what it holds.
pad_to() {
  local have
  touch "$1"
  have=$(wc -l < "$1")
  for ((line = have; line < $2; line++)); do echo "A line." >> "$1"; done
  git add -A >/dev/null
}
write_readme ""
for page in "README.md 200" "docs/status.md 150" "docs/benchmarks.md 600"; do
  read -r file limit <<<"$page"
  pad_to "$file" "$limit"
  expect 0 "" "$file at its limit"
  pad_to "$file" $((limit + 1))
  expect 1 "$file has $((limit + 1)) lines, over its limit of $limit" "$file past its limit"
  if [ "$file" = README.md ]; then write_readme ""; else git rm -qf "$file"; fi
done
echo "Docs check fixture: passed"
