#!/usr/bin/env python3
# The README and docs/ stay true to the tree: every file they name exists
# (by path, or by name where they give only a name), and every setting, web
# route, ovdbmgr command and console command the README tells a user to use
# is one the sources define. A rename that forgets the docs fails here.
# The front door and the two pages that tend to grow round by round keep to
# a length a reader takes in: the README, the list of gaps and the
# benchmarks' latest figures (earlier rounds live in git).
import fnmatch
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = ('.cpp', '.h', '.c', '.py', '.sh', '.sql', '.cmake')
# Paths the docs name that the server or a build makes at run time.
RUNTIME_PREFIXES = ('run/', 'build', 'lib/', 'bin/', '/', '~', 'share/', 'etc/', 'var/')
LINE_LIMITS = {'README.md': 200, 'docs/status.md': 150, 'docs/benchmarks.md': 600}


def tracked_files():
    out = subprocess.run(['git', 'ls-files'], capture_output=True, text=True, check=True).stdout
    return out.split()


def documents():
    return ['README.md'] + sorted('docs/' + name for name in os.listdir('docs') if name.endswith('.md'))


def code_spans(text):
    return re.findall(r'`([^`\n]+)`', text)


def link_targets(text):
    return re.findall(r'\]\(([^)\s]+)\)', text)


class Tree:
    def __init__(self):
        self.files = tracked_files()
        self.paths = set(self.files)
        self.dirs = {os.path.dirname(path) for path in self.files}
        for path in list(self.dirs):
            while path:
                path = os.path.dirname(path)
                self.dirs.add(path)
        self.names = {os.path.basename(path) for path in self.files}
        self.top = {path.split('/')[0] for path in self.files if '/' in path}
        self._sources = None

    def has_path(self, path):
        path = path.rstrip('/')
        if any(ch in path for ch in '*?['):
            return any(fnmatch.fnmatch(p, path) for p in self.paths)
        return path in self.paths or path in self.dirs

    def has_name(self, name):
        if any(ch in name for ch in '*?['):
            return any(fnmatch.fnmatch(n, name) for n in self.names)
        return name in self.names

    def sources(self):
        if self._sources is None:
            texts = []
            for path in self.files:
                if path.endswith(SOURCE_SUFFIXES) and not path.startswith(('docs/', 'scripts/check-docs')):
                    with open(path, errors='replace') as f:
                        texts.append(f.read())
            self._sources = '\n'.join(texts)
        return self._sources

    def defines_literal(self, text):
        return ('"%s"' % text) in self.sources()


def named_file_faults(tree, document, text):
    faults = []
    here = os.path.dirname(document)
    for target in link_targets(text):
        if re.match(r'[a-z]+:', target) or target.startswith('#'):
            continue
        path = os.path.normpath(os.path.join(here, target.split('#')[0]))
        if not tree.has_path(path):
            faults.append('links to %s, which is not in the tree' % target)
    for span in code_spans(text):
        token = span.split()[0] if span.split() else ''
        token = token.rstrip('.,;:')
        if not token or '<' in token or '%' in token or '$' in token or '=' in token:
            continue
        if '/' in token:
            if token.startswith(RUNTIME_PREFIXES) or token.split('/')[0] not in tree.top:
                continue
            if not tree.has_path(token):
                faults.append('names %s, which is not in the tree' % token)
        elif token.endswith(SOURCE_SUFFIXES) and re.fullmatch(r'[\w.*\-]+', token):
            if not tree.has_name(token):
                faults.append('names %s, which no file of the tree is called' % token)
    return faults


def length_faults(document, text):
    limit = LINE_LIMITS.get(document)
    lines = len(text.splitlines())
    if limit is not None and lines > limit:
        return ['has %d lines, over its limit of %d' % (lines, limit)]
    return []


def readme_usage_faults(tree, text):
    faults = []
    for name in sorted(set(re.findall(r'"([A-Z][A-Za-z0-9]*(?:\.[A-Za-z0-9]+)+)"', text))):
        if not tree.defines_literal(name):
            faults.append('uses the setting or name "%s", which no source defines' % name)
    for route in sorted(set(re.findall(r'"(v\d+/[\w/{}\-]+)"', text))):
        if not tree.defines_literal(route) and not tree.defines_literal('/' + route):
            faults.append('uses the route "%s", which no source registers' % route)
    for command in sorted(set(re.findall(r'`ovdbmgr ([a-z][a-z\-]+)', text))):
        if not tree.defines_literal(command):
            faults.append('uses "ovdbmgr %s", which ovdbmgr does not define' % command)
    for command in sorted(set(re.findall(r'-c "([A-Za-z][A-Za-z ]*)"', text))):
        for word in command.split():
            if not tree.defines_literal(word.upper()):
                faults.append('uses the console command "%s", which the console does not define' % command)
                break
    return faults


def main():
    tree = Tree()
    faults = []
    for document in documents():
        with open(document, errors='replace') as f:
            text = f.read()
        faults += ['%s %s' % (document, fault) for fault in length_faults(document, text)]
        faults += ['%s %s' % (document, fault) for fault in named_file_faults(tree, document, text)]
        if document == 'README.md':
            faults += ['%s %s' % (document, fault) for fault in readme_usage_faults(tree, text)]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
