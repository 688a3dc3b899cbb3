#!/bin/bash
# Installs the Debian packages named as arguments that are not there yet
# (as root; i386 is added for Wine's 32-bit half).
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "installing ${missing[*]} needs root" >&2
  exit 1
fi
dpkg --add-architecture i386
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
# The downloaded packages are not needed once installed, and the disk may be small.
apt-get clean
