#!/usr/bin/env bash
# Runs every benchmark of the launcher and ends with one summary table: each figure against its floor (what
# the work cannot go below) and the aim. The launcher's benchmarks run under Wine in a configured Windows
# build (default build/windows, or the folder given as the first argument: build/windows64 for the 64-bit
# build); the test command never builds or runs them. Figures are printed, nothing is asserted.
#   bash bench/run.sh [build folder] [latency runs] [follow seconds] [menu runs] [browser runs]
#                     [download MB] [large patch sizes in MB, blank-separated]
# Defaults: 20 runs, 60 s, 10 runs, 3 runs, 200 MB, "100 500". A download size of 0 or an empty size
# list leaves that benchmark out.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
runs=${2:-20}
seconds=${3:-60}
menu_runs=${4:-10}
browser_runs=${5:-3}
download_mb=${6:-200}
large_sizes=${7-100 500}
programs="$build/bench/programs"
wine_programs="bench_launch_latency bench_minimal_launcher bench_follow_cost bench_menu_start bench_replay_browser_open bench_one_dialog
  bench_verify_installation"
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $wine_programs >/dev/null || exit 1
for program in $wine_programs; do
  if [ ! -f "$programs/$program.exe" ]; then
    echo "bench: $programs/$program.exe is not built (cmake --build $build --target $program)" >&2
    exit 1
  fi
done

status=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One benchmark program under Wine. Output goes to a file, not a pipe: a Wine process left running would
# hold a pipe open.
run_wine() {
  local name=$1
  shift
  echo "==== $name $*"
  wine "$programs/$name.exe" "$@" >"$out/raw" 2>&1 </dev/null || status=$?
  tr -d '\r' <"$out/raw" | tee "$out/$name-$*.txt"
}

(
  # shellcheck source=scripts/wine-env.sh
  source scripts/wine-env.sh
  wine_prepare "$build"
  trap wine_finish EXIT
  run_wine bench_launch_latency "$runs"
  run_wine bench_follow_cost "$seconds"
  run_wine bench_menu_start "$menu_runs"
  run_wine bench_replay_browser_open "$browser_runs" 1000
  run_wine bench_replay_browser_open "$browser_runs" 10000
  run_wine bench_verify_installation 2000 2048
  exit "$status"
) || status=$?

# The others bring their own servers and prefixes.
if [ "$download_mb" != 0 ]; then
  echo "==== download.sh $download_mb MB"
  bash bench/download.sh "$build" "$download_mb" 2>&1 | grep -v '^gmake' | tee "$out/download.txt" || status=1
fi
if [ -n "$large_sizes" ]; then
  echo "==== large_patch.sh $large_sizes MB"
  # shellcheck disable=SC2086
  bash bench/large_patch.sh build/bench-host "$build" $large_sizes 2>&1 | tee "$out/large_patch.txt" || status=1
fi
echo "==== patch_engine.sh"
bash bench/patch_engine.sh build/bench-host 2>&1 | tee "$out/patch_engine.txt" || status=1

# The first number after a text in a benchmark's output; "?" when it is missing.
figure() {
  local value
  value=$(grep -o "$2 *[0-9.]*" "$out/$1" 2>/dev/null | head -n 1 | grep -o '[0-9.]*$')
  echo "${value:-?}"
}
# a / b with two decimals; "?" when either is missing.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "?" || b == "?" || b + 0 == 0) print "?"; else printf "%.2f", a / b }'
}
row() { printf '%-44s %-27s %-28s %s\n' "$1" "$2" "$3" "$4"; }

direct=$(figure "bench_launch_latency-$runs.txt" "game started directly")
launched=$(figure "bench_launch_latency-$runs.txt" "through IVL3EP1")
minimal=$(figure "bench_launch_latency-$runs.txt" "through the minimal launcher")
follow=$(figure "bench_follow_cost-$seconds.txt" "share of one core")
follow_floor=$(figure "bench_follow_cost-$seconds.txt" "%.*floor")
menu=$(figure "bench_menu_start-$menu_runs.txt" "IVL3EP1.exe -ui to the menu window: *median")
dialog=$(figure "bench_menu_start-$menu_runs.txt" "one-dialog program to its dialog: *median")
browse1k=$(figure "bench_replay_browser_open-$browser_runs 1000.txt" "1000 replays: *median")
browse10k=$(figure "bench_replay_browser_open-$browser_runs 10000.txt" "10000 replays: *median")
floor1k=$(figure "bench_replay_browser_open-$browser_runs 1000.txt" "floor loop: *median")
floor10k=$(figure "bench_replay_browser_open-$browser_runs 10000.txt" "floor loop: *median")
own=$(awk '$1 == "DownloadPatches" { print $3 }' "$out/download.txt" 2>/dev/null)
loop16=$(awk '$1 == "WinINet-16KB-reads" { print $3 }' "$out/download.txt" 2>/dev/null)
written=$(awk '$1 == "WinINet-16KB-write-hash" { print $3 }' "$out/download.txt" 2>/dev/null)
download_peak=$(figure download.txt "peak working set after DownloadPatches:")
verify=$(figure "bench_verify_installation-2000 2048.txt" "FindDamagedFiles:")
verify_floor=$(figure "bench_verify_installation-2000 2048.txt" "read + SHA-256 (floor):")
verify_peak=$(figure "bench_verify_installation-2000 2048.txt" "after the floor,")
patch_peak=$(awk '$1 ~ /^[0-9]+$/ { size = $1; mb = ($8 != "" ? $8 : $6) } END { if (size) print mb " MB at " size " MB" }' \
  "$out/large_patch.txt" 2>/dev/null)

echo
echo "==== summary (this run; the machine's load makes single figures noisy, ratios less so)"
row "figure" "measured" "floor" "aim"
row "start to game: through IVL3EP1 / direct" "$(ratio "$launched" "$direct")x ($launched / $direct ms)" \
  "$(ratio "$minimal" "$direct")x (minimal launcher)" "<= 2.2x"
row "following a running game: launcher CPU" "${follow} % of a core" "${follow_floor} % (a wait per 50 ms)" "<= 0.3 %"
row "menu start / one-dialog program" "$(ratio "$menu" "$dialog")x ($menu / $dialog ms)" "1x" "<= 1.3x"
row "replay browser, 10 000 replays, full list" "$(ratio "$browse10k" 1000) s" \
  "$(ratio "$floor10k" 1000) s (scan + read a file)" "<= 1.0 s"
row "replay browser, 1 000 replays, full list" "$(ratio "$browse1k" 1000) s" \
  "$(ratio "$floor1k" 1000) s (scan + read a file)" "<= 0.15 s"
row "download: DownloadPatches / 16 KB loop" "$(ratio "${own:-?}" "${loop16:-?}")x (MB/s ${own:-?} / ${loop16:-?})" \
  "1x (the bare 16 KB loop)" ">= 0.9x"
row "download: DownloadPatches / write+hash loop" \
  "$(ratio "${own:-?}" "${written:-?}")x (MB/s ${own:-?} / ${written:-?})" "1x (writing and hashing too)" ""
row "peak working set: download" "${download_peak} MB" "" ""
row "verify 2 000 files, 2 GB / read + SHA-256" "$(ratio "$verify" "$verify_floor")x ($verify / $verify_floor s)" \
  "one read and hash of each file" "<= 1.1x"
row "peak working set: verify" "${verify_peak} MB" "" ""
row "peak working set: large-file patch" "${patch_peak:-?}" "" ""
summary=$(grep -i '^summary' "$out/patch_engine.txt" 2>/dev/null)
if [ -n "$summary" ]; then
  row "patch size (patch_engine.sh)" "$summary" "" ""
else
  # Without a summary line of its own: our patch's size against xdelta3's, pair by pair.
  awk '$2 == "ours" { ours[$1] = $3 } $2 == "xdelta3" { x[$1] = $3 }
       END { for (p in ours) if (x[p] > 0) printf "%-44s %-26s %-24s %s\n", "patch size, " p ": ours / xdelta3", sprintf("%.2fx", ours[p] / x[p]), "", "" }' \
    "$out/patch_engine.txt" 2>/dev/null
fi
exit "$status"
