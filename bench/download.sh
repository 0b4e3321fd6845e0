#!/usr/bin/env bash
# The download benchmark: one large file served by nginx on 127.0.0.1, fetched natively by curl (the
# reference), then under Wine by the launcher's own DownloadPatches and by plain WinINet read loops (16 KB
# reads, the same writing and hashing the file, 256 KB reads), and the progress window's updates alone.
# Prints seconds, MB/s and each rate as a share of curl's; asserts nothing. It builds
# bench_download_speed in a configured Windows build (default build/windows; build/windows64 for the 64-bit one).
#   bash bench/download.sh [build folder] [megabytes, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build/windows}" && pwd)
megabytes=${2:-200}
program="$build/bench/programs/bench_download_speed.exe"
cmake --build "$build" -j2 --target bench_download_speed >/dev/null
[ -f "$program" ] || {
  echo "bench: $program is not built (cmake --build $build --target bench_download_speed)" >&2
  exit 1
}

work="$build/bench-download"
served="$work/served"
control="$work/control"
file_name=download-bench.bin
mkdir -p "$served"

# The file is made once and kept: random bytes, so that nothing on the way can compress it.
if [ "$(stat -c %s "$served/$file_name" 2>/dev/null || echo 0)" != $((megabytes * 1048576)) ]; then
  echo "bench: writing a $megabytes MB file"
  head -c "$((megabytes * 1048576))" /dev/urandom > "$served/$file_name"
fi

stop_server() {
  if [ -d "$control" ]; then
    touch "$control/stop"
    for _ in $(seq 1 50); do
      [ -f "$control/stopped" ] && break
      sleep 0.1
    done
    rm -rf "$control"
  fi
}

rm -rf "$control"
mkdir -p "$control"
trap stop_server EXIT
/usr/bin/python3 tests/servers/serve.py http "$served" "$control" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 100); do
  [ -f "$control/port" ] || [ -f "$control/failed" ] || { sleep 0.1; continue; }
  break
done
[ -f "$control/port" ] || { echo "bench: the server did not start (see $control)" >&2; exit 1; }
port=$(cat "$control/port")
base="http://127.0.0.1:$port"

# A prefix of its own: an installation with a publisher key in the build's prefix (the demo's) would make
# the launcher fetch and check signatures too, which is not what is measured here.
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
# The prefix's first creation has steps that may report failure harmlessly; the prefix is checked instead.
wine_prepare "$work" "$(wine_build_bits "$build")" >/dev/null || true
[ -f "$WINEPREFIX/system.reg" ] || { echo "bench: no Wine prefix in $WINEPREFIX" >&2; exit 1; }
trap 'stop_server; wine_finish' EXIT

figures="$work/figures.txt"
: > "$figures"
echo "bench: curl fetching $megabytes MB from $base"
curl -s -o /dev/null -w 'curl %{time_total} %{size_download}\n' "$base/$file_name" >> "$figures"

# Output goes to a file, not a pipe: a Wine process left running would hold a pipe open.
log="$work/wine-output.txt"
local_copy="Z:$(printf '%s' "$served/$file_name" | tr '/' '\\')"
echo "bench: the launcher's DownloadPatches and WinINet read loops under Wine"
status=0
wine "$program" "$base" "$file_name" "$local_copy" > "$log" 2>&1 </dev/null || status=$?
tr -d '\r' < "$log" | grep -E '^[A-Za-z0-9-]+ [0-9.]+ [0-9]+$' >> "$figures" || true
tr -d '\r' < "$log" | grep -vE '^[A-Za-z0-9-]+ [0-9.]+ [0-9]+$' || true

awk '
  { seconds[NR] = $2; rate[NR] = ($2 > 0) ? $3 / 1048576 / $2 : 0; name[NR] = $1 }
  END {
    printf "%-22s %10s %10s %14s\n", "transfer", "seconds", "MB/s", "share of curl"
    for (i = 1; i <= NR; i++)
      printf "%-22s %10.3f %10.1f %13.2fx\n", name[i], seconds[i], rate[i], (rate[1] > 0) ? rate[i] / rate[1] : 0
  }' "$figures"
exit "$status"
