#!/usr/bin/env bash
# Installs Mirabo into a prefix, or removes what an installation put there.
#
#   scripts/install.sh install PREFIX BUILD_DIR
#   scripts/install.sh uninstall PREFIX
#
# The program folder goes to PREFIX/share/mirabo/ as a whole and stays writable: Mirabo keeps
# its settings and output beside its executable. PREFIX/bin holds links to the executables;
# the desktop entry, icons, metainfo, manual pages and bash completion go to their usual
# places under PREFIX/share.
#
# Every file, link and folder an installation makes is listed in
# PREFIX/share/mirabo/.installed-files (one "f|l|d relative-path" a line). A new installation
# replaces only what is listed there; anything else already in its way stops it before it
# writes anything. Uninstalling removes only what is listed, so Mirabo.ini, My_Fractals/ and
# the output folders' contents stay.
set -euo pipefail
shopt -s nullglob

say() { printf 'mirabo install: %s\n' "$*"; }
die() { printf 'mirabo install: %s\n' "$*" >&2; exit 1; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
action=${1:-}
prefix=${2:-}
[ -n "$prefix" ] || die "no PREFIX given"
case $prefix in *$'\n'*) die "PREFIX must not contain a line break" ;; esac
# Relative prefixes are taken from the current folder; the links and entries need it whole.
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
prefix=${prefix%/}
[ -n "$prefix" ] || die "PREFIX / is not supported; use /usr/local or /opt/mirabo"
program=share/mirabo
manifest_rel=$program/.installed-files
manifest=$prefix/$manifest_rel

# What the previous installation listed, as "type path" lines.
declare -A old_type=()
read_manifest() {
  local type path
  [ -f "$manifest" ] || return 0
  while IFS=' ' read -r type path; do
    [ -n "$path" ] && old_type[$path]=$type
  done <"$manifest"
}

# Removes a listed file or link only when it is still what we put there (a file, or a link);
# a folder the user made in its place stays.
remove_entry() { # type relative-path
  local target=$prefix/$2
  case $1 in
    l) [ -L "$target" ] && rm -f "$target" ;;
    f) [ -f "$target" ] && [ ! -L "$target" ] && rm -f "$target" ;;
  esac
  return 0
}

uninstall() {
  [ -f "$manifest" ] || { say "nothing of Mirabo is installed in $prefix"; return 0; }
  read_manifest
  local path
  for path in "${!old_type[@]}"; do
    [ "${old_type[$path]}" = d ] || remove_entry "${old_type[$path]}" "$path"
  done
  rm -f "$manifest" "$prefix/$program/.Mirabo.lock"
  # The converter's resource policy is written by the program itself, never by the user.
  rm -f "$prefix/$program/Data/Converter/policy.xml"
  rmdir "$prefix/$program/Data/Converter" 2>/dev/null || true
  # Folders deepest first; one that still holds the user's files stays.
  local dirs=()
  for path in "${!old_type[@]}"; do
    [ "${old_type[$path]}" = d ] && dirs+=("$path")
  done
  if [ ${#dirs[@]} -gt 0 ]; then
    while IFS= read -r path; do
      if [ "$path" = . ]; then rmdir "$prefix"; else rmdir "$prefix/$path"; fi 2>/dev/null || true
    done < <(printf '%s\n' "${dirs[@]}" | awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2-)
  fi
  say "removed Mirabo from $prefix"
  if [ -d "$prefix/$program" ]; then
    say "your files stay in $prefix/$program:"
    (cd "$prefix/$program" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./|  |' | sort)
  fi
}

# ---------------------------------------------------------------------------------------------
# Installation.

# The desktop entry's Exec value for a path: quoted when it holds a character that the
# entry's command line treats specially, then escaped as a desktop entry string.
exec_value() { # path
  local p=$1
  if [[ $p =~ [[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`] ]]; then
    p=${p//\\/\\\\}
    p=${p//\"/\\\"}
    p=${p//\`/\\\`}
    p=${p//\$/\\\$}
    p="\"$p\""
  fi
  p=${p//%/%%}
  printf '%s' "${p//\\/\\\\}"
}

# The shipped desktop entry with the installed executable's path in Exec and TryExec.
desktop_entry() { # template
  local line exe=$prefix/bin/mirabo
  while IFS= read -r line; do
    case $line in
      Exec=*) line="Exec=$(exec_value "$exe")" ;;
      TryExec=*) line="TryExec=${exe//\\/\\\\}" ;;
    esac
    printf '%s\n' "$line"
  done <"$1"
}

install_all() {
  local build=${1:-}
  [ -n "$build" ] || die "no build folder given"
  local built=$build/Mirabo
  [ -x "$built/mirabo" ] && [ -x "$built/mirabo-render" ] ||
    die "no built program in $built: run 'make' first"
  local version
  version=$("$built/mirabo-render" --version | awk '{ print $NF }')
  [ -n "$version" ] || die "$built/mirabo-render does not tell its version"

  # Everything we ship: destination (relative to the prefix) -> source, and its type.
  local -A src=() type=()
  local -a order=()
  add() { # type destination [source]
    type[$2]=$1
    src[$2]=${3:-}
    order+=("$2")
  }
  local rel d size
  add d "."
  add d share
  add d bin
  add d "$program"
  while IFS= read -r rel; do
    add d "$program/$rel"
  done < <(cd "$root/data" && find . -mindepth 1 -type d -printf '%P\n' | sort)
  # The output folders: the program folder's folders that hold nothing we ship.
  for d in "$built"/*/; do
    d=$(basename "$d")
    [ -d "$root/data/$d" ] || add d "$program/$d"
  done
  while IFS= read -r rel; do
    [ -f "$built/$rel" ] || die "$built/$rel is missing: run 'make' first"
    add f "$program/$rel" "$built/$rel"
  done < <(cd "$root/data" && find . -type f ! -name '.*' -printf '%P\n' | sort)
  add f "$program/mirabo" "$built/mirabo"
  add f "$program/mirabo-render" "$built/mirabo-render"
  add l bin/mirabo ../$program/mirabo
  add l bin/mirabo-render ../$program/mirabo-render
  for d in share/applications share/metainfo share/icons share/icons/hicolor share/man \
    share/man/man1 share/man/man6 share/bash-completion share/bash-completion/completions; do
    add d "$d"
  done
  add f share/applications/mirabo.desktop "$root/desktop/mirabo.desktop"
  add f share/metainfo/org.mirabo.Mirabo.metainfo.xml \
    "$root/desktop/org.mirabo.Mirabo.metainfo.xml"
  for d in "$root"/desktop/icons/*/; do
    size=$(basename "$d")
    add d "share/icons/hicolor/$size"
    add d "share/icons/hicolor/$size/apps"
    for f in "$d"mirabo.*; do
      add f "share/icons/hicolor/$size/apps/$(basename "$f")" "$f"
    done
  done
  add f share/man/man6/mirabo.6 "$root/desktop/man/mirabo.6"
  add f share/man/man1/mirabo-render.1 "$root/desktop/man/mirabo-render.1"
  add f share/bash-completion/completions/mirabo-render "$root/desktop/completion/mirabo-render"

  # Nothing is written before every check has passed.
  read_manifest
  local -a conflicts=() unwritable=()
  local target parent probe
  local -A tried=()
  for rel in "${order[@]}"; do
    target=$prefix/$rel
    [ "$rel" = . ] && target=$prefix
    if [ "${type[$rel]}" = d ]; then
      if [ -e "$target" ] || [ -L "$target" ]; then
        [ -d "$target" ] || conflicts+=("$target (a file where a folder goes)")
      fi
    elif [ -d "$target" ] && [ ! -L "$target" ]; then
      conflicts+=("$target (a folder)")
    elif { [ -e "$target" ] || [ -L "$target" ]; } && [ -z "${old_type[$rel]:-}" ]; then
      conflicts+=("$target")
    fi
    # The nearest existing folder on the way must let us write: tried for real, as
    # permission bits say nothing for root or a read-only file system.
    parent=$target
    [ "${type[$rel]}" = d ] && [ -d "$target" ] || parent=${target%/*}
    while [ ! -e "$parent" ] && [ ! -L "$parent" ]; do parent=${parent%/*}; done
    parent=${parent:-/}
    if [ -d "$parent" ] && [ -z "${tried[$parent]:-}" ]; then
      tried[$parent]=1
      if probe=$(mktemp -d "$parent/.mirabo-install-test.XXXXXX" 2>/dev/null); then
        rmdir "$probe"
      else
        unwritable+=("$parent")
      fi
    fi
  done
  if [ ${#conflicts[@]} -gt 0 ]; then
    printf 'mirabo install: refused: these are in the way and were not installed by Mirabo:\n' >&2
    printf '  %s\n' "${conflicts[@]}" | sort -u >&2
    die "move them away (or remove them) and install again; nothing was changed"
  fi
  if [ ${#unwritable[@]} -gt 0 ]; then
    printf 'mirabo install: cannot write to:\n' >&2
    printf '  %s\n' "${unwritable[@]}" | sort -u >&2
    die "choose a PREFIX you can write to (PREFIX=~/.local is the default), or install as its owner; nothing was changed"
  fi

  # The list is written first, holding the old and the new entries and every folder about
  # to be made, so that an installation that fails half-way can still be uninstalled.
  local -a made=()
  for rel in "${order[@]}"; do
    target=$prefix/$rel
    [ "$rel" = . ] && target=$prefix
    [ "${type[$rel]}" = d ] && [ ! -d "$target" ] && made+=("$rel")
  done
  trap 'printf "mirabo install: stopped part-way; make uninstall PREFIX=%q removes what was copied\n" "$prefix" >&2' ERR
  set -E
  mkdir -p "$prefix/$program"
  write_manifest() { # also-old
    local r
    {
      for r in "${order[@]}"; do
        [ "${type[$r]}" = d ] || printf '%s %s\n' "${type[$r]}" "$r"
      done
      for r in "${made[@]}"; do printf 'd %s\n' "$r"; done
      for r in "${!old_type[@]}"; do
        if [ "${old_type[$r]}" = d ] || { [ "$1" = 1 ] && [ -z "${type[$r]:-}" ]; }; then
          printf '%s %s\n' "${old_type[$r]}" "$r"
        fi
      done
    } | sort -u -k2 >"$manifest.new"
    mv -f "$manifest.new" "$manifest"
  }
  write_manifest 1

  # Folders first, then the program folder's files in one go, then the rest one by one.
  local -a dirs=() bulk=() bulk_targets=()
  for rel in "${order[@]}"; do
    [ "${type[$rel]}" = d ] && [ "$rel" != . ] && dirs+=("$prefix/$rel")
    case $rel in "$program"/*) [ "${type[$rel]}" = f ] && bulk+=("${rel#"$program"/}") &&
      bulk_targets+=("$prefix/$rel") ;; esac
  done
  mkdir -p -- "$prefix" "${dirs[@]}"
  rm -f -- "${bulk_targets[@]}"
  (cd "$built" && tar -cf - -- "${bulk[@]}") | tar -C "$prefix/$program" -xf - --no-same-owner
  chmod 644 -- "${bulk_targets[@]}"
  chmod 755 -- "$prefix/$program/mirabo" "$prefix/$program/mirabo-render"
  for rel in "${order[@]}"; do
    target=$prefix/$rel
    case ${type[$rel]}:$rel in
      d:* | f:"$program"/*) ;;
      l:*)
        rm -f "$target"
        ln -s "${src[$rel]}" "$target" ;;
      f:share/applications/*.desktop) rm -f "$target"; desktop_entry "${src[$rel]}" >"$target" ;;
      f:share/metainfo/* | f:share/man/*)
        rm -f "$target"
        sed "s/@VERSION@/$version/g" "${src[$rel]}" >"$target" ;;
      f:*) rm -f "$target"; cp "${src[$rel]}" "$target" ;;
    esac
    [ "${type[$rel]}" = f ] && [ -f "$target" ] && case $rel in "$program"/*) ;; *) chmod 644 "$target" ;; esac
  done

  # Files an earlier version installed that this one no longer ships.
  for rel in "${!old_type[@]}"; do
    [ "${old_type[$rel]}" = d ] || [ -n "${type[$rel]:-}" ] || remove_entry "${old_type[$rel]}" "$rel"
  done
  write_manifest 0
  trap - ERR
  say "installed Mirabo $version in $prefix"
  say "program folder (settings, My_Fractals, pictures): $prefix/$program"
  case ":$PATH:" in *":$prefix/bin:"*) ;; *) say "note: $prefix/bin is not on your PATH" ;; esac
}

case $action in
  install) install_all "${3:-}" ;;
  uninstall) uninstall ;;
  *) die "usage: scripts/install.sh install PREFIX BUILD_DIR | uninstall PREFIX" ;;
esac
