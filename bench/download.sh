#!/usr/bin/env bash
# The download benchmark: one large file served by nginx on 127.0.0.1, fetched natively by curl (the
# reference), then under Wine by the launcher's own DownloadPatches and by plain WinINet read loops (16 KB
# reads, the same writing and hashing the file, 256 KB reads), and the progress window's updates alone.
# Then the launcher's download once more through a server that drops the connection every 20 MB (bytes
# the server sent / file size, time / the clean download's time) and through one that stalls half-way
# (time from the stall to the launcher's next request, 30 s of silence plus the reaction).
# Prints seconds, MB/s and each rate as a share of curl's; asserts nothing. It builds
# bench_download_speed in a configured Windows build (default build/windows; build/windows64 for the 64-bit one).
#   [ROUNDS=n] bash bench/download.sh [build folder] [megabytes, default 200]   (n rounds of the timed three, default 3)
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

# The servers: nginx; the small test server that drops every connection after 20 MB ("dropping"), the same
# server without drops ("steady": the dropping download's own clean time), and one that stalls half-way
# through a file.
servers=(http dropping steady stalling)
kinds=(http flaky-http flaky-http stalling-http)
options=("" "drop_every=20971520" "drop_every=1099511627776" "stall_seconds=120")
stop_servers() {
  for name in "${servers[@]}"; do
    local control="$work/control-$name"
    if [ -d "$control" ]; then
      touch "$control/stop"
      for _ in $(seq 1 50); do
        [ -f "$control/stopped" ] && break
        sleep 0.1
      done
    fi
  done
}
trap stop_servers EXIT
declare -A bases
for i in "${!servers[@]}"; do
  name=${servers[$i]}
  control="$work/control-$name"
  rm -rf "$control"
  mkdir -p "$control"
  [ -n "${options[$i]}" ] && printf '%s\n' "${options[$i]}" > "$control/options"
  /usr/bin/python3 tests/servers/serve.py "${kinds[$i]}" "$served" "$control" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    [ -f "$control/port" ] || [ -f "$control/failed" ] || { sleep 0.1; continue; }
    break
  done
  [ -f "$control/port" ] || { echo "bench: the $name server did not start (see $control)" >&2; exit 1; }
  bases[$name]="http://127.0.0.1:$(cat "$control/port")"
done
base=${bases[http]}

# A prefix of its own: an installation with a publisher key in the build's prefix (the demo's) would make
# the launcher fetch and check signatures too, which is not what is measured here.
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
# The prefix's first creation has steps that may report failure harmlessly; the prefix is checked instead.
wine_prepare "$work" "$(wine_build_bits "$build")" >/dev/null || true
[ -f "$WINEPREFIX/system.reg" ] || { echo "bench: no Wine prefix in $WINEPREFIX" >&2; exit 1; }
trap 'stop_servers; wine_finish' EXIT

figures="$work/figures.txt"
: > "$figures"
echo "bench: curl fetching $megabytes MB from $base"
curl -s -o /dev/null -w 'curl %{time_total} %{size_download}\n' "$base/$file_name" >> "$figures"

# Output goes to a file, not a pipe: a Wine process left running would hold a pipe open.
log="$work/wine-output.txt"
local_copy="Z:$(printf '%s' "$served/$file_name" | tr '/' '\\')"
echo "bench: the launcher's DownloadPatches and WinINet read loops under Wine"
status=0
wine "$program" "$base" "$file_name" "$local_copy" "${ROUNDS:-3}" "${bases[dropping]}" "${bases[steady]}" "${bases[stalling]}" \
  > "$log" 2>&1 </dev/null || status=$?
tr -d '\r' < "$log" | grep -E '^[A-Za-z0-9-]+ [0-9.]+ [0-9]+$' >> "$figures" || true
tr -d '\r' < "$log" | grep -vE '^[A-Za-z0-9-]+ [0-9.]+ [0-9]+$' || true

awk '
  { seconds[NR] = $2; rate[NR] = ($2 > 0) ? $3 / 1048576 / $2 : 0; name[NR] = $1 }
  END {
    printf "%-22s %10s %10s %14s\n", "transfer", "seconds", "MB/s", "share of curl"
    for (i = 1; i <= NR; i++)
      printf "%-22s %10.3f %10.1f %13.2fx\n", name[i], seconds[i], rate[i], (rate[1] > 0) ? rate[i] / rate[1] : 0
  }' "$figures"

# The loop's cost: DownloadPatches against the read-write-hash loop (goal 0.95x or better).
awk '$1 == "DownloadPatches" { own = $2 } $1 == "WinINet-16KB-write-hash" { floor = $2 }
  END { if (own > 0) printf "DownloadPatches rate / read-write-hash loop rate: %.2fx\n", floor / own }' "$figures"
# Dropped every 20 MB: what the server sent against the file, and the time against the same server's clean
# download.
size=$((megabytes * 1048576))
sent=$(awk '$1 == "GET" && $5 ~ /^[0-9]+$/ { total += $5 } END { print total + 0 }' "$work/control-dropping/requests.log" 2>/dev/null || echo 0)
awk -v sent="$sent" -v size="$size" '$1 == "DownloadPatches-steady" { clean = $2 } $1 == "DownloadPatches-dropping" { dropped = $2 }
  END {
    printf "dropped every 20 MB: bytes sent / size %.3f (goal <= 1.05)", sent / size
    if (clean > 0 && dropped > 0) printf ", time / the same server'"'"'s clean time %.2f (goal <= 1.3)", dropped / clean
    printf "\n"
  }' "$figures"
# Stalled: from the start of the silence to the launcher's next request for the file.
awk '$1 == "STALL" { stall = $6 } $1 == "GET" && stall > 0 && $6 > stall && !retry { retry = $6 }
  END { if (stall > 0 && retry > 0) printf "stalled half-way: %.1f s from the stall to the retry\n", retry - stall }' \
  "$work/control-stalling/requests.log" 2>/dev/null || true
exit "$status"
