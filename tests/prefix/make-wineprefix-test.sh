#!/bin/bash
# On the host: cmake/make-wineprefix.sh uses a prefix only when it is whole
# and its own, and makes it anew otherwise, with WINEARCH set. Wine itself is
# replaced by stand-ins that log each wineboot and lay out the system files,
# so each case costs milliseconds instead of a real wineboot.
#
#   make-wineprefix-test.sh SOURCE-DIR
set -euo pipefail
script=$1/cmake/make-wineprefix.sh
tmp=$(mktemp -d /tmp/zlvprefix.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
log=$tmp/wineboot.log
export ZLV_STUB_LOG=$log
cat >"$tmp/bin/wineboot" <<'STUB'
#!/bin/sh
echo "wineboot WINEARCH=$WINEARCH" >>"$ZLV_STUB_LOG"
[ -n "${ZLV_STUB_BROKEN:-}" ] && exit 0
dirs="$WINEPREFIX/drive_c/windows/system32"
[ "$WINEARCH" = win64 ] && dirs="$dirs $WINEPREFIX/drive_c/windows/syswow64"
for d in $dirs; do
  mkdir -p "$d"
  for f in kernel32.dll kernelbase.dll ntdll.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll setupapi.dll \
           shell32.dll ole32.dll version.dll regsvr32.exe reg.exe cmd.exe; do
    echo "$WINEARCH" >"$d/$f"
  done
done
mkdir -p "$WINEPREFIX/dosdevices"
STUB
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/wineserver"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/wine"
chmod +x "$tmp/bin/"*
export PATH="$tmp/bin:$PATH"

prefix=$tmp/prefix
fail=0
boots() { if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi; }
# expect NAME BOOTS [LAST-ARCH]: wineboot ran BOOTS times so far, the last time with LAST-ARCH.
expect() {
  local got
  got=$(boots)
  if [ "$got" != "$2" ]; then
    echo "FAIL $1: wineboot ran $got times, expected $2"; fail=1; return
  fi
  if [ -n "${3:-}" ] && [ "$(tail -n1 "$log")" != "wineboot WINEARCH=$3" ]; then
    echo "FAIL $1: last wineboot was '$(tail -n1 "$log")', expected WINEARCH=$3"; fail=1; return
  fi
  echo "ok   $1"
}
digest=$(sha256sum <"$script" | cut -d' ' -f1)

sh "$script" "$prefix" win64
expect "a new prefix is made with its architecture" 1 win64
[ "$(cat "$prefix/.zlv-ready")" = "$digest win64" ] || { echo "FAIL the ready mark: $(cat "$prefix/.zlv-ready")"; fail=1; }
[ -L "$prefix/dosdevices/t:" ] || { echo "FAIL no drive T:"; fail=1; }

sh "$script" "$prefix" win64
expect "a whole prefix of its own is used as it is" 1

touch "$prefix/drive_c/left-behind"
rm "$prefix/drive_c/windows/syswow64/msvcrt.dll"
sh "$script" "$prefix" win64
expect "a 32-bit system library missing: made anew" 2 win64
[ -s "$prefix/drive_c/windows/syswow64/msvcrt.dll" ] || { echo "FAIL msvcrt.dll not back"; fail=1; }
[ ! -e "$prefix/drive_c/left-behind" ] || { echo "FAIL the old prefix was kept"; fail=1; }

: >"$prefix/drive_c/windows/system32/kernel32.dll"
sh "$script" "$prefix" win64
expect "an emptied system library: made anew" 3 win64

echo "0000 win64" >"$prefix/.zlv-ready"
sh "$script" "$prefix" win64
expect "a ready mark of another script: made anew" 4 win64

sh "$script" "$prefix"
expect "another architecture (win32 when none is given): made anew" 5 win32
[ ! -e "$prefix/drive_c/windows/syswow64" ] || { echo "FAIL the 64-bit prefix was kept"; fail=1; }

rm -f "$prefix/.zlv-ready"
sh "$script" "$prefix" win32
expect "no ready mark: made anew" 6 win32

rm -rf "$prefix"
if ZLV_STUB_BROKEN=1 sh "$script" "$prefix" win32 2>/dev/null; then
  echo "FAIL a wineboot that made nothing passed"; fail=1
elif [ -e "$prefix/.zlv-ready" ]; then
  echo "FAIL a half-made prefix is marked ready"; fail=1
else
  echo "ok   a wineboot that makes no system files fails and marks nothing"
fi

if sh "$script" "$prefix" win16 2>/dev/null; then
  echo "FAIL an unknown architecture passed"; fail=1
else
  echo "ok   an unknown architecture is refused"
fi
exit $fail
