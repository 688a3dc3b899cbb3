#!/bin/bash
# Builds the release from a clean tree of the current commit (git archive, a
# fresh build folder) and writes dist/zelvane-uninstaller-<version>.zip and
# dist/SHA256SUMS. Two runs on the same commit give the same bytes wherever
# they build: no time stamps, no build paths, fixed file order and times.
#
#   bash scripts/release.sh [--out DIR] [--work DIR]
#                           [--sign CERT.pfx --password-file FILE [--timestamp URL]]
#
# --out: where the zip and SHA256SUMS go (default dist/); --work: the folder
# it builds in (default a temporary one, removed afterwards).
# --sign: signs zlvuninst.exe, rdsetup.dll and zlvcheck.exe (Authenticode,
# SHA-256) with the certificate and key in CERT.pfx before they are zipped,
# and both SHA256SUMS (in the zip and beside it) with a detached CMS
# signature, SHA256SUMS.p7s; it prints the signer's subject and SHA-256
# fingerprint and writes them into README.txt. FILE holds the password on
# one line; the tools read it from that file or a pipe, never from a command
# line. --timestamp: an RFC 3161 time-stamp server for the Authenticode
# signatures (without it they lapse with the certificate).
# Every signing input is checked before the build, the certificate's dates
# among them, and the zip appears only when everything has succeeded.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD
out=$root/dist
work= cert= pwfile= tsurl=
usage() {
  echo "usage: bash scripts/release.sh [--out DIR] [--work DIR]" \
       "[--sign CERT.pfx --password-file FILE [--timestamp URL]]" >&2
  exit 2
}
# Paths on the command line are the caller's.
path_arg() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$caller/$1" ;;
  esac
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --out) out=$(path_arg "$2") ;;
    --work) work=$(path_arg "$2") ;;
    --sign) cert=$(path_arg "$2") ;;
    --password-file) pwfile=$(path_arg "$2") ;;
    --timestamp) tsurl=$2 ;;
    *) usage ;;
  esac
  shift 2
done
if [ -z "$cert" ] && { [ -n "$pwfile" ] || [ -n "$tsurl" ]; }; then
  usage
fi
nozip() {
  echo "release: no zip written" >&2
  exit 1
}
fail() {
  echo "release: $*" >&2
  nozip
}
[ -z "$cert" ] || [ -n "$pwfile" ] || fail "--sign needs --password-file (the certificate's password)"

packages="g++-mingw-w64-i686 cmake make git python3"
[ -z "$cert" ] || packages="$packages osslsigncode openssl"
bash scripts/install-packages.sh $packages

# The certificate file, as openssl and osslsigncode read it. "check CERT
# FILE" prints the signer's subject, notBefore, notAfter and SHA-256
# fingerprint, one a line; "cms CERT FILE DIR IN OUT..." signs each IN into
# the detached signature OUT (DER) with the key and the chain of CERT,
# leaving the signer's certificate in DIR/signer.pem. The password goes to
# openssl on its standard input only.
signing() {
  python3 - "$@" <<'PY'
import calendar, subprocess, sys, time
mode, cert, pwfile = sys.argv[1:4]

def stop(message):
    print("release: " + message, file=sys.stderr)
    sys.exit(1)

# As osslsigncode -readpass reads it: the whole file, without the line ends
# at its end or a UTF-8 byte-order mark.
with open(pwfile, "rb") as f:
    password = f.read().rstrip(b"\r\n")
if password.startswith(b"\xef\xbb\xbf"):
    password = password[3:]
if b"\n" in password or b"\r" in password:
    stop("the password file %s holds more than one line" % pwfile)

def openssl(args, data=b""):
    return subprocess.run(["openssl"] + args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

def x509(pem, *args):
    return openssl(["x509", "-noout"] + list(args), pem).stdout.decode("utf-8", "replace")

# -legacy: older certificate files use ciphers that osslsigncode reads too.
def pkcs12(args):
    r = openssl(["pkcs12", "-legacy", "-in", cert, "-passin", "stdin"] + args, password + b"\n")
    if r.returncode != 0:
        err = r.stderr.decode("utf-8", "replace")
        if "mac verify" in err.lower() or "invalid password" in err.lower():
            stop("wrong password for the certificate file %s (password file %s)" % (cert, pwfile))
        lines = [l for l in err.splitlines() if l.strip()]
        stop("%s is not a PKCS#12 certificate file openssl can read (%s)" % (cert, lines[-1] if lines else "no reason given"))
    return r.stdout

def field(pem, option):
    text = x509(pem, option, "-nameopt", "RFC2253", "-dateopt", "iso_8601").strip()
    return text.split("=", 1)[1] if "=" in text else text

def named(pem):
    return "%s, valid from %s to %s" % (field(pem, "-subject"), field(pem, "-startdate"), field(pem, "-enddate"))

key = pkcs12(["-nocerts", "-nodes"])
if b"PRIVATE KEY-----" not in key:
    stop("%s holds no private key" % cert)
own = openssl(["pkey", "-pubout"], key).stdout
del key
certs = []
for block in pkcs12(["-nokeys"]).decode("ascii", "replace").split("-----END CERTIFICATE-----")[:-1]:
    certs.append((block[block.index("-----BEGIN CERTIFICATE-----"):] + "-----END CERTIFICATE-----\n").encode())
signer = next((c for c in certs if x509(c, "-pubkey").encode() == own), None)
if signer is None:
    if not certs:
        stop("%s holds no certificate" % cert)
    # The certificate meant is the one that is not an authority's.
    leaves = [c for c in certs if "CA:TRUE" not in x509(c, "-ext", "basicConstraints")] or certs
    stop("the private key in %s does not match its certificate (%s)" % (cert, "; ".join(named(c) for c in leaves)))
chain = [c for c in certs if c != signer]

if mode == "check":
    # What a verifier checks first: a signature made outside the
    # certificate's dates, or by one not for code signing, is rejected.
    def stamp(option):
        return calendar.timegm(time.strptime(field(signer, option), "%Y-%m-%d %H:%M:%SZ"))
    now = time.time()
    if now < stamp("-startdate"):
        stop("the certificate in %s (%s) is not valid yet" % (cert, named(signer)))
    if now > stamp("-enddate"):
        stop("the certificate in %s (%s) has expired" % (cert, named(signer)))
    usage = x509(signer, "-ext", "extendedKeyUsage").splitlines()[1:]
    purposes = ", ".join(p.strip() for p in ",".join(usage).split(",") if p.strip())
    if "Code Signing" not in purposes.split(", "):
        stop("the certificate in %s (%s) is not for code signing: %s" % (cert, named(signer),
             "its extended key usage is " + purposes if purposes else "it has no extended key usage"))
    fingerprint = x509(signer, "-fingerprint", "-sha256").strip().split("=", 1)[1]
    for line in (field(signer, "-subject"), field(signer, "-startdate"), field(signer, "-enddate"), fingerprint):
        print(line)
    sys.exit(0)

# cms: the key stays in the certificate file, which openssl opens itself
# (with the legacy provider for older ciphers, as above).
folder = sys.argv[4]
with open(folder + "/signer.pem", "wb") as f:
    f.write(signer)
with open(folder + "/chain.pem", "wb") as f:
    f.write(b"".join(chain))
pairs = sys.argv[5:]
for data, sig in zip(pairs[0::2], pairs[1::2]):
    r = openssl(["cms", "-sign", "-binary", "-md", "sha256", "-in", data, "-signer", folder + "/signer.pem",
                 "-inkey", cert, "-passin", "stdin", "-provider", "legacy", "-provider", "default"] +
                (["-certfile", folder + "/chain.pem"] if chain else []) + ["-outform", "DER", "-out", sig],
                password + b"\n")
    if r.returncode != 0:
        sys.stderr.write(r.stderr.decode("utf-8", "replace"))
        stop("signing %s failed" % data)
    # What a verifier is told to check: the signature holds and is the
    # signer's.
    r = openssl(["cms", "-verify", "-binary", "-inform", "DER", "-in", sig, "-content", data, "-noverify",
                 "-signer", folder + "/check.pem", "-out", "/dev/null"])
    if r.returncode != 0:
        sys.stderr.write(r.stderr.decode("utf-8", "replace"))
        stop("the signature of %s does not verify" % data)
    with open(folder + "/check.pem", "rb") as f:
        if x509(f.read(), "-fingerprint", "-sha256") != x509(signer, "-fingerprint", "-sha256"):
            stop("the signature of %s is not the signer's" % data)
PY
}

# The signing inputs, before minutes of building: the files are there, the
# password opens the certificate file, its key matches its certificate, and
# that certificate is valid now and for code signing.
if [ -n "$cert" ]; then
  [ -f "$cert" ] && [ -r "$cert" ] || fail "the certificate file $cert does not exist or cannot be read"
  [ -f "$pwfile" ] && [ -r "$pwfile" ] || fail "the password file $pwfile does not exist or cannot be read"
  signer=$(signing check "$cert" "$pwfile") || nozip
  { IFS= read -r subject; read -r not_before; read -r not_after; read -r fingerprint; } <<<"$signer"
  echo "release: signing as $subject (certificate valid from $not_before to $not_after)"
  if [ -z "$tsurl" ]; then
    echo "release: no --timestamp: the signatures will lapse with the certificate, on $not_after" >&2
  fi
fi

commit=$(git rev-parse --verify HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: uncommitted changes are left out; building commit $commit" >&2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
tmpwork= parts=()
if [ -z "$work" ]; then
  work=$(mktemp -d)
  tmpwork=$work
fi
cleanup() {
  rm -f "${parts[@]}"
  [ -z "$tmpwork" ] || rm -rf "$tmpwork"
}
trap cleanup EXIT
src=$work/src build=$work/build stage=$work/stage
rm -rf "$src" "$build" "$stage" "$work/bin" "$work/sign"
mkdir -p "$src" "$stage" "$work/bin"
git archive --format=tar "$commit" | tar -x -C "$src"

# Time of the commit for anything that wants a date; UTC and the C locale
# for the tools.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_TESTS=OFF -DZLV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${ZLV_RELEASE_JOBS:-$(nproc)}" --target zlvuninst rdsetup zlvcheck >/dev/null

# The binaries as they ship unsigned, in $work/bin. An Authenticode signature
# is appended at an 8-byte boundary, and removing it leaves the zeros that
# reached that boundary (and the PE checksum of the longer file). So each
# binary is padded to that boundary here, with the checksum for its new
# length: removing a signature then gives back these bytes exactly.
binaries="zlvuninst.exe rdsetup.dll zlvcheck.exe"
for f in $binaries; do
  cp "$build/bin/$f" "$work/bin/"
done
python3 - "$work/bin" $binaries <<'PY'
import os, struct, sys
for name in sys.argv[2:]:
    path = os.path.join(sys.argv[1], name)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data += bytes(-len(data) % 8)
    # CheckSum: 64 bytes into the optional header, 24 after "PE\0\0".
    at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
    struct.pack_into("<I", data, at, 0)
    total = 0
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    struct.pack_into("<I", data, at, total + len(data))
    with open(path, "wb") as f:
        f.write(data)
PY

version=$(sed -n 's/^#define ZLV_VERSION_\(MAJOR\|MINOR\|PATCH\) *\([0-9]*\)$/\2/p' "$build/generated/zlvversion.h" |
          paste -sd.)
name=zelvane-uninstaller-$version
dir=$stage/$name
mkdir -p "$dir/samples" "$dir/docs"
if [ -z "$cert" ]; then
  for f in $binaries; do
    cp "$work/bin/$f" "$dir/"
  done
else
  # -n: the program's name, which the elevation prompt shows.
  mkdir -p "$work/sign/unsigned"
  for f in $binaries; do
    case $f in
      zlvuninst.exe) desc="Zelvane uninstaller" ;;
      rdsetup.dll) desc="Zelvane setup-information library" ;;
      zlvcheck.exe) desc="Zelvane zlsetup.inf checker" ;;
    esac
    log=$work/sign/$f.log
    if ! osslsigncode sign -pkcs12 "$cert" -readpass "$pwfile" -h sha256 -n "$desc" ${tsurl:+-ts "$tsurl"} \
         -in "$work/bin/$f" -out "$dir/$f" >"$log" 2>&1; then
      cat "$log" >&2
      what="signing $f failed"
      [ -z "$tsurl" ] || what="$what (time-stamp server $tsurl)"
      fail "$what"
    fi
    # The promise to anyone who checks: without its signature the file is
    # the unsigned build.
    osslsigncode remove-signature -in "$dir/$f" -out "$work/sign/unsigned/$f" >"$log" 2>&1 ||
      { cat "$log" >&2; fail "cannot remove the signature of $f again"; }
    cmp -s "$work/bin/$f" "$work/sign/unsigned/$f" ||
      fail "$f without its signature is not the unsigned build (osslsigncode $(osslsigncode --version | head -1))"
  done
fi
cp "$src/samples/zlsetup.inf" "$dir/samples/"
cp "$src/docs/zlsetup-inf.md" "$dir/docs/"
# README.txt names the signer, so that a reader can compare it with the
# fingerprint the maintainer publishes.
if [ -z "$cert" ]; then
  signed_by="Not signed: the binaries carry no signature, and there is no SHA256SUMS.p7s."
else
  signed_by="Signed by:            $subject
SHA-256 fingerprint:  $fingerprint
Certificate valid:    from $not_before to $not_after"
  if [ -n "$tsurl" ]; then
    signed_by="$signed_by
Time-stamped:         yes (the binaries' signatures outlast the certificate)"
  else
    signed_by="$signed_by
Time-stamped:         no (the binaries' signatures lapse with the certificate)"
  fi
fi
SIGNED_BY=$signed_by python3 - "$src/scripts/release-readme.txt" "$dir/README.txt" "$version" "$commit" <<'PY'
import os, sys
text = open(sys.argv[1], encoding="utf-8").read()
text = text.replace("@VERSION@", sys.argv[3]).replace("@COMMIT@", sys.argv[4])
text = text.replace("@SIGNED_BY@", os.environ["SIGNED_BY"])
open(sys.argv[2], "w", encoding="utf-8").write(text)
PY
files="zlvuninst.exe rdsetup.dll zlvcheck.exe samples/zlsetup.inf docs/zlsetup-inf.md README.txt"
(cd "$dir" && sha256sum $files >SHA256SUMS)
zipped="$files SHA256SUMS"
# SHA256SUMS signed with the same certificate: whoever trusts the signer's
# fingerprint can then trust every digest in it.
if [ -n "$cert" ]; then
  signing cms "$cert" "$pwfile" "$work/sign" "$dir/SHA256SUMS" "$dir/SHA256SUMS.p7s" || nozip
  zipped="$zipped SHA256SUMS.p7s"
fi

# The zip by hand: the files in this order, each with the commit's time and
# the same attributes, nothing of the machine that made it. The zip, its
# digest and the digest's signature appear whole or not at all: each is
# written beside its final name and renamed once all are.
part=$out/.$name.zip.part sums=$out/.$name.sums.part p7s=$out/.$name.p7s.part
parts=("$part" "$sums" "$p7s")
python3 - "$dir" "$name" "$part" $zipped <<'PY'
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
digest=$(sha256sum <"$part")
printf '%s  %s\n' "${digest%% *}" "$name.zip" >"$sums"
[ -z "$cert" ] || signing cms "$cert" "$pwfile" "$work/sign" "$sums" "$p7s" || nozip
# A signature left by an earlier signed release would not be of this
# SHA256SUMS.
[ -n "$cert" ] || rm -f "$out/SHA256SUMS.p7s"
mv -f "$part" "$out/$name.zip"
mv -f "$sums" "$out/SHA256SUMS"
[ -z "$cert" ] || mv -f "$p7s" "$out/SHA256SUMS.p7s"
echo "release: $out/$name.zip (commit $commit${cert:+, signed})"
if [ -n "$cert" ]; then
  echo "release: signer $subject"
  echo "release: signer's SHA-256 fingerprint $fingerprint"
fi
cat "$out/SHA256SUMS"
