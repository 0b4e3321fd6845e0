#!/usr/bin/env bash
# Runs the benchmarks of the launcher under Wine and prints their figures. It builds the benchmark programs
# in a configured Windows build (default build/windows, or the folder given as the first argument: build/windows64
# for the 64-bit build); the test command never builds or runs them.
#   bash bench/run.sh [build folder] [latency runs] [follow seconds] [menu runs] [browser runs]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
runs=${2:-20}
seconds=${3:-60}
menu_runs=${4:-10}
browser_runs=${5:-3}
programs="$build/bench/programs"
cmake --build "$build" -j2 --target bench_launch_latency bench_follow_cost bench_menu_start \
  bench_replay_browser_open bench_one_dialog >/dev/null || exit 1
for program in bench_launch_latency bench_follow_cost bench_menu_start bench_replay_browser_open bench_one_dialog; do
  if [ ! -f "$programs/$program.exe" ]; then
    echo "bench: $programs/$program.exe is not built (cmake --build $build --target $program)" >&2
    exit 1
  fi
done

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_prepare "$build"
trap wine_finish EXIT

status=0
# Output goes to a file, not a pipe: a Wine process left running would hold a pipe open.
log=$(mktemp)
for step in "bench_launch_latency $runs" "bench_follow_cost $seconds" "bench_menu_start $menu_runs" \
    "bench_replay_browser_open $browser_runs"; do
  set -- $step
  echo "==== $1"
  wine "$programs/$1.exe" "$2" >"$log" 2>&1 </dev/null || status=$?
  tr -d '\r' <"$log"
done
rm -f "$log"
exit "$status"
