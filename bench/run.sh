#!/bin/bash
# The benchmark in one command (Debian 12, as root): installs what it needs,
# builds into build-bench/, runs every tool in its own Wine prefixes and
# writes docs/benchmark.md. Arguments go to bench.py, e.g. --runs 7.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh wine wine32:i386 g++-mingw-w64-i686 cmake make util-linux nsis wixl python3

build=${ZLV_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
exec python3 bench/bench.py --build "$build" "$@"
