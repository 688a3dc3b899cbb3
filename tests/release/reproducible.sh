#!/bin/bash
# On the host: two release builds of the same commit, in folders of different
# names and depths, give the same bytes: the zip, its SHA256SUMS, every
# shipped binary and every compiled resource. The zip holds what it should,
# and its SHA256SUMS checks.
#
#   reproducible.sh SOURCE-DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d /tmp/zlvrelease.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
export ZLV_RELEASE_JOBS=${ZLV_RELEASE_JOBS:-4}
bash "$src/scripts/release.sh" --work "$tmp/a" --out "$tmp/dist-a" >/dev/null
bash "$src/scripts/release.sh" --work "$tmp/second/build-folder" --out "$tmp/dist-b" >/dev/null

fail=0
same() {
  if ! cmp -s "$1" "$2"; then
    echo "differ: $1 $2"
    fail=1
  fi
}
zips=("$tmp"/dist-a/zelvane-uninstaller-*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "no zip in $tmp/dist-a"; exit 1; }
name=$(basename "${zips[0]}" .zip)
same "$tmp/dist-a/$name.zip" "$tmp/dist-b/$name.zip"
same "$tmp/dist-a/SHA256SUMS" "$tmp/dist-b/SHA256SUMS"
for f in zlvuninst.exe rdsetup.dll zlvcheck.exe; do
  same "$tmp/a/bin/$f" "$tmp/second/build-folder/bin/$f"
done
(cd "$tmp/a/build" && find . -name '*.rc.res' | sort) >"$tmp/res"
[ -s "$tmp/res" ] || { echo "no compiled resources found"; fail=1; }
while read -r r; do
  same "$tmp/a/build/$r" "$tmp/second/build-folder/build/$r"
done <"$tmp/res"
for d in "$tmp/a" "$tmp/second/build-folder"; do
  if grep -l -a -F "$d" "$d"/bin/*; then
    echo "a build path is in the binaries above"
    fail=1
  fi
done

(cd "$tmp/dist-a" && sha256sum -c --quiet SHA256SUMS) || fail=1
mkdir "$tmp/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$tmp/dist-a/$name.zip" "$tmp/unpacked"
want="$name/zlvuninst.exe $name/rdsetup.dll $name/zlvcheck.exe $name/samples/zlsetup.inf $name/docs/zlsetup-inf.md $name/README.txt $name/SHA256SUMS"
got=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$tmp/dist-a/$name.zip")
if [ "$got" != "$want" ]; then
  echo "zip holds: $got"
  echo "expected:  $want"
  fail=1
fi
(cd "$tmp/unpacked/$name" && sha256sum -c --quiet SHA256SUMS) || fail=1
# As committed: the release builds the commit, not the working tree.
for f in samples/zlsetup.inf docs/zlsetup-inf.md; do
  git -C "$src" show "HEAD:$f" >"$tmp/committed"
  same "$tmp/unpacked/$name/$f" "$tmp/committed"
done
[ $fail -eq 0 ] && echo "release $name: two builds byte-identical"
exit $fail
