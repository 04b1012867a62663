#!/usr/bin/env python3
"""Checks that includes point down the layers: in libs/, a library includes
only headers of the libraries before it in libs-order; in core/, a folder
includes only headers of the folders before it in core-order. Every upward
include fails the check: what a lower layer needs of a higher one reaches
it through a virtual or a hook the higher layer installs.

A core header belongs to the folder its name carries (ovcore-<folder>-*.h,
the longest folder name that fits); a header of no folder's name belongs to
the kernel. Tests, fuzz targets and benchmarks may include any layer.

Usage: check-layers.py [--root DIR] [--layers DIR]; prints each fault and
exits 1 on a fault."""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
SOURCE = re.compile(r'\.(c|cc|cpp|h|hpp)$')
SKIPPED_FOLDERS = {'tests', 'fuzz', 'bench'}


def read_list(path):
    with open(path) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith('#')]


def sources(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_FOLDERS)
        for name in sorted(filenames):
            if SOURCE.search(name):
                yield os.path.join(dirpath, name)


def includes(path):
    with open(path, errors='replace') as f:
        return INCLUDE.findall(f.read())


def core_header_folder(header, folders):
    name = os.path.basename(header)
    if not name.startswith('ovcore-'):
        return None
    stem = name[len('ovcore-'):].rsplit('.', 1)[0]
    fitting = [f for f in folders if stem == f or stem.startswith(f + '-')]
    return max(fitting, key=len) if fitting else None


def core_include_folder(include, folders):
    relative = re.match(r'(?:\.\./)*([\w-]+)/', include)
    if relative and relative.group(1) in folders:
        return relative.group(1)
    return core_header_folder(include, folders)


def upward_core_includes(root, order):
    rank = {folder: i for i, folder in enumerate(order)}
    core = os.path.join(root, 'core')
    files = []
    for folder in order:
        if os.path.isdir(os.path.join(core, folder)):
            files += [(folder, path) for path in sources(os.path.join(core, folder))]
    include_dir = os.path.join(core, 'include')
    if os.path.isdir(include_dir):
        for path in sources(include_dir):
            owner = core_header_folder(path, order)
            if owner is not None:
                files.append((owner, path))
    for folder, path in files:
        for include in includes(path):
            target = core_include_folder(include, order)
            if target is not None and rank[target] > rank[folder]:
                yield '%s -> %s' % (os.path.relpath(path, root), include)


def upward_lib_includes(root, order):
    rank = {lib: i for i, lib in enumerate(order)}
    owner = {}
    for lib in order:
        include_dir = os.path.join(root, 'libs', lib, 'include')
        for path in sources(include_dir) if os.path.isdir(include_dir) else []:
            owner.setdefault(os.path.relpath(path, include_dir), lib)
    for lib in order:
        for path in sources(os.path.join(root, 'libs', lib)):
            for include in includes(path):
                target = owner.get(include)
                if target is not None and rank[target] > rank[lib]:
                    yield '%s -> %s' % (os.path.relpath(path, root), include)


def unprefixed_core_headers(root, order):
    include_dir = os.path.join(root, 'core', 'include')
    for path in sources(include_dir) if os.path.isdir(include_dir) else []:
        if core_header_folder(path, order) is None:
            yield os.path.relpath(path, root)


def missing_folders(root, parent, order):
    present = {d for d in os.listdir(os.path.join(root, parent))
               if os.path.isdir(os.path.join(root, parent, d)) and d != 'include'}
    return sorted(present - set(order))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--layers', default=os.path.join(here, 'layers'))
    args = parser.parse_args()
    core_order = read_list(os.path.join(args.layers, 'core-order'))
    lib_order = read_list(os.path.join(args.layers, 'libs-order'))
    faults = []
    for parent, order in (('core', core_order), ('libs', lib_order)):
        for folder in missing_folders(args.root, parent, order):
            faults.append('%s/%s has no place in %s-order' % (parent, folder, parent))
    faults += ['%s does not name the folder that defines it' % header
               for header in sorted(unprefixed_core_headers(args.root, core_order))]
    found = set(upward_core_includes(args.root, core_order)) | set(upward_lib_includes(args.root, lib_order))
    faults += ['upward include: ' + entry for entry in sorted(found)]
    print('Layers: %d upward includes' % len(found))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
