#!/usr/bin/env bash
# Patches of large files: for each size (default 100, 500 and 1900 MB) an old file of random bytes and an
# edited copy of it (bytes changed, inserted and removed at 60 places, and one 1 MB stretch moved from the
# end to the front). Prints the patch size and, for building it with patchbuild and applying it with
# patchapply (the reader and decoder of patchw32.dll, natively), the wall time and the peak memory (maximum
# resident set size from /usr/bin/time -v); given a Windows build folder, also patchw32.dll itself under
# Wine (bench_patch_apply.exe: the call's time and the process's peak working set). Then how each figure
# grew from the smallest size to the largest. Asserts nothing.
# The files are made below /tmp (about four times the largest size must be free) and deleted at the end.
#   bash bench/large_patch.sh [host build folder] [windows build folder or ""] [size in MB ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/bench-host}
winbuild=${2:-}
shift 2 2>/dev/null || shift $#
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 500 1900)
python=/usr/bin/python3

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DIVL3_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target patchbuild patchapply >/dev/null 2>&1 || { echo "bench: patchbuild does not build" >&2; exit 1; }
patchbuild="$build/patchkit/patchbuild"
patchapply="$build/patchkit/patchapply"
if [ -n "$winbuild" ]; then
  cmake --build "$winbuild" -j2 --target bench_patch_apply patchw32 >/dev/null 2>&1 || { echo "bench: bench_patch_apply does not build" >&2; exit 1; }
  winbuild=$(cd "$winbuild" && pwd)
  # shellcheck source=scripts/wine-env.sh
  source scripts/wine-env.sh
  wine_prepare "$winbuild" >/dev/null || { echo "bench: Wine is not ready for $winbuild" >&2; exit 1; }
fi

work=$(mktemp -d /tmp/large_patch.XXXXXX)
finish() {
  rm -rf "$work"
  if [ -n "$winbuild" ]; then wine_finish; fi
}
trap finish EXIT

# Seconds and peak resident megabytes of one command, from /usr/bin/time -v.
measure() {
  local report="$work/time.txt"
  /usr/bin/time -v -o "$report" "$@" >/dev/null
  "$python" - "$report" <<'PY'
import sys
fields = dict(line.strip().rsplit(': ', 1) for line in open(sys.argv[1]) if ': ' in line)
clock = fields['Elapsed (wall clock) time (h:mm:ss or m:ss)'].split(':')
seconds = sum(float(part) * 60 ** i for i, part in enumerate(reversed(clock)))
print('%.2f %.1f' % (seconds, int(fields['Maximum resident set size (kbytes)']) / 1024))
PY
}

windows_path() { echo "Z:${1//\//\\}"; }

results="$work/results.txt"
: >"$results"
printf '%8s %12s %9s %9s %9s %9s %9s %9s\n' size_mb patch_bytes build_s build_mb apply_s apply_mb wine_s wine_mb
for mb in "${sizes[@]}"; do
  dir="$work/$mb"
  mkdir -p "$dir/old" "$dir/new" "$dir/target"
  head -c $((mb << 20)) /dev/urandom >"$dir/old/game.big"
  # The edited copy, written in pieces so that no size needs its memory.
  "$python" - "$dir/old/game.big" "$dir/new/game.big" <<'PY'
import os, random, sys
rng = random.Random(7)
source, target = sys.argv[1], sys.argv[2]
size = os.path.getsize(source)
moved = 1 << 20
edits = sorted(rng.randrange(moved, size - moved - 64) for _ in range(60))
with open(source, 'rb') as old, open(target, 'wb') as new:
    old.seek(size - moved)
    new.write(old.read(moved))
    old.seek(0)
    at = 0
    for where in edits:
        while at < where:
            piece = old.read(min(8 << 20, where - at))
            new.write(piece)
            at += len(piece)
        n = rng.randint(1, 16)
        kind = rng.randrange(3)
        if kind == 0:
            new.write(os.urandom(n)); old.seek(n, 1); at += n
        elif kind == 1:
            new.write(os.urandom(n))
        else:
            old.seek(n, 1); at += n
    while at < size - moved:
        piece = old.read(min(8 << 20, size - moved - at))
        new.write(piece)
        at += len(piece)
PY
  read -r build_s build_mb < <(measure "$patchbuild" "$dir/old" "$dir/new" "$dir/update.ivp")
  patch_bytes=$(stat -c %s "$dir/update.ivp")
  cp "$dir/old/game.big" "$dir/target/game.big"
  read -r apply_s apply_mb < <(measure "$patchapply" "$dir/update.ivp" "$dir/target")
  cmp -s "$dir/target/game.big" "$dir/new/game.big" || echo "patchapply: $mb MB applied wrongly" >&2
  wine_s=- wine_mb=-
  if [ -n "$winbuild" ]; then
    cp "$dir/old/game.big" "$dir/target/game.big"
    line=$(wine "$winbuild/bench/programs/bench_patch_apply.exe" "$(windows_path "$winbuild/patchkit/patchw32.dll")" \
      "$(windows_path "$dir/update.ivp")" "$(windows_path "$dir/target")" </dev/null 2>"$work/wine.err" | tr -d '\r')
    set -- $line
    wine_s=${4:--} wine_mb=${8:--}
    cmp -s "$dir/target/game.big" "$dir/new/game.big" || echo "patchw32.dll: $mb MB applied wrongly" >&2
  fi
  printf '%8s %12s %9s %9s %9s %9s %9s %9s\n' "$mb" "$patch_bytes" "$build_s" "$build_mb" "$apply_s" "$apply_mb" \
    "$wine_s" "$wine_mb" | tee -a "$results"
  rm -rf "$dir"
done

# Growth from the first size to the last: time should follow the size, memory should not.
"$python" - "$results" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
if len(rows) < 2:
    sys.exit(0)
first, last = rows[0], rows[-1]
print('growth from %s MB to %s MB (x%.1f in size):' % (first[0], last[0], float(last[0]) / float(first[0])))
for name, column in (('build time', 2), ('build memory', 3), ('apply time', 4), ('apply memory', 5),
                     ('wine time', 6), ('wine memory', 7)):
    if first[column] != '-' and last[column] != '-' and float(first[column]) > 0:
        print('  %-13s x%.2f' % (name, float(last[column]) / float(first[column])))
PY
