#!/bin/sh
# Makes sure a private Wine prefix is ready for a run, and (re)creates it when
# it is not: no Mono or Gecko installers, the null graphics driver (no X
# server), and drive T: on a folder of its own so tests can start the program
# at a drive's root.
#
#   make-wineprefix.sh PREFIX [win32|win64]     (win32 when not given)
#
# A prefix is used as it is only when its ready mark was written by this very
# script for this architecture and the system files a run needs are there;
# anything else (a mark of an older script, a deleted msvcrt.dll, a half-made
# prefix) is made anew, under the prefix's lock. Only one prefix of each
# architecture beside PREFIX (wine-template-ARCH) is made by wineboot; the
# others are copies of it that share its program images on disk.
set -e
prefix=$1
arch=${2:-win32}
case $arch in
  win32|win64) ;;
  *) echo "make-wineprefix.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
here=$(dirname "$0")
base=$(dirname "$prefix")
template=$base/wine-template-$arch
want="$(cat "$0" "$here/copy-wineprefix.sh" | sha256sum | cut -d' ' -f1) $arch"

# The libraries every program of the build loads, and the tools the tests
# start; in a 64-bit prefix the 32-bit programs load theirs from syswow64.
needed="kernel32.dll kernelbase.dll ntdll.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll setupapi.dll
        shell32.dll ole32.dll version.dll regsvr32.exe reg.exe cmd.exe"
complete() {
  [ -f "$1/.zlv-ready" ] && [ "$(cat "$1/.zlv-ready")" = "$want" ] || return 1
  dirs="$1/drive_c/windows/system32"
  [ "$arch" = win64 ] && dirs="$dirs $1/drive_c/windows/syswow64"
  for d in $dirs; do
    for f in $needed; do
      [ -s "$d/$f" ] || return 1
    done
  done
  [ -d "$1/drive_t" ] && [ -L "$1/dosdevices/t:" ]
}

# wineboot DIR: a prefix made from nothing.
wineboot_prefix() {
  WINEPREFIX=$1; export WINEPREFIX
  WINEDLLOVERRIDES='mscoree,mshtml='; export WINEDLLOVERRIDES
  WINEDEBUG=-all; export WINEDEBUG
  rm -rf "$1"
  # With wine64 installed, a prefix made without WINEARCH is 64-bit.
  WINEARCH=$arch; export WINEARCH
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  wineserver -w
  # Wine's shell writes the profiles' folder's default to the registry the
  # first time a program asks for that known folder (as the sweep's checks
  # do): written now, a run's snapshot does not find it appear.
  views=-
  [ "$arch" = win64 ] && views="/reg:64 /reg:32"
  for view in $views; do
    [ "$view" = - ] && view=
    wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion' /v Users /t REG_EXPAND_SZ \
      /d '%SystemDrive%\Users' /f $view </dev/null >/dev/null 2>&1
  done
  wineserver -w
  # Wine links the profile's Desktop, Documents, Downloads and the like to
  # the Unix home: a test laying out an installation in one would write into
  # the home of whoever runs it, and a faulty sweep would empty its folders.
  # Each becomes a folder of the prefix's own.
  for link in "$1"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link" && mkdir "$link"
    fi
  done
  mkdir -p "$1/drive_t"
  ln -sfn ../drive_t "$1/dosdevices/t:"
  echo "$want" >"$1/.zlv-ready"
  if ! complete "$1"; then
    echo "make-wineprefix.sh: $1 ($arch) lacks system files after wineboot" >&2
    rm -f "$1/.zlv-ready"
    exit 1
  fi
}

mkdir -p "$base"
exec 9>"$prefix.lock"
flock 9
if complete "$prefix"; then
  # Newer than the script, so the build does not ask again.
  [ "$prefix/.zlv-ready" -nt "$0" ] || touch "$prefix/.zlv-ready"
  exit 0
fi

# A damaged prefix may still have a server: it goes with the prefix.
[ -d "$prefix" ] && { WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; }
rm -rf "$prefix"

# One template at a time, and none changes while it is copied.
exec 8>"$base/wine-template.lock"
flock 8
if ! complete "$template"; then
  wineboot_prefix "$template"
  # Wine's 32-bit images are the same in both architectures' templates.
  set --
  for t in "$base/wine-template-win32" "$base/wine-template-win64"; do
    [ -d "$t/drive_c" ] && set -- "$@" "$t/drive_c"
  done
  [ $# -lt 2 ] || sh "$here/copy-wineprefix.sh" --share "$@"
fi
# Whole or not at all: a copy cut short is never taken for the prefix (and
# its name is not one a run takes for a prefix).
new=$base/.zlv-copy-$(basename "$prefix")
sh "$here/copy-wineprefix.sh" "$template" "$new"
mv "$new" "$prefix"
touch "$prefix/.zlv-ready"
