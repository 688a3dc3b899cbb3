#!/bin/bash
# Installs what the build needs (Debian 12, as root) and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

# wine64 gives the 64-bit test prefixes (the program as on 64-bit Windows);
# python3 and git build the release in its test, osslsigncode and openssl
# sign it and check the signatures; locales holds the sources of the Japanese,
# Chinese and Korean locales that the code-page runs compile into build/, and the
# Hebrew one of the checker's code-page test.
bash scripts/install-packages.sh wine wine32:i386 wine64 g++-mingw-w64-i686 cmake make googletest util-linux \
  python3 git osslsigncode openssl locales

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
