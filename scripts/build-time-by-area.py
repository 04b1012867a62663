#!/usr/bin/env python3
# Where the compile time of a build went: the seconds of each compilation
# summed by what it compiled (test code, fuzz targets, or the top folder of
# the product code). Wall seconds from the build folder's .ninja_log, or the
# CPU seconds that scripts/timed-compiler.py wrote, which two cold builds on
# a shared machine compare by, since wall seconds grow with its load.
#   python3 scripts/build-time-by-area.py build [build/compile-times]
import json
import os
import re
import shlex
import sys

TEST_FOLDER = re.compile(r'(^|/)tests/')
FUZZ_FOLDER = re.compile(r'(^|/)fuzz/')
UNITY_INCLUDE = re.compile(r'^#include "(.*)"$', re.MULTILINE)


def last_runs(build):
    """Seconds of each output's last run in the log."""
    seconds = {}
    with open(os.path.join(build, '.ninja_log')) as log:
        for line in log:
            if line.startswith('#'):
                continue
            start, end, _, output, _ = line.rstrip('\n').split('\t')
            seconds[output] = (int(end) - int(start)) / 1000
    return seconds


def cpu_times(path):
    """CPU seconds of each output, as scripts/timed-compiler.py wrote them."""
    seconds = {}
    with open(path) as times:
        for line in times:
            spent, output = line.rstrip('\n').split('\t')
            seconds[os.path.normpath(output)] = float(spent)
    return seconds


def compiled_sources(entry):
    """The files of the tree one compilation reads: a batch's members, or its own file."""
    path = entry['file']
    if '/Unity/' in path:
        with open(path) as batch:
            return UNITY_INCLUDE.findall(batch.read())
    return [path]


def area_of_sources(sources, source_root, build):
    generated = os.path.relpath(sources[0], build)
    if not generated.startswith('..'):
        # The only sources generated outside a folder of the tree are the
        # empty files of the test programs' precompiled header holders.
        return 'test code' if generated.startswith('generated/') else generated.split('/')[0]
    relative = [os.path.relpath(path, source_root) for path in sources]
    if any(FUZZ_FOLDER.search(path) for path in relative):
        return 'fuzz targets'
    if all(TEST_FOLDER.search(path) for path in relative):
        return 'test code'
    return relative[0].split('/')[0]


def output_of(entry, build):
    words = shlex.split(entry['command'])
    return os.path.normpath(os.path.join(os.path.relpath(entry['directory'], os.path.abspath(build)),
                                         words[words.index('-o') + 1]))


def target_folder(output):
    return output.split('.dir/')[0]


def areas(build):
    """The area of every object file and precompiled header of the build."""
    with open(os.path.join(build, 'CMakeCache.txt')) as cache:
        source_root = re.search(r'^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$', cache.read(), re.MULTILINE).group(1)
    with open(os.path.join(build, 'compile_commands.json')) as commands:
        entries = json.load(commands)
    area_of = {}
    headers = []
    target_area = {}
    for entry in entries:
        output = output_of(entry, build)
        if entry['file'].endswith('cmake_pch.hxx.cxx'):
            headers.append(output)
            continue
        area_of[output] = area_of_sources(compiled_sources(entry), source_root, build)
        target_area.setdefault(target_folder(output), area_of[output])
    # A precompiled header counts with the target that makes it.
    for output in headers:
        area_of[output] = target_area[target_folder(output)]
    return area_of


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    seconds = cpu_times(sys.argv[2]) if len(sys.argv) > 2 else last_runs(build)
    area_of = areas(build)
    totals = {}
    for output, spent in seconds.items():
        area = area_of.get(output, 'linking and generating')
        totals[area] = totals.get(area, 0) + spent
    compiled = sum(spent for area, spent in totals.items() if area != 'linking and generating')
    for area, spent in sorted(totals.items(), key=lambda item: -item[1]):
        print('%-24s %8.0f s' % (area, spent))
    print('%-24s %8.0f s (test code %.0f %%)' % ('compiling', compiled, 100 * totals.get('test code', 0) / compiled))


if __name__ == '__main__':
    main()
