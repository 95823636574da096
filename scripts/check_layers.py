#!/usr/bin/env python3
"""The shape of the source tree, checked on every `make test` (ARCHITECTURE.md says why).

    scripts/check_layers.py [SOURCE_FOLDER]      (default: src/ of this repository)

Fails (exit status 1, one line on standard error for each fault) when
  - the folders of the source folder include each other in a circle: a file of folder A
    includes "B/...", one of B includes "C/..." ... and one of them includes "A/...". Each
    circle is printed with the include lines that close it;
  - a file of numbers/, simd/, deep/ or engine/ includes an SDL or OpenGL header itself.
A folder that does not exist counts as empty. Exit status 2 for a source folder that is not
there. Only the standard library of Python is used.
"""

import os
import re
import sys

# Folders whose code is computed without a window: no SDL, no OpenGL.
WINDOWLESS = ("numbers", "simd", "deep", "engine")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def is_window_header(path):
    """SDL's and OpenGL's headers, however they are spelled."""
    first = path.split("/")[0]
    name = path.split("/")[-1].lower()
    if first in ("SDL", "SDL2", "GL", "GLES", "GLES2", "GLES3", "EGL", "KHR"):
        return True
    return name.startswith("sdl") or name in ("gl.h", "glu.h", "glext.h", "glx.h")


def scan(root):
    """Folder edges {(a, b): [where, ...]} and the window includes of windowless folders."""
    folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    edges = {}
    window = []
    for folder in sorted(folders):
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(base, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(2)
                        where = "%s:%d includes %s" % (shown, number, target)
                        if folder in WINDOWLESS and is_window_header(target):
                            window.append(where)
                        first = target.split("/")[0]
                        if m.group(1) == '"' and "/" in target and first in folders \
                                and first != folder:
                            edges.setdefault((folder, first), []).append(where)
    return folders, edges, window


def circles(folders, edges):
    """The strongly connected groups of more than one folder (Tarjan), each sorted."""
    after = {f: sorted(b for (a, b) in edges if a == f) for f in folders}
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in after[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for f in sorted(folders):
        if f not in index:
            visit(f)
    return sorted(groups)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = argv[1] if len(argv) > 1 else os.path.join(here, "..", "src")
    if not os.path.isdir(root):
        print("check_layers: no source folder %s" % root, file=sys.stderr)
        return 2
    folders, edges, window = scan(root)
    faults = 0
    for group in circles(folders, edges):
        faults += 1
        print("check_layers: folders include each other in a circle: %s" % " ".join(group),
              file=sys.stderr)
        for (a, b), places in sorted(edges.items()):
            if a in group and b in group:
                more = " (and %d more)" % (len(places) - 1) if len(places) > 1 else ""
                print("    %s -> %s: %s%s" % (a, b, places[0], more), file=sys.stderr)
    for where in window:
        faults += 1
        print("check_layers: SDL or OpenGL in windowless code: %s" % where, file=sys.stderr)
    if faults:
        return 1
    print("check_layers: %d folders, %d include links between them, no circle"
          % (len(folders), len(edges)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
