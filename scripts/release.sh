#!/bin/bash
# Builds the release from a clean tree of the current commit (git archive, a
# fresh build folder) and writes dist/zelvane-uninstaller-<version>.zip and
# dist/SHA256SUMS. Two runs on the same commit give the same bytes wherever
# they build: no time stamps, no build paths, fixed file order and times.
#
#   bash scripts/release.sh [--out DIR] [--work DIR]
#
# --out: where the zip and SHA256SUMS go (default dist/); --work: the folder
# it builds in (default a temporary one, removed afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/dist
work=
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: bash scripts/release.sh [--out DIR] [--work DIR]" >&2; exit 2 ;;
  esac
done
bash scripts/install-packages.sh g++-mingw-w64-i686 cmake make git python3

commit=$(git rev-parse --verify HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: uncommitted changes are left out; building commit $commit" >&2
fi
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
src=$work/src build=$work/build stage=$work/stage
rm -rf "$src" "$build" "$stage"
mkdir -p "$src" "$stage"
git archive --format=tar "$commit" | tar -x -C "$src"

# Time of the commit for anything that wants a date; UTC and the C locale
# for the tools.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${ZLV_RELEASE_JOBS:-$(nproc)}" --target zlvuninst rdsetup zlvcheck >/dev/null

version=$(sed -n 's/^#define ZLV_VERSION_\(MAJOR\|MINOR\|PATCH\) *\([0-9]*\)$/\2/p' "$build/generated/zlvversion.h" |
          paste -sd.)
name=zelvane-uninstaller-$version
dir=$stage/$name
mkdir -p "$dir/samples" "$dir/docs"
cp "$build/bin/zlvuninst.exe" "$build/bin/rdsetup.dll" "$build/bin/zlvcheck.exe" "$dir/"
cp "$src/samples/zlsetup.inf" "$dir/samples/"
cp "$src/docs/zlsetup-inf.md" "$dir/docs/"
sed "s/@VERSION@/$version/" "$src/scripts/release-readme.txt" >"$dir/README.txt"
files="zlvuninst.exe rdsetup.dll zlvcheck.exe samples/zlsetup.inf docs/zlsetup-inf.md README.txt"
(cd "$dir" && sha256sum $files >SHA256SUMS)

# The zip by hand: the files in this order, each with the commit's time and
# the same attributes, nothing of the machine that made it.
rm -f "$out/$name.zip"
python3 - "$dir" "$name" "$out/$name.zip" $files SHA256SUMS <<'PY'
import os, sys, time, zipfile
src, top, dest, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(dest, "w") as z:
    for n in names:
        info = zipfile.ZipInfo(top + "/" + n, date_time=stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        with open(os.path.join(src, n), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
PY
(cd "$out" && sha256sum "$name.zip" >SHA256SUMS)
# The binaries as built, for a comparison of two builds.
mkdir -p "$work/bin"
cp "$dir/zlvuninst.exe" "$dir/rdsetup.dll" "$dir/zlvcheck.exe" "$work/bin/"
echo "release: $out/$name.zip (commit $commit)"
cat "$out/SHA256SUMS"
