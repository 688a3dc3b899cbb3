#!/bin/bash
# Renders the real uninstall dialog on the sample installation under Xvfb and
# saves it as docs/dialog.png, then presses OK and saves the dialog in the
# middle of the removal as docs/removal.png: the engine lists 3,000 more
# files, and the trace goes into a pipe that nobody reads, so the run stands
# in the write of a file's line part-way through the files while the window
# goes on answering. Rerunning it reproduces the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/install-packages.sh xvfb x11-utils imagemagick fonts-wine xdotool

prefix="$PWD/build/shot-prefix"
rm -rf "$prefix" "$prefix.lock"
sh cmake/make-wineprefix.sh "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
display=:73
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
cleanup() { wineserver -k >/dev/null 2>&1 || true; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# The X11 driver instead of the null one; the layout itself needs no display.
# With no window manager, Wine draws the caption and frame itself when it
# does not hand the windows to one.
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
# Wine's own fonts (the caption buttons' glyphs among them) where it looks first.
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
wineserver -w
wine build/bin/zlvdemo.exe --layout-only </dev/null >/dev/null

# The dialog's X window, once it shows; then one second for it to settle.
wait_for_dialog() {
  dialog=""
  for _ in $(seq 300); do
    dialog=$(xwininfo -root -tree | awk '/"Installed ZLV-Componets :"/ {print $1; exit}')
    [ -n "$dialog" ] && xwininfo -id "$dialog" | grep -q 'IsViewable' && break
    sleep 0.1
  done
  [ -n "$dialog" ] || { echo "screenshot: the dialog did not appear" >&2; exit 1; }
  sleep 1
}
grab() {
  geometry=$(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%dx%d+%d+%d", w, h, x, y}')
  import -window root -crop "$geometry" +repage "$1"
  echo "saved $1 ($geometry)"
}

(cd "$prefix/drive_c/ZelvaneSetup" && wine "$OLDPWD/build/bin/zlvuninst.exe" </dev/null >/dev/null 2>&1 &)
wait_for_dialog
grab docs/dialog.png

# Esc is Cancel: nothing changes. Then 3,000 more files of the engine's,
# in a section of its name again (SetupAPI joins the two), and OK.
xdotool key --clearmodifiers Escape
for _ in $(seq 100); do xwininfo -id "$dialog" >/dev/null 2>&1 || break; sleep 0.1; done
wineserver -w
setup="$prefix/drive_c/ZelvaneSetup"
data="$prefix/drive_c/Program Files/Korvath/Zelvane/data"
mkdir -p "$data"
{
  printf '\r\n[Core.Engine]\r\n'
  for i in $(seq -w 0 2999); do
    : >"$data/f$i.dat"
    printf 'File = "data", "f%s.dat"\r\n' "$i"
  done
} >>"$setup/zlsetup.inf"
# About a thousand lines fill the pipe; then the run waits in a write.
fifo="$prefix/trace.fifo"
rm -f "$fifo"
mkfifo "$fifo"
sleep 120 <"$fifo" &
reader=$!
(cd "$setup" && wine "$OLDPWD/build/bin/zlvuninst.exe" </dev/null >"$fifo" 2>/dev/null &)
wait_for_dialog
# OK has the focus: Enter presses it.
xdotool key --clearmodifiers Return
sleep 5
# The pointer over the list, as a user's would be: Wine shows what a
# window drew once its program next takes an event.
xdotool mousemove 200 200
sleep 0.3
grab docs/removal.png
kill "$reader" 2>/dev/null || true
