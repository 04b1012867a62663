#!/usr/bin/env python3
# A compiler prefix for measuring a build on a shared machine: runs the
# compilation it is given and appends the CPU seconds it took (user plus
# system) and the file it made to the file named by ORVANE_COMPILE_TIMES,
# since wall seconds grow with the load that other builds put beside it.
#   CCACHE_DISABLE=1 CCACHE_PREFIX=$PWD/scripts/timed-compiler.py \
#   ORVANE_COMPILE_TIMES=$PWD/build/compile-times cmake --build build
# scripts/build-time-by-area.py sums the file by area.
import os
import subprocess
import sys


def main():
    command = sys.argv[1:]
    compiler = subprocess.Popen(command)
    _, status, usage = os.wait4(compiler.pid, 0)
    output = command[command.index('-o') + 1] if '-o' in command else ''
    with open(os.environ['ORVANE_COMPILE_TIMES'], 'a') as times:
        times.write('%.3f\t%s\n' % (usage.ru_utime + usage.ru_stime, output))
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == '__main__':
    main()
