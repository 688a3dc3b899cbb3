#!/bin/bash
# On the host, with a certificate authority made for this run and thrown
# away after it: a signed release verifies against that authority, a changed
# byte does not, the signed programs still do the main job under Wine (the
# demo's headless run beside them), and removing the signatures gives the
# unsigned release's binaries byte for byte. A time stamp from a local
# time-stamp server keeps the signatures valid once the certificate has
# expired; without one they are not. A wrong password, a certificate not for
# code signing, a missing file, and a time-stamp server that stops answering
# halfway leave no zip. The password is on no command line and in no output.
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

# The authority, a code-signing certificate (valid one day), a web server's
# and a time-stamp server's, all issued by it. The password goes into its
# file by a builtin, so no command line carries it.
keys=$tmp/keys
mkdir "$keys"
password="zlv-pw-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$keys/password.txt"
printf 'not-%s\n' "$password" >"$keys/wrong.txt"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.crt" -days 3 \
  -subj "/CN=Zelvane test authority" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
# issue NAME EXTENDED-KEY-USAGE: NAME.key, NAME.crt and NAME.pfx with the chain.
issue() {
  openssl req -newkey rsa:2048 -nodes -keyout "$keys/$1.key" -out "$keys/$1.csr" -subj "/CN=Korvath test $1" \
    2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$2" >"$keys/$1.ext"
  openssl x509 -req -in "$keys/$1.csr" -CA "$keys/ca.crt" -CAkey "$keys/ca.key" -days 1 -extfile "$keys/$1.ext" \
    -set_serial "0x$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')" -out "$keys/$1.crt" 2>/dev/null
  openssl pkcs12 -export -out "$keys/$1.pfx" -inkey "$keys/$1.key" -in "$keys/$1.crt" -certfile "$keys/ca.crt" \
    -passout "file:$keys/password.txt"
}
issue signer codeSigning
issue web serverAuth
issue tsa critical,timeStamping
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
# what is wrong.
while IFS='|' read -r case args says; do
  rc=0
  release "$case" $args || rc=$?
  if [ $rc -ne 1 ] || ! grep -qF "$says" "$tmp/$case.out" || ! grep -qF "no zip written" "$tmp/$case.out"; then
    bad "$case: exit status $rc, expected 1 and \"$says\":"
    cat "$tmp/$case.out"
  fi
  nozip "$case"
done <<EOF
wrong-password|--sign $keys/signer.pfx --password-file $keys/wrong.txt|wrong password for the certificate file $keys/signer.pfx
not-code-signing|--sign $keys/web.pfx --password-file $keys/password.txt|$keys/web.pfx (CN=Korvath test web) is not for code signing: its extended key usage is TLS Web Server Authentication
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
for f in samples/zlsetup.inf docs/zlsetup-inf.md README.txt; do
  cmp -s "$unsigned/$f" "$tmp/unpacked-signed/$name/$f" || bad "$f differs in the signed release"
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
