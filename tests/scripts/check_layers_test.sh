#!/usr/bin/env bash
# The layer check (scripts/check_layers.py) on small made-up source trees: each case is a tree
# described by "file: line" pairs, the exit status expected, and a text its report must hold.
set -u
check=${1:?usage: check_layers_test.sh path/to/check_layers.py}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME "path|line" ... : a source folder of those files, each holding its one line
tree() {
  local root=$work/$1
  shift
  mkdir -p "$root"
  local entry
  for entry in "$@"; do
    mkdir -p "$root/$(dirname "${entry%%|*}")"
    printf '%s\n' "${entry#*|}" >>"$root/${entry%%|*}"
  done
}

# expect NAME STATUS TEXT : the check on tree NAME ends with STATUS and says TEXT
expect() {
  local out status
  out=$(python3 "$check" "$work/$1" 2>&1)
  status=$?
  if [ "$status" != "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $1: status $status (expected $2), output:"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

# Downward only, a folder including itself, and no deep folder at all: fine.
tree clean 'app/main.cpp|#include "engine/fractal.h"' 'app/main.cpp|#include "core/ini.h"' \
  'engine/fractal.cpp|#include "engine/fractal.h"' 'engine/fractal.h|#include "core/ini.h"' \
  'core/ini.h|#include <string>'
expect clean 0 "no circle"

# A circle through three folders, none of which includes the other directly both ways.
tree circle3 'a/x.cpp|#include "b/y.h"' 'b/y.h|#include "c/z.h"' 'c/z.h|#include "a/w.h"' \
  'a/w.h|// nothing'
expect circle3 1 "circle: a b c"
expect circle3 1 "c/z.h:1 includes a/w.h"

# Two folders that include each other, beside a clean third one.
tree pair 'engine/f.cpp|#include "output/w.h"' 'output/w.cpp|#include "engine/f.h"' \
  'core/s.cpp|#include <vector>'
expect pair 1 "circle: engine output"

# SDL or OpenGL inside windowless folders, however spelled; a windowed folder may use them.
tree sdl_engine 'engine/a.cpp|#include <SDL2/SDL.h>'
expect sdl_engine 1 "windowless code: engine/a.cpp:1 includes SDL2/SDL.h"
tree gl_deep 'deep/orbit.cpp|#  include <GL/gl.h>'
expect gl_deep 1 "deep/orbit.cpp:1 includes GL/gl.h"
tree sdl_numbers 'numbers/n.h|#include "SDL_stdinc.h"'
expect sdl_numbers 1 "numbers/n.h:1 includes SDL_stdinc.h"
tree sdl_app 'app/a.cpp|#include <SDL2/SDL.h>' 'console/c.cpp|#include <SDL2/SDL_opengl.h>'
expect sdl_app 0 "no circle"

# No source folder: a usage fault, not a pass.
expect missing 2 "no source folder"

[ "$failures" = 0 ] && echo "check_layers: every case as expected"
exit $((failures > 0))
