#!/usr/bin/env bash
# Runs each OVSL benchmark program beside its Lua 5.4 twin, checks that both
# print the same, and prints the median processor time of each and their ratio;
# over several programs, the median of their ratios closes the table.
#   bash bench/ovsl/run.sh [-n runs] [-c cpus] [-s ovscript] [program ...]
# Programs are named without extension (fib, sort ...); none means all.
# The two interpreters run in turn, A B A B ..., so a drift of the machine's
# speed touches both sides alike; -c pins both to the same processors (a
# taskset list such as 12,13; OVSL_CPUS gives the default), so neither gets
# a faster or idler one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=5
cpus=${OVSL_CPUS:-}
ovscript=${OVSCRIPT:-$here/../../build-bench/bin/ovscript}
lua=${LUA:-lua5.4}

while getopts "n:c:s:" opt; do
   case $opt in
   n) runs=$OPTARG ;;
   c) cpus=$OPTARG ;;
   s) ovscript=$OPTARG ;;
   *) echo "usage: $0 [-n runs] [-c cpus] [-s ovscript] [program ...]" >&2; exit 2 ;;
   esac
done
shift $((OPTIND - 1))

for tool in "$ovscript" "$lua"; do
   if ! command -v "$tool" >/dev/null; then
      echo "cannot run $tool" >&2
      exit 2
   fi
done

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
   for f in "$here"/*.ovsl; do programs+=("$(basename "$f" .ovsl)"); done
fi

# ovscript opens with a banner of three lines; what follows is the script's.
ovsl_output() { "$ovscript" "$here/$1.ovsl" | tail -n +4; }
lua_output() { "$lua" "$here/$1.lua"; }

pinned=()
if [ -n "$cpus" ]; then pinned=(taskset -c "$cpus"); fi

# Processor time (user and system) of one run in microseconds, output
# discarded: on a shared machine the wall time also counts the waits for a
# processor that other work takes.
time_run() {
   local TIMEFORMAT='%3U %3S' times
   times=$({ time "${pinned[@]}" "$@" >/dev/null; } 2>&1)
   awk -v t="$times" 'BEGIN { split(t, f, " "); printf "%d\n", (f[1] + f[2]) * 1000000 }'
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

status=0
ratios=()
printf '%-10s %12s %12s %8s\n' program "ovsl ms" "lua ms" ratio
for p in "${programs[@]}"; do
   if [ "$(ovsl_output "$p")" != "$(lua_output "$p")" ]; then
      printf '%-10s output differs between OVSL and Lua\n' "$p"
      status=1
      continue
   fi
   ovsl_times=() lua_times=()
   for ((i = 0; i < runs; i++)); do
      ovsl_times+=("$(time_run "$ovscript" "$here/$p.ovsl")")
      lua_times+=("$(time_run "$lua" "$here/$p.lua")")
   done
   o=$(median "${ovsl_times[@]}")
   l=$(median "${lua_times[@]}")
   awk -v p="$p" -v o="$o" -v l="$l" 'BEGIN { printf "%-10s %12.1f %12.1f %8.2f\n", p, o / 1000, l / 1000, o / l }'
   ratios+=("$(awk -v o="$o" -v l="$l" 'BEGIN { printf "%.4f", o / l }')")
done
if [ ${#ratios[@]} -gt 1 ]; then
   printf '%-10s %12s %12s %8.2f\n' median "" "" "$(median "${ratios[@]}")"
fi
exit $status
