#!/usr/bin/env python3
"""Fails when a file of src/ includes a header of a folder its own folder does not depend on.

The allowed dependencies and the known exceptions are read from src/layers.txt (the map the
build makes its object libraries from). Usage: check-layers.py [SOURCE_ROOT [MAP]]
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"', re.M)


def read_map(path):
    depends, exceptions = {}, []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        if line.startswith('except '):
            where, _, reason = line[len('except '):].partition(':')
            parts = where.split()
            if len(parts) != 2 or not reason.strip():
                sys.exit(f'{path}:{number}: an exception is "except <file or folder> <header or folder>: reason"')
            exceptions.append((parts[0], parts[1]))
            continue
        folder, colon, rest = line.partition(':')
        if not colon:
            sys.exit(f'{path}:{number}: a dependency line is "folder: folder..."')
        depends[folder.strip()] = rest.split()
    for folder, uses in depends.items():
        for used in uses:
            if used not in depends:
                sys.exit(f'{path}: {folder} depends on {used}, which the map does not declare')
    return depends, exceptions


def closure(depends):
    reach = {}

    def visit(folder, path):
        if folder in reach:
            return reach[folder]
        if folder in path:
            sys.exit('the layer map has a cycle: ' + ' -> '.join(path + [folder]))
        found = set()
        for used in depends[folder]:
            found.add(used)
            found |= visit(used, path + [folder])
        reach[folder] = found
        return found

    for folder in depends:
        visit(folder, [])
    return reach


def covered(pattern, path):
    return path == pattern or path.startswith(pattern + '/')


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / 'src')
    map_path = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / 'layers.txt'
    depends, exceptions = read_map(map_path)
    reach = closure(depends)
    faults = []
    for source in sorted(root.rglob('*')):
        if source.suffix not in ('.cpp', '.h') or not source.is_file():
            continue
        relative = source.relative_to(root).as_posix()
        folder = relative.split('/', 1)[0]
        if '/' not in relative:
            continue
        if folder not in depends:
            faults.append(f'{relative}: folder {folder} is not in {map_path.name}')
            continue
        for used, header in INCLUDE.findall(source.read_text(errors='replace')):
            if used == folder or used not in depends or used in reach[folder]:
                continue  # the folder itself, the platform or the public headers, or a dependency
            included = f'{used}/{header}'
            if any(covered(f, relative) and covered(h, included) for f, h in exceptions):
                continue
            faults.append(f'{relative} includes "{included}", but {folder} does not depend on {used}')
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(f'{len(faults)} include(s) against the layering of {map_path}')
    print(f'layering of {root} holds')


main()
