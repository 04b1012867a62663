#!/usr/bin/env python3
"""Checks that includes point down the layers: in libs/, a library includes
only headers of the libraries before it in libs-order; in core/, a folder
includes only headers of the folders before it in core-order. Every upward
include fails the check: what a lower layer needs of a higher one reaches
it through a virtual or a hook the higher layer installs.

A core header belongs to the folder its name carries (ovcore-<folder>-*.h,
the longest folder name that fits); a header of no folder's name belongs to
the kernel. A function such a header declares is defined in that folder:
otherwise a lower folder could call a body of a higher one that no include
shows. Tests, fuzz targets and benchmarks may include any layer.

Usage: check-layers.py [--root DIR] [--layers DIR]; prints each fault and
exits 1 on a fault."""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
PREPROCESSOR_LINE = re.compile(r'^\s*#(?:.*\\\n)*.*$', re.M)
NAMESPACE_HEAD = re.compile(r'\bnamespace\s*([\w:]*)\s*$')
LINKAGE_HEAD = re.compile(r'\bextern\s*""\s*$')
FUNCTION_NAME = re.compile(r'((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)\s*$')
NOT_A_FUNCTION = re.compile(r'(typedef|using|friend|class|struct|enum|union|static_assert|return)\b')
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
    return INCLUDE.findall(read(path))


def code_only(text):
    """The text without comments, literals' contents and preprocessor lines."""
    text = COMMENT_OR_LITERAL.sub(lambda m: ' ' if m.group(0)[0] == '/' else '""', text)
    return PREPROCESSOR_LINE.sub('', text)


def first_call_parenthesis(statement):
    angle = 0
    for i, c in enumerate(statement):
        if c == '<':
            angle += 1
        elif c == '>':
            angle = max(0, angle - 1)
        elif c == '(' and angle == 0:
            return i
    return -1


def function_name(statement):
    """The name of the function a declaration or definition head names, or
    None (a variable, a type, a macro, an operator, a file-local function)."""
    statement = ' '.join(statement.split())
    statement = re.sub(r'^(\[\[[^\]]*\]\]\s*)+', '', statement)
    statement = re.sub(r'^template\s*<.*?>\s*(?=[A-Za-z_])', '', statement)
    if NOT_A_FUNCTION.match(statement):
        return None
    parenthesis = first_call_parenthesis(statement)
    if parenthesis < 0:
        return None
    before = statement[:parenthesis]
    if '=' in before or 'operator' in before:
        return None
    name = FUNCTION_NAME.search(before)
    if name is None:
        return None
    result_type = before[:name.start()].strip()
    if not result_type or re.search(r'\bstatic\b', result_type):
        return None
    return name.group(1).replace(' ', '')


def namespace_level_functions(text):
    """(kind, qualified name) of each function declared ('declaration') or
    defined ('definition') outside classes, functions and anonymous
    namespaces."""
    text = code_only(text)
    namespaces = []
    start = i = 0
    while i < len(text):
        c = text[i]
        if c == ';':
            name = function_name(text[start:i])
            if name and None not in namespaces:
                yield 'declaration', '::'.join([n for n in namespaces if n] + [name])
            start = i + 1
        elif c == '{':
            head = text[start:i]
            namespace = NAMESPACE_HEAD.search(head)
            if namespace or LINKAGE_HEAD.search(head):
                namespaces.append((namespace.group(1) or None) if namespace else '')
                start = i + 1
            else:
                depth, i = 1, i + 1
                while i < len(text) and depth:
                    depth += {'{': 1, '}': -1}.get(text[i], 0)
                    i += 1
                name = function_name(head)
                if name and None not in namespaces:
                    yield 'definition', '::'.join([n for n in namespaces if n] + [name])
                start = i
                continue
        elif c == '}':
            if namespaces:
                namespaces.pop()
            start = i + 1
        i += 1


def read(path):
    with open(path, errors='replace') as f:
        return f.read()


def misplaced_declarations(root, order):
    """A function declared in a folder's header and defined in other folders
    only."""
    core = os.path.join(root, 'core')
    defined_in = {}
    for folder in order:
        for path in sources(os.path.join(core, folder)) if os.path.isdir(os.path.join(core, folder)) else []:
            for kind, name in namespace_level_functions(read(path)):
                if kind == 'definition':
                    defined_in.setdefault(name, set()).add(folder)
    include_dir = os.path.join(core, 'include')
    for path in sources(include_dir) if os.path.isdir(include_dir) else []:
        owner = core_header_folder(path, order)
        if owner is None:
            continue
        reported = set()
        for kind, name in namespace_level_functions(read(path)):
            folders = defined_in.get(name, set())
            if kind == 'declaration' and folders and owner not in folders and name not in reported:
                reported.add(name)
                yield '%s declares %s, defined in %s' % (os.path.relpath(path, root), name,
                                                         ', '.join('core/' + f for f in sorted(folders)))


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
    faults += sorted(misplaced_declarations(args.root, core_order))
    found = set(upward_core_includes(args.root, core_order)) | set(upward_lib_includes(args.root, lib_order))
    faults += ['upward include: ' + entry for entry in sorted(found)]
    print('Layers: %d upward includes' % len(found))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
