#!/bin/sh
# The checker escapes the marks that reorder text (U+200E, U+200F) where the
# ANSI code page spells them: code page 1255, which Wine takes from a Hebrew
# locale. The tests' own code page, 1252, spells neither.
# Usage: codepage.sh BINDIR WINE-RUN WORKDIR
bin=$1
run=$2
work=$3
if ! command -v localedef >/dev/null || [ ! -f /usr/share/i18n/locales/he_IL ]; then
    echo "SKIP: no localedef or no he_IL locale source (Debian's locales package)"
    exit 77
fi
rm -rf "$work" && mkdir -p "$work/locale" || exit 1
# A locale of the build's own: no system setting changes.
localedef -i he_IL -f UTF-8 "$work/locale/he_IL.UTF-8" 2>/dev/null
[ -d "$work/locale/he_IL.UTF-8" ] || { echo "FAIL: localedef made no he_IL.UTF-8"; exit 1; }

# UTF-16 LE with its mark: a name with both marks, a description of one
# Hebrew letter (alef, 0xE0 in code page 1255).
printf '\377\376' >"$work/zlsetup.inf"
printf '[Version]\r\nSignature = "$Windows NT$"\r\n[Setup]\r\nProductKey = "\\Software\\ZelvaneTests\\Checker"\r\n[Groups]\r\nGroup = G\r\n[G]\r\nComponent = C\r\n[C]\r\nName = "a\342\200\216b\342\200\217c"\r\nDescription = "\327\220"\r\n' |
    iconv -f UTF-8 -t UTF-16LE >>"$work/zlsetup.inf" || exit 1

out=$(LOCPATH="$work/locale" LC_ALL=he_IL.UTF-8 sh "$run" "$bin/zlvcheck.exe" "Z:$(printf %s "$work" | tr / '\\')\\zlsetup.inf")
want=$(printf 'name "a<U+200E>b<U+200F>c"  description "\340"')
case $out in
*"$want"*) echo "PASS: the marks escaped, alef printed as the code page's byte" ;;
*) echo "FAIL: not printed: $want"; printf '%s\n' "$out"; exit 1 ;;
esac
rm -rf "$work"
