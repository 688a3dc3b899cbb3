#!/bin/sh
# Copies a Wine prefix without copying Wine's program images: each prefix
# holds its own copy of every system library (about 0.6 GB, 1.3 GB in a
# 64-bit prefix), and a build's many prefixes filled a small disk.
#
#   copy-wineprefix.sh FROM TO       TO becomes a prefix like FROM
#   copy-wineprefix.sh --share DIR...   identical images under the DIRs
#                                       become one file on disk
#
# Images are hard links: Wine never writes them, and a program that deletes
# one removes only its own prefix's name for it. Everything else is a copy of
# its own, the registry above all: the server writes a hive that has more
# than one link in place, so a linked hive would be every prefix's.
set -e
images='dll|exe|sys|drv|vxd|ocx|cpl|acm|tlb|ds|nls|mod|msstyles|icm'

if [ "$1" = --share ]; then
  shift
  # The image with the most links stays: the one the copies already share.
  exec hardlink -q -m -c -i "\\.($images)\$" "$@"
fi

from=$1
to=$2
[ -d "$from" ] || { echo "copy-wineprefix.sh: no prefix $from" >&2; exit 2; }
rm -rf "$to"
cp -a -l "$from" "$to"
find "$to" -type f -regextype posix-extended ! -iregex ".*\\.($images)" -exec sh -c '
  for f; do cp -p "$f" "$f.zlvcopy" && mv -f "$f.zlvcopy" "$f"; done' sh {} +
