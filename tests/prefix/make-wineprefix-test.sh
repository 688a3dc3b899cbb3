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
# The 32-bit images are alike in both architectures, as Wine's are.
if [ "$WINEARCH" = win64 ]; then
  dirs="system32:x86_64 syswow64:i386"
else
  dirs="system32:i386"
fi
for d in $dirs; do
  mkdir -p "$WINEPREFIX/drive_c/windows/${d%%:*}"
  for f in kernel32.dll kernelbase.dll ntdll.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll setupapi.dll \
           shell32.dll ole32.dll version.dll regsvr32.exe reg.exe cmd.exe; do
    echo "${d#*:} $f" >"$WINEPREFIX/drive_c/windows/${d%%:*}/$f"
  done
done
echo "WINE REGISTRY" >"$WINEPREFIX/system.reg"
mkdir -p "$WINEPREFIX/dosdevices"
STUB
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/wineserver"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/wine"
chmod +x "$tmp/bin/"*
export PATH="$tmp/bin:$PATH"

prefix=$tmp/prefix
other=$tmp/other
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
# anew NAME BOOTS [LAST-ARCH]: as expect, and the prefix was made anew, not kept.
anew() {
  if [ -e "$prefix/drive_c/left-behind" ]; then
    echo "FAIL $1: the old prefix was kept"; fail=1; return
  fi
  expect "$@"
}
inode() { stat -c %i "$1"; }
digest=$(cat "$script" "$(dirname "$script")/copy-wineprefix.sh" | sha256sum | cut -d' ' -f1)

sh "$script" "$prefix" win64
expect "a new prefix is made with its architecture" 1 win64
[ "$(cat "$prefix/.zlv-ready")" = "$digest win64" ] || { echo "FAIL the ready mark: $(cat "$prefix/.zlv-ready")"; fail=1; }
[ -L "$prefix/dosdevices/t:" ] || { echo "FAIL no drive T:"; fail=1; }

sh "$script" "$prefix" win64
expect "a whole prefix of its own is used as it is" 1

sh "$script" "$other" win64
expect "a second prefix of the architecture is a copy: no wineboot" 1
if [ "$(inode "$other/drive_c/windows/syswow64/msvcrt.dll")" != "$(inode "$prefix/drive_c/windows/syswow64/msvcrt.dll")" ]; then
  echo "FAIL the second prefix has images of its own on disk"; fail=1
fi
# The server writes a hive with more than one link in place.
if [ "$(inode "$other/system.reg")" = "$(inode "$prefix/system.reg")" ] ||
   [ "$(inode "$other/.zlv-ready")" = "$(inode "$prefix/.zlv-ready")" ]; then
  echo "FAIL the second prefix shares its registry or its mark"; fail=1
fi

touch "$prefix/drive_c/left-behind"
rm "$prefix/drive_c/windows/syswow64/msvcrt.dll"
sh "$script" "$prefix" win64
anew "a 32-bit system library deleted: made anew from the template" 1
[ -s "$prefix/drive_c/windows/syswow64/msvcrt.dll" ] || { echo "FAIL msvcrt.dll not back"; fail=1; }
[ -s "$other/drive_c/windows/syswow64/msvcrt.dll" ] || { echo "FAIL deleting one prefix's image reached another"; fail=1; }

# Emptied in place, it is emptied in the template too.
touch "$prefix/drive_c/left-behind"
: >"$prefix/drive_c/windows/system32/kernel32.dll"
sh "$script" "$prefix" win64
anew "an emptied system library: made anew from a new template" 2 win64
[ -s "$prefix/drive_c/windows/system32/kernel32.dll" ] || { echo "FAIL kernel32.dll still empty"; fail=1; }

touch "$prefix/drive_c/left-behind"
echo "0000 win64" >"$prefix/.zlv-ready"
sh "$script" "$prefix" win64
anew "a ready mark of another script: made anew" 2

touch "$prefix/drive_c/left-behind"
rm -f "$prefix/.zlv-ready"
echo "0000 win64" >"$tmp/wine-template-win64/.zlv-ready"
sh "$script" "$prefix" win64
anew "no ready mark, and a template of another script: both made anew" 3 win64

touch "$prefix/drive_c/left-behind"
sh "$script" "$prefix"
anew "another architecture (win32 when none is given): made anew" 4 win32
[ ! -e "$prefix/drive_c/windows/syswow64" ] || { echo "FAIL the 64-bit prefix was kept"; fail=1; }
if [ "$(inode "$prefix/drive_c/windows/system32/user32.dll")" != "$(inode "$tmp/wine-template-win64/drive_c/windows/syswow64/user32.dll")" ]; then
  echo "FAIL the 32-bit images are on disk twice"; fail=1
fi
if [ "$(inode "$prefix/drive_c/windows/system32/ntdll.dll")" = "$(inode "$tmp/wine-template-win64/drive_c/windows/system32/ntdll.dll")" ]; then
  echo "FAIL a 32-bit image became a 64-bit one"; fail=1
fi

rm -rf "$prefix" "$tmp/wine-template-win32"
if ZLV_STUB_BROKEN=1 sh "$script" "$prefix" win32 2>/dev/null; then
  echo "FAIL a wineboot that made nothing passed"; fail=1
elif [ -e "$prefix/.zlv-ready" ] || [ -e "$prefix" ]; then
  echo "FAIL a half-made prefix is there"; fail=1
else
  echo "ok   a wineboot that makes no system files fails and marks nothing"
fi

if sh "$script" "$prefix" win16 2>/dev/null; then
  echo "FAIL an unknown architecture passed"; fail=1
else
  echo "ok   an unknown architecture is refused"
fi
exit $fail
