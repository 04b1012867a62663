#!/usr/bin/env python3
# Every C++ source file opens with a comment saying what it is for, so that
# a reader of the tree learns a file's purpose from its first lines.
import subprocess
import sys


def opens_with_comment(path):
    with open(path, errors='replace') as f:
        for line in f:
            if line.strip():
                return line.lstrip().startswith(('//', '/*'))
    return False


def main():
    files = subprocess.run(['git', 'ls-files', '*.cpp'], capture_output=True, text=True, check=True).stdout.split()
    missing = [path for path in files if not opens_with_comment(path)]
    for path in missing:
        print('%s does not open with a line saying what it is for' % path, file=sys.stderr)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
