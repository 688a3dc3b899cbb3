#!/bin/bash
# Mutation run (on demand, not part of the tests): each tests/mutants/*.mut
# breaks one rule of the product (its second line names it, as docs/testing.md's
# table of rules does). Every mutation is applied to a scratch copy of this
# tree, built, and the whole suite run on it; the report names the tests that
# failed, that is, that caught it, and then says per rule of the table whether
# its mutations were caught. A mutation no test catches is reported as NOT
# CAUGHT, unless it says why Wine cannot show it.
#
#   bash tests/mutants/run.sh [-j SLOTS] [-t TESTS_PARALLEL] [-x] [--check] [--clean] [PATTERN...]
#
# -x stops a mutation's suite at its first failing test: a caught mutation
# then names only the tests that failed before ctest stopped, and the run
# takes a fraction of the time (a missed one still runs the whole suite);
# the unmutated suite then runs first, whole, and what fails there is left out.
#
# PATTERN picks mutations whose file name contains it (e.g. 03 or sweep).
# Each slot is a scratch copy with its own build folder and Wine prefixes
# (below $ZLV_MUTANTS_DIR, by default /tmp/zlv-mutants-<hash of this tree>),
# so several mutations run at once and none touches build/ of this tree.
# The prefixes are put back from a copy made after the unmutated build before
# every mutation: what a broken program does to one cannot reach the next.
set -uo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
here=$repo/tests/mutants
cores=$(nproc)
# One slot per five cores that the machine leaves idle now.
idle=$(awk -v n="$cores" '{ i = n - $1; print (i > 0 ? int(i) : 0) }' /proc/loadavg)
slots=$(( idle / 5 > 0 ? idle / 5 : 1 ))
tests_j=5
check_only=0
stop_first=()
clean=0
patterns=()
while [ $# -gt 0 ]; do
  case $1 in
    -j) slots=$2; shift 2 ;;
    -t) tests_j=$2; shift 2 ;;
    -x) stop_first=(--stop-on-failure); shift ;;
    --check) check_only=1; shift ;;
    --clean) clean=1; shift ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) patterns+=("$1"); shift ;;
  esac
done

muts=()
for m in "$here"/*.mut; do
  name=$(basename "$m" .mut)
  if [ ${#patterns[@]} -eq 0 ]; then
    muts+=("$m")
  else
    for p in "${patterns[@]}"; do
      case $name in *"$p"*) muts+=("$m"); break ;; esac
    done
  fi
done
[ ${#muts[@]} -gt 0 ] || { echo "no mutation matches ${patterns[*]}" >&2; exit 1; }

# Every mutation must still fit the code and name a rule of docs/testing.md's
# table, which must name it back: one that does not is a list to mend.
python3 "$here/mutate.py" check "$repo" "${muts[@]}" || { echo "mend the mutations above first" >&2; exit 1; }
python3 "$here/mutate.py" rules "$repo/docs/testing.md" "$here"/*.mut ||
  { echo "mend the table of rules in docs/testing.md or the mutations' rules first" >&2; exit 1; }
if [ $check_only -eq 1 ]; then
  echo "${#muts[@]} mutations apply to $repo"
  exit 0
fi

scratch=${ZLV_MUTANTS_DIR:-${TMPDIR:-/tmp}/zlv-mutants-$(printf %s "$repo" | md5sum | cut -c1-8)}
[ $clean -eq 1 ] && rm -rf "$scratch"
mkdir -p "$scratch"
[ "$slots" -gt ${#muts[@]} ] && slots=${#muts[@]}
build_j=$(( cores / slots > 0 ? cores / slots : 1 ))
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

prefixes_of() { ls -d "$1"/build/wineprefix*/ 2>/dev/null; }
stop_servers() {
  for p in $(prefixes_of "$1"); do WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true; done
}

# A slot: this tree's files (tracked and new, not ignored) in slot/src, built
# unmutated in slot/src/build, and a copy of its prefixes in slot/prefixes.
# Only files that differ are copied, fresh, so the build redoes what a
# mutation of an earlier run left compiled.
prepare_slot() {
  local slot=$1 src=$1/src
  stop_servers "$slot/src"
  mkdir -p "$src"
  python3 "$here/mutate.py" sync "$repo" "$src" || return 1
  cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DZLV_BUILD_BENCH=OFF >"$slot/setup.log" 2>&1 &&
    cmake --build "$src/build" -j"$build_j" >>"$slot/setup.log" 2>&1 || return 1
  stop_servers "$src"
  rm -rf "$slot/prefixes"
  mkdir -p "$slot/prefixes"
  for p in $(prefixes_of "$src"); do
    sh "$repo/cmake/copy-wineprefix.sh" "${p%/}" "$slot/prefixes/$(basename "$p")" || return 1
  done
}

restore_prefixes() {
  local slot=$1
  stop_servers "$slot/src"
  for p in "$slot"/prefixes/wineprefix*; do
    sh "$repo/cmake/copy-wineprefix.sh" "$p" "$slot/src/build/$(basename "$p")"
  done
}

# The suite as scripts/test.sh runs it, with this slot's share of the cores.
run_suite() {
  local src=$1 log=$2
  for p in $(prefixes_of "$src"); do
    WINEPREFIX=$p wineserver -p </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$p wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  done
  rm -f "$src/build/Testing/Temporary/LastTestsFailed.log"
  # ctest starts the costliest tests first; to stop early, the quick ones go first.
  if [ ${#stop_first[@]} -gt 0 ] && [ -f "$scratch/quick-first.txt" ]; then
    mkdir -p "$src/build/Testing/Temporary"
    cp "$scratch/quick-first.txt" "$src/build/Testing/Temporary/CTestCostData.txt"
  fi
  ctest --test-dir "$src/build" -j"$tests_j" "${stop_first[@]}" --output-on-failure >"$log" 2>&1
  local rc=$?
  for p in $(prefixes_of "$src"); do WINEPREFIX=$p wineserver -k2 >/dev/null 2>&1 || true; done
  return $rc
}

# Runs one mutation in a slot (none for the unmutated tree); writes
# results/NAME: a status line, then the names of the tests that failed.
run_one() {
  local slot=$1 mut=$2 name out files="" status
  name=$(basename "$mut" .mut)
  out=$scratch/results/$name
  mkdir -p "$slot/saved"
  [ "$name" = 00-unmutated ] || files=$(python3 "$here/mutate.py" files "$mut")
  for f in $files; do mkdir -p "$slot/saved/$(dirname "$f")" && cp "$slot/src/$f" "$slot/saved/$f"; done
  restore_prefixes "$slot"
  : >"$scratch/logs/$name.build"
  if [ -n "$files" ] && ! python3 "$here/mutate.py" apply "$slot/src" "$mut" 2>>"$scratch/logs/$name.build"; then
    status="does not apply"
  elif ! cmake --build "$slot/src/build" -j"$build_j" >>"$scratch/logs/$name.build" 2>&1; then
    status="does not build"
  else
    local t0=$SECONDS
    run_suite "$slot/src" "$scratch/logs/$name.ctest"
    status="ran $(( SECONDS - t0 ))s"
  fi
  # Put the files back, newer than the mutated build, for the next one.
  for f in $files; do cp "$slot/saved/$f" "$slot/src/$f" && touch "$slot/src/$f"; done
  {
    echo "$status"
    [ "${status#ran}" != "$status" ] &&
      python3 "$here/mutate.py" failed "$scratch/logs/$name.ctest" "$slot/src/build/Testing/Temporary/LastTestsFailed.log"
  } >"$out"
}

# Workers take the next mutation from a shared counter.
next_job() {
  local n
  exec 8>"$scratch/queue.lock"
  flock 8
  n=$(cat "$scratch/queue")
  echo $(( n + 1 )) >"$scratch/queue"
  flock -u 8
  echo "$n"
}

worker() {
  local slot=$1 i
  while :; do
    i=$(next_job)
    [ "$i" -ge ${#jobs[@]} ] && break
    run_one "$slot" "${jobs[$i]}"
    echo "  $(basename "${jobs[$i]}" .mut): $(head -1 "$scratch/results/$(basename "${jobs[$i]}" .mut)")"
  done
}

cleanup() {
  for s in "$scratch"/slot*; do stop_servers "$s/src"; done
}
trap cleanup EXIT
trap 'kill 0' INT TERM

start=$SECONDS
echo "scratch: $scratch ($slots slots, tests -j$tests_j, builds -j$build_j)"
pids=()
for i in $(seq 1 "$slots"); do
  prepare_slot "$scratch/slot$i" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "slot $((i + 1)) does not build unmutated: $scratch/slot$((i + 1))/setup.log" >&2; exit 1; }
done
echo "slots ready after $(( SECONDS - start ))s"

# The unmutated tree runs as well: what fails there says nothing of any mutation.
jobs=("$scratch/00-unmutated.mut" "${muts[@]}")
rm -rf "$scratch/results" "$scratch/logs"
mkdir -p "$scratch/results" "$scratch/logs"
if [ ${#stop_first[@]} -gt 0 ]; then
  # A test that fails unmutated would stop every run at once: the unmutated
  # suite runs first, alone, and what fails there is left out of the rest.
  saved_j=$tests_j saved_stop=("${stop_first[@]}")
  tests_j=$(( tests_j * slots )) stop_first=()
  run_one "$scratch/slot1" "$scratch/00-unmutated.mut"
  tests_j=$saved_j stop_first=("${saved_stop[@]}")
  # The unmutated run's costs, turned round.
  awk '$0 == "---" { exit } NF == 3 { n[++k] = $1 " " $2; c[k] = $3; if ($3 > m) m = $3 }
       END { for (i = 1; i <= k; i++) printf "%s %.6f\n", n[i], m - c[i] + 0.001 }' \
    "$scratch/slot1/src/build/Testing/Temporary/CTestCostData.txt" >"$scratch/quick-first.txt"
  echo "  00-unmutated: $(head -1 "$scratch/results/00-unmutated")"
  excluded=$(tail -n +2 "$scratch/results/00-unmutated" | sed 's/^(passed, then Wine crashed) //' |
    sed 's/[][\\.*^$()+?{}|]/\\&/g' | paste -sd'|')
  [ -n "$excluded" ] && stop_first+=(-E "^($excluded)\$")
  jobs=("${muts[@]}")
fi
echo 0 >"$scratch/queue"

pids=()
for i in $(seq 1 "$slots"); do
  worker "$scratch/slot$i" &
  pids+=($!)
done
wait "${pids[@]}"

# The report: per mutation the tests that caught it.
report=$scratch/report.txt
{
  echo "Mutation run of $(cd "$repo" && git rev-parse --short HEAD)$(cd "$repo" && git diff --quiet HEAD || echo '+changes'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(( (SECONDS - start) / 60 )) min"
  basefail=$(tail -n +2 "$scratch/results/00-unmutated" | grep -v '^(passed, then Wine crashed) ' || true)
  if [ -n "$basefail" ]; then
    echo "UNMUTATED TREE FAILS (these say nothing below):"
    echo "$basefail" | sed 's/^/    /'
  fi
  caught=0 missed=0 broken=0
  : >"$scratch/verdicts"
  for m in "${muts[@]}"; do
    name=$(basename "$m" .mut)
    r=$scratch/results/$name
    status=$(head -1 "$r")
    # A test whose process died after it passed caught nothing.
    crashed=$(tail -n +2 "$r" | sed -n 's/^(passed, then Wine crashed) //p')
    tests=$(tail -n +2 "$r" | grep -v '^(passed, then Wine crashed) ' || true)
    [ -n "$basefail" ] && tests=$(printf '%s\n' "$tests" | grep -vxF -e "$basefail" || true)
    n=$(printf '%s' "$tests" | grep -c . || true)
    if [ "${status#ran}" = "$status" ]; then
      echo "$name: $status"
      broken=$((broken + 1))
      printf '%s\tbroken\n' "$name" >>"$scratch/verdicts"
    elif [ "$n" -eq 0 ]; then
      why=$(sed -n 's/^# unobservable: //p' "$m")
      if [ -n "$why" ]; then
        echo "$name: not caught, not observable under Wine: $why"
      else
        echo "$name: NOT CAUGHT  ($(python3 "$here/mutate.py" title "$m"))"
      fi
      missed=$((missed + 1))
      printf '%s\tmissed\n' "$name" >>"$scratch/verdicts"
    else
      echo "$name: caught by $n: $(printf '%s\n' "$tests" | head -6 | paste -sd ' ')$([ "$n" -gt 6 ] && echo " ...")"
      caught=$((caught + 1))
      printf '%s\tcaught\n' "$name" >>"$scratch/verdicts"
    fi
    [ -n "$crashed" ] && echo "    (passed, then Wine crashed on exit, no catch: $(printf '%s\n' "$crashed" | paste -sd ' '))"
  done
  echo "${#muts[@]} mutations: $caught caught, $missed not caught, $broken did not apply or build"
  echo
  echo "Per rule of docs/testing.md's table (rules whose mutations did not run: not run)"
  python3 "$here/mutate.py" by-rule "$repo/docs/testing.md" "$scratch/verdicts" "$here"/*.mut
} >"$report"
cat "$report"
echo "logs: $scratch/logs"
