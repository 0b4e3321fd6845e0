#!/bin/sh
# Builds the fuzz targets and runs each for SECONDS seconds on its corpus (seeds written by make_seeds,
# plus the launcher's string-table sources). Exits non-zero when a target is missing or finds a crash, a
# broken property or a hang; the input that did it is kept under the build folder's artifacts/.
#   fuzz/run.sh SECONDS        (FUZZ_BUILD_DIR overrides the build folder, default build/fuzz)
set -eu

seconds=${1:?usage: fuzz/run.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2 >/dev/null

"$build/make_seeds" "$build/corpus"
cp "$root"/launcher/resources/strings/*.txt "$build/corpus/csf_source/" 2>/dev/null || true

status=0
for target in csf csf_source big format cmdline sku replay patchlist patch update_paths patch_command \
    support_request manifest publisher_key; do
    program="$build/fuzz_$target"
    if [ ! -x "$program" ]; then
        echo "fuzz_$target: NOT BUILT"
        status=1
        continue
    fi
    mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
    log="$build/fuzz_$target.log"
    if "$program" "$build/corpus/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$target: no finding in ${seconds}s (${runs:-?} runs)"
    else
        echo "fuzz_$target: FINDING, see $log and $build/artifacts/$target/"
        tail -n 30 "$log"
        status=1
    fi
done
exit $status
