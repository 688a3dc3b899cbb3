#!/bin/sh
# The program imports rdsetup.dll's operations by ordinal only: checks that
# zlvuninst.exe imports from it exactly the seventeen ordinals and no name,
# and that rdsetup.dll exports exactly those ordinals and no name.
# Usage: check-ordinals.sh OBJDUMP BINDIR
objdump=$1
bin=$2
expected="3 4 5 6 8 13 15 26 27 28 29 36 38 39 48 53 54"
status=0

sorted() {
    printf '%s\n' $1 | sort -n -u | tr '\n' ' ' | sed 's/ $//'
}

compare() { # what, got
    want=$(sorted "$expected")
    got=$(sorted "$2")
    if [ "$got" != "$want" ]; then
        echo "FAIL: $1: ordinals [$got], expected [$want]"
        missing=$(printf '%s\n' $want | while read o; do case " $got " in *" $o "*) ;; *) printf '%s ' "$o";; esac; done)
        extra=$(printf '%s\n' $got | while read o; do case " $want " in *" $o "*) ;; *) printf '%s ' "$o";; esac; done)
        [ -n "$missing" ] && echo "      missing: $missing"
        [ -n "$extra" ] && echo "      not expected: $extra"
        status=1
    else
        echo "ok: $1: ordinals [$got]"
    fi
}

# Imports: the rows under "DLL Name: rdsetup.dll" up to the blank line. An
# import by ordinal has the high bit set and no member name.
imports=$("$objdump" -p "$bin/zlvuninst.exe") || { echo "FAIL: cannot read $bin/zlvuninst.exe"; exit 1; }
rows=$(printf '%s\n' "$imports" | awk '
    /DLL Name:/ { inside = (tolower($3) == "rdsetup.dll"); found += inside; next }
    inside && NF == 0 { inside = 0; next }
    inside && /Hint\/Ord/ { next }
    inside { print }
    END { if (!found) print "NO-IMPORT-BLOCK" }')
case $rows in
*NO-IMPORT-BLOCK*) echo "FAIL: zlvuninst.exe imports nothing from rdsetup.dll"; exit 1 ;;
esac
named=$(printf '%s\n' "$rows" | awk '$3 != "<none>" || length($1) != 8 || $1 !~ /^8[0-9a-fA-F]*$/')
if [ -n "$named" ]; then
    echo "FAIL: zlvuninst.exe imports from rdsetup.dll by name:"
    printf '%s\n' "$named"
    status=1
fi
compare "zlvuninst.exe imports from rdsetup.dll" "$(printf '%s\n' "$rows" | awk '{ print $2 }')"

# Exports: the address table's ordinals, and an empty name table.
exports=$("$objdump" -p "$bin/rdsetup.dll") || { echo "FAIL: cannot read $bin/rdsetup.dll"; exit 1; }
names=$(printf '%s\n' "$exports" | awk '
    /\[Name Pointer\/Ordinal\] Table/ && NF == 4 { if ($4 !~ /^0+$/) print "count " $4 }
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[^ \t]/ { inside = 0 }
    inside && NF > 0 { print }')
if [ -n "$names" ]; then
    echo "FAIL: rdsetup.dll exports names:"
    printf '%s\n' "$names"
    status=1
fi
table=$(printf '%s\n' "$exports" | awk '
    /^Export Address Table -- Ordinal Base/ { inside = 1; next }
    inside && NF == 0 { inside = 0; next }
    inside { print }')
if [ -z "$table" ]; then
    echo "FAIL: rdsetup.dll has no export address table"
    exit 1
fi
forwarded=$(printf '%s\n' "$table" | grep -v 'Export RVA$')
if [ -n "$forwarded" ]; then
    echo "FAIL: rdsetup.dll export entries that are not plain exports:"
    printf '%s\n' "$forwarded"
    status=1
fi
compare "rdsetup.dll exports" "$(printf '%s\n' "$table" | sed -n 's/.*+base\[ *\([0-9]*\)\].*/\1/p')"
exit $status
