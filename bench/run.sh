#!/bin/bash
# The benchmark in one command (Debian 12, as root): installs what it needs,
# builds into build-bench/, runs every tool in its own Wine prefixes and
# writes docs/benchmark.md. Arguments go to bench.py, e.g. --runs 7.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(wine wine32:i386 g++-mingw-w64-i686 cmake make util-linux nsis wixl python3)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench: installing ${missing[*]} needs root" >&2
    exit 1
  fi
  dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=${ZLV_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
exec python3 bench/bench.py --build "$build" "$@"
