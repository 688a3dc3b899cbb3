#!/bin/bash
# Installs what the build needs (Debian 12, as root) and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh wine wine32:i386 g++-mingw-w64-i686 cmake make googletest util-linux

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
