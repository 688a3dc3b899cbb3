#!/bin/bash
# On the host, with a certificate authority made for this run and thrown
# away after it: a signed release verifies against that authority, a changed
# byte does not, the signed programs still do the main job under Wine (the
# demo's headless run beside them), and removing the signatures gives the
# unsigned release's binaries byte for byte. A time stamp from a local
# time-stamp server keeps the signatures valid once the certificate has
# expired; without one they are not. The release names its signer (subject,
# SHA-256 fingerprint) and signs SHA256SUMS, and the verification steps the
# READMEs give reject every tampering in the table below and accept the
# untouched release. A wrong password, a certificate not for code signing,
# expired or not yet valid, a key that is not the certificate's, a missing
# file, and a time-stamp server that stops answering halfway leave no zip.
# The password is on no command line and in no output.
#
#   signed.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$1 build=$2
tmp=$(mktemp -d /tmp/zlvsigned.XXXXXX)
prefix=$build/release-signed-prefix
tsapids=()
# The demo's prefix, wiped before and after (with any server of its own).
wipe_prefix() {
  if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf "$prefix" "$prefix.lock"
}
cleanup() {
  for p in "${tsapids[@]}"; do kill "$p" 2>/dev/null || true; done
  wipe_prefix
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
wipe_prefix
export ZLV_RELEASE_JOBS=${ZLV_RELEASE_JOBS:-4}
# The time-stamp server is on this machine, whatever proxy is set.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

fail=0
bad() {
  echo "FAILED: $*"
  fail=1
}

# The authority, a code-signing certificate (valid one day), another one, a
# web server's and a time-stamp server's, all issued by it; and code-signing
# certificates that expired yesterday and that become valid tomorrow. The
# password goes into its file by a builtin, so no command line carries it.
keys=$tmp/keys
mkdir "$keys"
password="zlv-pw-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$keys/password.txt"
printf 'not-%s\n' "$password" >"$keys/wrong.txt"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.crt" -days 3 \
  -subj "/CN=Zelvane test authority" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
# openssl ca, for certificates with dates other than from now on.
touch "$keys/index.txt"
od -An -N8 -tx1 /dev/urandom | tr -d ' \n' >"$keys/ca.serial"
cat >"$keys/ca.cnf" <<EOF
[ ca ]
default_ca = authority
[ authority ]
database = $keys/index.txt
new_certs_dir = $keys
certificate = $keys/ca.crt
private_key = $keys/ca.key
serial = $keys/ca.serial
default_md = sha256
policy = anything
unique_subject = no
[ anything ]
commonName = supplied
EOF
# issue NAME EXTENDED-KEY-USAGE [FROM TO]: NAME.key, NAME.crt and NAME.pfx
# with the chain; valid one day from now, or from FROM to TO (seconds since
# 1970).
issue() {
  openssl req -newkey rsa:2048 -nodes -keyout "$keys/$1.key" -out "$keys/$1.csr" -subj "/CN=Korvath test $1" \
    2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$2" >"$keys/$1.ext"
  if [ $# -eq 4 ]; then
    openssl ca -batch -notext -config "$keys/ca.cnf" -in "$keys/$1.csr" -extfile "$keys/$1.ext" \
      -startdate "$(date -u -d "@$3" +%Y%m%d%H%M%SZ)" -enddate "$(date -u -d "@$4" +%Y%m%d%H%M%SZ)" \
      -out "$keys/$1.crt" 2>/dev/null
  else
    openssl x509 -req -in "$keys/$1.csr" -CA "$keys/ca.crt" -CAkey "$keys/ca.key" -days 1 -extfile "$keys/$1.ext" \
      -set_serial "0x$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')" -out "$keys/$1.crt" 2>/dev/null
  fi
  openssl pkcs12 -export -out "$keys/$1.pfx" -inkey "$keys/$1.key" -in "$keys/$1.crt" -certfile "$keys/ca.crt" \
    -passout "file:$keys/password.txt"
}
now=$(date +%s)
issue signer codeSigning
issue other codeSigning
issue web serverAuth
issue tsa critical,timeStamping
issue expired codeSigning $((now - 3 * 86400)) $((now - 86400))
issue future codeSigning $((now + 86400)) $((now + 2 * 86400))
# The signer's certificate with the other one's key (-nocerts, or openssl
# looks for the key's own certificate).
cat "$keys/signer.crt" "$keys/ca.crt" >"$keys/mismatched.certs"
openssl pkcs12 -export -out "$keys/mismatched.pfx" -inkey "$keys/other.key" -nocerts \
  -certfile "$keys/mismatched.certs" -passout "file:$keys/password.txt" 2>/dev/null
# named NAME: NAME.crt as the release names it.
named() {
  local crt=$keys/$1.crt
  printf '%s, valid from %s to %s' \
    "$(openssl x509 -in "$crt" -noout -subject -nameopt RFC2253 | sed 's/^subject=//')" \
    "$(openssl x509 -in "$crt" -noout -startdate -dateopt iso_8601 | sed 's/^notBefore=//')" \
    "$(openssl x509 -in "$crt" -noout -enddate -dateopt iso_8601 | sed 's/^notAfter=//')"
}
fingerprint() {
  openssl x509 -in "$keys/$1.crt" -noout -fingerprint -sha256 | sed 's/^[^=]*=//'
}
echo 01 >"$keys/tsa.serial"
cat >"$keys/tsa.cnf" <<EOF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $keys/tsa.serial
signer_cert = $keys/tsa.crt
certs = $keys/ca.crt
signer_key = $keys/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
# tsa NAME [ANSWERS]: a time-stamp server; its URL in NAME.url.
tsa() {
  python3 "$src/tests/release/tsa.py" "$keys/tsa.cnf" "$keys/$1.port" ${2:-} &
  tsapids+=($!)
  for _ in $(seq 100); do
    [ -f "$keys/$1.port" ] && break
    sleep 0.1
  done
  [ -f "$keys/$1.port" ] || { echo "the time-stamp server did not start"; exit 1; }
  echo "http://127.0.0.1:$(cat "$keys/$1.port")/" >"$keys/$1.url"
}
tsa good
tsa halfway 1

# Every osslsigncode and openssl that the release runs leaves its command
# line in argv.log.
mkdir "$tmp/spy"
for tool in osslsigncode openssl; do
  real=$(command -v $tool)
  printf '#!/bin/sh\nprintf "%%s\\n" "%s $*" >>"%s"\nexec "%s" "$@"\n' "$tool" "$tmp/argv.log" "$real" \
    >"$tmp/spy/$tool"
  chmod +x "$tmp/spy/$tool"
done
# release NAME ARGS...: the release into $tmp/NAME (work) and $tmp/dist-NAME,
# its output in $tmp/NAME.out; the exit status is the release's.
release() {
  local name=$1
  shift
  PATH=$tmp/spy:$PATH bash "$src/scripts/release.sh" --work "$tmp/$name" --out "$tmp/dist-$name" "$@" \
    </dev/null >"$tmp/$name.out" 2>&1
}
nozip() {
  if [ -n "$(ls -A "$tmp/dist-$1" 2>/dev/null)" ]; then
    bad "$1: the failed release left $(ls -A "$tmp/dist-$1")"
  fi
}

# The inputs that stop a signed release before it builds: the message names
# what is wrong, and a certificate by its subject and dates.
while IFS='|' read -r case args says; do
  rc=0
  release "$case" $args || rc=$?
  if [ $rc -ne 1 ] || ! grep -qF "$says" "$tmp/$case.out" || ! grep -qF "no zip written" "$tmp/$case.out"; then
    bad "$case: exit status $rc, expected 1 and \"$says\":"
    cat "$tmp/$case.out"
  fi
  [ ! -e "$tmp/$case/build" ] || bad "$case: refused only once the build had begun"
  nozip "$case"
done <<EOF
wrong-password|--sign $keys/signer.pfx --password-file $keys/wrong.txt|wrong password for the certificate file $keys/signer.pfx
not-code-signing|--sign $keys/web.pfx --password-file $keys/password.txt|$keys/web.pfx ($(named web)) is not for code signing: its extended key usage is TLS Web Server Authentication
expired|--sign $keys/expired.pfx --password-file $keys/password.txt|the certificate in $keys/expired.pfx ($(named expired)) has expired
not-yet-valid|--sign $keys/future.pfx --password-file $keys/password.txt|the certificate in $keys/future.pfx ($(named future)) is not valid yet
key-of-another-certificate|--sign $keys/mismatched.pfx --password-file $keys/password.txt|the private key in $keys/mismatched.pfx does not match its certificate ($(named signer))
no-certificate|--sign $keys/none.pfx --password-file $keys/password.txt|the certificate file $keys/none.pfx does not exist
no-password-file|--sign $keys/signer.pfx --password-file $keys/none.txt|the password file $keys/none.txt does not exist
EOF

# The time-stamp server answers for zlvuninst.exe and then no more: the
# release stops at rdsetup.dll, and nothing half signed is written.
signing=(--sign "$keys/signer.pfx" --password-file "$keys/password.txt")
rc=0
release halfway "${signing[@]}" --timestamp "$(cat "$keys/halfway.url")" || rc=$?
if [ $rc -eq 0 ] || ! grep -qF "signing rdsetup.dll failed (time-stamp server" "$tmp/halfway.out"; then
  bad "halfway: exit status $rc, expected the signing of rdsetup.dll to fail:"
  cat "$tmp/halfway.out"
fi
nozip halfway

release unsigned || { bad "the unsigned release failed"; cat "$tmp/unsigned.out"; exit 1; }
release signed "${signing[@]}" ||
  { bad "the signed release failed"; cat "$tmp/signed.out"; exit 1; }
release stamped "${signing[@]}" --timestamp "$(cat "$keys/good.url")" ||
  { bad "the time-stamped release failed"; cat "$tmp/stamped.out"; exit 1; }

zips=("$tmp"/dist-unsigned/zelvane-uninstaller-*.zip)
name=$(basename "${zips[0]}" .zip)
for r in unsigned signed stamped; do
  (cd "$tmp/dist-$r" && sha256sum -c --quiet SHA256SUMS) || bad "$r: the zip's digest"
  mkdir "$tmp/unpacked-$r"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
    "$tmp/dist-$r/$name.zip" "$tmp/unpacked-$r"
  (cd "$tmp/unpacked-$r/$name" && sha256sum -c --quiet SHA256SUMS) || bad "$r: SHA256SUMS in the zip"
done
unsigned=$tmp/unpacked-unsigned/$name
for f in samples/zlsetup.inf docs/zlsetup-inf.md; do
  cmp -s "$unsigned/$f" "$tmp/unpacked-signed/$name/$f" || bad "$f differs in the signed release"
done
# README.txt differs only in its Signer section, which names the signer of
# a signed release. SIGNER-SECTION FILE prints the section; WITHOUT-SIGNER
# FILE the rest.
section() {
  python3 -c 'import re, sys
text = open(sys.argv[2], encoding="utf-8").read()
m = re.search(r"(?ms)^Signer\n------\n(.*?\n)\n", text)
print(m.group(1) if sys.argv[1] == "signer" else text[:m.start()] + text[m.end():], end="")' "$@"
}
for r in unsigned signed stamped; do
  section rest "$tmp/unpacked-$r/$name/README.txt" >"$tmp/readme-$r"
done
for r in signed stamped; do
  cmp -s "$tmp/readme-unsigned" "$tmp/readme-$r" || bad "README.txt of the $r release differs outside its Signer section"
done
section signer "$unsigned/README.txt" | grep -q "^Not signed" || bad "the unsigned README.txt does not say it is unsigned"

# The signer, named where the maintainer sees it and in README.txt: the
# subject, the fingerprint, and whether the signatures outlast the
# certificate.
fp=$(fingerprint signer)
for r in signed stamped; do
  grep -qxF "release: signer CN=Korvath test signer" "$tmp/$r.out" || bad "$r: the release does not name the signer"
  grep -qxF "release: signer's SHA-256 fingerprint $fp" "$tmp/$r.out" ||
    bad "$r: the release does not give the signer's fingerprint $fp"
  section signer "$tmp/unpacked-$r/$name/README.txt" >"$tmp/signer-$r"
  for want in "CN=Korvath test signer" "$fp" "$(named signer | sed 's/.*, valid //')"; do
    grep -qF "$want" "$tmp/signer-$r" || { bad "$r: README.txt does not give \"$want\":"; cat "$tmp/signer-$r"; }
  done
  for d in "$tmp/dist-$r" "$tmp/unpacked-$r/$name"; do
    [ -f "$d/SHA256SUMS.p7s" ] || bad "$r: no SHA256SUMS.p7s in $d"
  done
done
not_after=$(openssl x509 -in "$keys/signer.crt" -noout -enddate -dateopt iso_8601 | sed 's/^notAfter=//')
grep -qF "the signatures will lapse with the certificate, on $not_after" "$tmp/signed.out" ||
  bad "signed: the release does not say that its signatures lapse on $not_after"
grep -qx "Time-stamped: *no.*" "$tmp/signer-signed" || bad "signed: README.txt does not say it is not time-stamped"
! grep -q "lapse" "$tmp/stamped.out" || bad "stamped: the release says that its time-stamped signatures lapse"
grep -qx "Time-stamped: *yes.*" "$tmp/signer-stamped" || bad "stamped: README.txt does not say it is time-stamped"
for d in "$tmp/dist-unsigned" "$unsigned"; do
  [ ! -e "$d/SHA256SUMS.p7s" ] || bad "unsigned: a SHA256SUMS.p7s in $d"
done

later=$(( $(date +%s) + 2 * 86400 ))
binaries="zlvuninst.exe rdsetup.dll zlvcheck.exe"
for r in signed stamped; do
  dir=$tmp/unpacked-$r/$name
  mkdir "$tmp/stripped-$r"
  for f in $binaries; do
    log=$tmp/verify-$r-$f.log
    if ! osslsigncode verify -CAfile "$keys/ca.crt" -TSA-CAfile "$keys/ca.crt" -in "$dir/$f" >"$log" 2>&1; then
      bad "$r $f does not verify:"
      cat "$log"
    fi
    stamp=yes
    grep -q "Timestamp is not available" "$log" && stamp=no
    [ $stamp = "$([ $r = stamped ] && echo yes || echo no)" ] || bad "$r $f: time stamp $stamp"
    # Two days on, the signing certificate has expired: only a time stamp
    # keeps the signature valid.
    rc=0
    osslsigncode verify -CAfile "$keys/ca.crt" -TSA-CAfile "$keys/ca.crt" -time "$later" -in "$dir/$f" \
      >"$log" 2>&1 || rc=$?
    if [ $r = stamped ] && [ $rc -ne 0 ]; then
      bad "$r $f: not valid after the certificate expired:"
      cat "$log"
    elif [ $r = signed ] && [ $rc -eq 0 ]; then
      bad "$r $f: valid after the certificate expired, without a time stamp"
    fi
    osslsigncode remove-signature -in "$dir/$f" -out "$tmp/stripped-$r/$f" >/dev/null
    cmp -s "$unsigned/$f" "$tmp/stripped-$r/$f" || bad "$r $f without its signature differs from the unsigned build"
  done
done

# One byte changed anywhere in the signed part fails: in the headers, in the
# code, near the end.
signed=$tmp/unpacked-signed/$name
size=$(stat -c %s "$signed/zlvuninst.exe")
for at in 80 $((size / 2)) $((size - 3000)); do
  cp "$signed/zlvuninst.exe" "$tmp/changed.exe"
  python3 -c 'import sys
p, at = sys.argv[1], int(sys.argv[2])
b = bytearray(open(p, "rb").read()); b[at] ^= 0x01; open(p, "wb").write(b)' "$tmp/changed.exe" "$at"
  if osslsigncode verify -CAfile "$keys/ca.crt" -in "$tmp/changed.exe" >"$tmp/changed.log" 2>&1; then
    bad "zlvuninst.exe with byte $at changed still verifies"
  fi
done

# The verification steps of README.md and README.txt, their commands as
# they give them, run in DIR (WHERE: dist, the download's folder, or zip,
# the unpacked release) with FP the fingerprint the maintainer publishes and
# CA the authorities trusted. Sets "rejected" to the steps that fail.
FP=$fp CA=$keys/ca.crt
steps() {
  local dir=$1 where=$2 log=$3 f
  rejected=
  ( cd "$dir" &&
    openssl cms -verify -binary -inform DER -in SHA256SUMS.p7s \
        -content SHA256SUMS -CAfile "$CA" -purpose any \
        -signer signer.pem -out /dev/null &&
      openssl x509 -in signer.pem -noout -fingerprint -sha256 |
      grep -qixF "sha256 Fingerprint=$FP" && echo "SHA256SUMS signed by $FP"
  ) >"$log" 2>&1 || rejected="$rejected signer"
  (cd "$dir" && sha256sum -c SHA256SUMS) >>"$log" 2>&1 || rejected="$rejected sums"
  [ "$where" = zip ] || return 0
  for f in zlvuninst.exe rdsetup.dll zlvcheck.exe; do
    ( cd "$dir" &&
      osslsigncode verify -CAfile "$CA" -TSA-CAfile "$CA" \
          -require-leaf-hash "sha256:$FP" -in "$f" || { echo "$f: REJECTED"; exit 1; }
    ) >>"$log" 2>&1 || rejected="$rejected authenticode"
  done
}

# pe EDIT FILE: what a tamperer can change in a signed binary.
pe() {
  python3 - "$@" <<'PY'
import struct, sys
edit, path = sys.argv[1:]
b = bytearray(open(path, "rb").read())
pe = struct.unpack_from("<I", b, 0x3C)[0]
table = pe + 24 + 128  # the certificate table's entry in the data directory
start, size = struct.unpack_from("<II", b, table)
if edit == "checksum":
    b[pe + 24 + 64] ^= 0x01
elif edit == "append":
    # Eight bytes after the signature, inside its entry of the table.
    b += b"ZELVANE!"
    struct.pack_into("<I", b, table + 4, size + 8)
    struct.pack_into("<I", b, start, struct.unpack_from("<I", b, start)[0] + 8)
elif edit == "last":
    b[-1] ^= 0x5A
elif edit == "padded":
    # Whether the signature (DER, 30 82 and a two-byte length) is followed
    # by padding.
    sys.exit(0 if b[start + 8:start + 10] == b"\x30\x82" and
             4 + struct.unpack_from(">H", b, start + 10)[0] < size - 8 else 1)
elif edit == "code":
    sections = pe + 24 + struct.unpack_from("<H", b, pe + 20)[0]
    for i in range(struct.unpack_from("<H", b, pe + 6)[0]):
        s = sections + 40 * i
        if b[s:s + 8].rstrip(b"\0") == b".text":
            b[struct.unpack_from("<I", b, s + 20)[0] + 0x100] ^= 0x01
open(path, "wb").write(b)
PY
}
listed() { cut -c67- "$1/SHA256SUMS"; }
resum() { (cd "$1" && sha256sum $(listed .) >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS); }
# A SHA256SUMS.p7s made as the release makes it, by the other certificate.
resign_sums() {
  openssl cms -sign -binary -in "$1/SHA256SUMS" -signer "$keys/other.crt" -inkey "$keys/other.key" \
    -certfile "$keys/ca.crt" -outform DER -out "$1/SHA256SUMS.p7s"
}
# zlvuninst.exe with one byte of its code changed, signed with the other
# certificate.
cp "$tmp/signed/bin/zlvuninst.exe" "$tmp/changed-code.exe"
pe code "$tmp/changed-code.exe"
cmp -s "$tmp/signed/bin/zlvuninst.exe" "$tmp/changed-code.exe" && bad "no code changed in zlvuninst.exe"
cat "$keys/other.crt" "$keys/ca.crt" >"$keys/other.chain"
osslsigncode sign -certs "$keys/other.chain" -key "$keys/other.key" -h sha256 -n "Zelvane uninstaller" \
  -in "$tmp/changed-code.exe" -out "$tmp/other-signed.exe" >/dev/null
tamper_checksum() { pe checksum "$1/zlvuninst.exe"; }
tamper_table() { pe append "$1/zlvuninst.exe"; }
# The last byte of a binary whose signature has padding (zlvcheck.exe's
# when none has).
tamper_padding() {
  local f
  for f in zlvuninst.exe rdsetup.dll zlvcheck.exe; do
    pe padded "$1/$f" && break
  done
  pe last "$1/$f"
}
tamper_other_binary() { cp "$tmp/other-signed.exe" "$1/zlvuninst.exe"; }
tamper_other_release() { tamper_other_binary "$1" && resum "$1" && resign_sums "$1"; }
# README.txt naming the other certificate, and SHA256SUMS to match it.
tamper_sums() { sed -i "s/$fp/$(fingerprint other)/" "$1/README.txt" && resum "$1"; }
tamper_zip() { printf 'PK' >>"$1/$name.zip" && resum "$1"; }

# Each tampering, in a copy of the signed release (the download's folder or
# the unpacked zip): the steps reject it, at least by the steps named. The
# untouched releases pass every step.
while IFS='|' read -r case from where tamper rejects; do
  copy=$tmp/tampered-$case
  if [ "$where" = dist ]; then cp -r "$tmp/dist-$from" "$copy"; else cp -r "$tmp/unpacked-$from/$name" "$copy"; fi
  [ -z "$tamper" ] || $tamper "$copy" || { bad "$case: cannot tamper with the release"; continue; }
  steps "$copy" "$where" "$tmp/tampered-$case.log"
  echo "$case: rejected by${rejected:- none}"
  if [ -z "$rejects" ]; then
    [ -z "$rejected" ] || { bad "$case: rejected by$rejected:"; cat "$tmp/tampered-$case.log"; }
    continue
  fi
  for step in $rejects; do
    case " $rejected " in
      *" $step "*) ;;
      *) bad "$case: not rejected by the step \"$step\" (rejected by:${rejected:- none}):"
         cat "$tmp/tampered-$case.log" ;;
    esac
  done
done <<EOF
untouched|signed|zip||
untouched-download|signed|dist||
untouched-time-stamped|stamped|zip||
untouched-time-stamped-download|stamped|dist||
pe-checksum-changed|signed|zip|tamper_checksum|sums
appended-in-certificate-table|signed|zip|tamper_table|sums
last-byte-of-the-padding|signed|zip|tamper_padding|sums
code-signed-by-another-certificate|signed|zip|tamper_other_binary|sums authenticode
all-signed-by-another-certificate|signed|zip|tamper_other_release|signer authenticode
sums-changed|signed|zip|tamper_sums|signer
zip-and-its-digest-changed|signed|dist|tamper_zip|signer
EOF

# The password: never on a command line, never in an output or a file of
# the releases.
grep -q -- "-readpass $keys/password.txt" "$tmp/argv.log" || bad "osslsigncode was not given the password file"
if grep -rlF "$password" "$tmp/argv.log" "$tmp"/*.out "$tmp"/signed "$tmp"/stamped "$tmp"/dist-*; then
  bad "the password is in the files above"
fi

# The main job, by the signed programs: the demo beside them, in a fresh
# prefix, as scripts/demo.sh runs it.
cp "$build/bin/zlvdemo.exe" "$signed/"
cp "$build/bin/samples/zlvsample.dll" "$signed/samples/"
sh "$src/cmake/make-wineprefix.sh" "$prefix" win32
rc=0
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine "$signed/zlvdemo.exe" --headless \
  </dev/null >"$tmp/demo.out" 2>&1 || rc=$?
if [ $rc -ne 0 ] || ! tr -d '\r' <"$tmp/demo.out" | grep -qx "as expected"; then
  bad "the demo on the signed binaries: exit status $rc"
  cat "$tmp/demo.out"
fi

[ $fail -eq 0 ] && echo "release $name: signed, verified, stripped back to the unsigned build"
exit $fail
