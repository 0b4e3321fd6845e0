#!/usr/bin/env bash
# Runs every test: host unit tests under the sanitizers, each fuzz target briefly, then the Windows tests
# and the end-to-end scenarios of the real programs under Wine, for the 64-bit build and, where this machine
# can start 32-bit programs, for the 32-bit build too. Exits non-zero when any of them fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
fuzz_seconds=${FUZZ_SECONDS:-15}

bash scripts/setup.sh || exit 1
started=$(date +%s)
passed=0
failed=0
failures=()
timings=()

# Adds the figures of one ctest run (its "N% tests passed, F tests failed out of T" line).
count_ctest() {
  local log=$1 line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

step() {  # name, command...
  local name=$1 began status=0
  shift
  echo "==== $name"
  began=$(date +%s)
  "$@" || status=$?
  timings+=("$(printf '%5d s  %s' "$(( $(date +%s) - began ))" "$name")")
  if [ "$status" -ne 0 ]; then
    failures+=("$name")
    return 1
  fi
}

# Adds the test cases of the GoogleTest programs that ran under Wine, from their XML reports; a program
# that left no report counts as one failure.
count_gtest_reports() {  # folder, programs...
  local folder=$1 program figures
  shift
  for program in "$@"; do
    if [ ! -f "$folder/$program.xml" ]; then
      failed=$((failed + 1))
      continue
    fi
    figures=$(python3 - "$folder/$program.xml" <<'PY'
import sys, xml.etree.ElementTree as tree
ran = bad = 0
for suite in tree.parse(sys.argv[1]).getroot().iter("testsuite"):
    count = lambda name: int(suite.get(name, "0"))
    ran += count("tests") - count("disabled") - count("skipped")
    bad += count("failures") + count("errors")
print(ran - bad, bad)
PY
)
    passed=$((passed + ${figures% *}))
    failed=$((failed + ${figures#* }))
  done
}

# The output goes to a file, not a pipe: a Wine process left running would hold a pipe open forever.
run_ctest() {  # preset
  local log status=0
  log=$(mktemp)
  ctest --preset "$1" --timeout 900 >"$log" 2>&1 </dev/null || status=$?
  cat "$log"
  count_ctest "$log"
  rm -f "$log"
  return "$status"
}

run_fuzz() {
  if bash fuzz/run.sh "$fuzz_seconds"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    return 1
  fi
}

step "host build" bash -c 'cmake --preset host >/dev/null && cmake --build --preset host'
step "host tests" run_ctest host
step "fuzz targets (${fuzz_seconds}s each)" run_fuzz
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh

# The 64-bit build's Windows tests always run; the 32-bit build's, which is the shipped one, wherever this
# machine can start 32-bit programs. IVL3_RUN_32BIT=yes or =no forces the choice.
builds=(windows64)
if wine_can_run_32bit; then
  builds=(windows windows64)
  echo "==== Windows builds tested: 32-bit (build/windows) and 64-bit (build/windows64)"
else
  echo "==== Windows builds tested: 64-bit (build/windows64); the 32-bit build is left out: $(wine_32bit_missing_reason)"
fi

run_windows_tests() {  # build folder
  local results=$1/test-results status=0
  rm -rf "$results"
  mkdir -p "$results"
  ctest --test-dir "$1" --output-on-failure --timeout 900 >"$results/ctest.log" 2>&1 </dev/null || status=$?
  cat "$results/ctest.log"
  # shellcheck disable=SC2046
  count_gtest_reports "$results" $(ctest --test-dir "$1" -N | sed -nE 's/^ *Test +#[0-9]+: +//p')
  return "$status"
}

# The trailers scenario once more with the game disc in a drive: a drive E labelled IVL3EP1 exists only
# for this run (Wine reads drive labels when its server starts).
run_disc_scenarios() {  # build folder
  local build=$1 results=$1/test-results status=0
  wine_add_labelled_drive E IVL3EP1 "$build/test-disc"
  wine "$build/tests/e2e/e2e_tests.exe" --gtest_filter='MenuTrailers.*' \
    --gtest_output="xml:Z:$root/$results/e2e_with_disc.xml" </dev/null >"$results/disc.log" 2>&1 || status=$?
  wine "$build/tests/win/win_ui_tests.exe" --gtest_filter='GameTrailersTest.*' \
    --gtest_output="xml:Z:$root/$results/ui_with_disc.xml" </dev/null >>"$results/disc.log" 2>&1 || status=$?
  cat "$results/disc.log"
  wine_remove_drive E
  count_gtest_reports "$results" e2e_with_disc ui_with_disc
  return "$status"
}

# The attack row that needs a double-byte ANSI code page, once more in a launcher whose code page is 932:
# Wine takes it from the locale in the environment, and the programs a program starts inherit it.
run_code_page_scenarios() {  # build folder
  local build=$1 results=$1/test-results status=0
  LC_ALL=ja_JP.UTF-8 IVL3_EXPECT_CODE_PAGE_932=1 wine "$build/tests/e2e/e2e_tests.exe" \
    --gtest_filter='*UnderCodePage932' --gtest_output="xml:Z:$root/$results/e2e_code_page_932.xml" \
    </dev/null >"$results/code-page.log" 2>&1 || status=$?
  tr -d '\r' <"$results/code-page.log"
  count_gtest_reports "$results" e2e_code_page_932
  return "$status"
}

# Where the 32-bit build cannot run, its shipped programs are still compiled, so that the build we ship
# never breaks unseen, and what only that build can get wrong across the patch library's boundary is
# checked: the calling conventions at compile time (static_assert on both sides), the names each side looks
# up, the large-address flag and the launcher's import table from the built files.
# Both builds check every import slot of the shipped programs (check_import_slots, part of every build:
# a slot the loader does not fill must already point into code); each leaves its figures in
# import-slots.txt, shown in the summary.
rm -f build/windows/import-slots.txt build/windows64/import-slots.txt
if [ "${builds[0]}" != windows ]; then
  step "windows build (the shipped programs, and what the virtual machine runs)" bash -c \
    'cmake --preset windows >/dev/null && cmake --build --preset windows --target IVL3EP1 stagehand patchw32 LauncherSupport check_module_boundaries check_import_slots e2e_tests demo_installation'
fi

# Where this machine cannot start 32-bit programs, the shipped build still runs as players run it: its
# smoke suite runs in a virtual machine (scripts/vm.sh), 32-bit Wine in a 64-bit prefix. Where it can,
# the 32-bit build's whole test suite runs below, which holds the same scenarios. IVL3_VM=no skips it.
vm_ran=no
run_vm() {
  local log status=0 line
  log=$(mktemp)
  bash scripts/vm.sh </dev/null >"$log" 2>&1 || status=$?
  cat "$log"
  line=$(grep -E '^vm: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/vm: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")))
  elif [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  rm -f "$log"
  return "$status"
}
if [ "${builds[0]}" != windows ]; then
  if [ "${IVL3_VM:-yes}" = no ]; then
    echo "==== WARNING: IVL3_VM=no: the shipped 32-bit build is not run at all (no virtual machine)"
  else
    vm_ran=yes
    step "the shipped 32-bit build in a virtual machine (scripts/vm.sh)" run_vm
  fi
fi

for preset in "${builds[@]}"; do
  build=build/$preset
  step "$preset build" bash -c "cmake --preset $preset >/dev/null && cmake --build --preset $preset" || continue
  wine_prepare "$build"
  wine_prepare_test_drives "$build"
  trap wine_finish EXIT
  step "$preset tests" run_windows_tests "$build"
  step "$preset tests with the game disc" run_disc_scenarios "$build"
  step "$preset tests under code page 932" run_code_page_scenarios "$build"
  wine_finish
done

# The README's run command, as a new user runs it: the demo on a fresh prefix of the 64-bit build (made
# again from nothing, as on a first run), headless, which must end well and leave every screenshot.
run_demo() {
  local build=build/windows64 shot status=0
  local shots=(demo-menu-page1.png demo-menu-page2.png demo-language.png demo-replays.png)
  rm -rf "$build/wine"
  for shot in "${shots[@]}"; do rm -f "$build/$shot"; done
  env -u DISPLAY IVL3_RUN_32BIT=no bash scripts/demo.sh </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    echo "demo: scripts/demo.sh exited with $status" >&2
    return 1
  fi
  for shot in "${shots[@]}"; do
    if [ ! -s "$build/$shot" ]; then
      echo "demo: the screenshot $build/$shot is missing" >&2
      status=1
    fi
  done
  return "$status"
}
if [ -f build/windows64/launcher/IVL3EP1.exe ]; then
  if step "the demo (scripts/demo.sh, fresh prefix, 64-bit build)" run_demo; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
fi

echo "==== time per step"
printf '%s\n' "${timings[@]}"
echo "==== Windows builds tested: ${builds[*]}"
if [ "$vm_ran" = yes ]; then
  echo "==== the shipped 32-bit build ran in the virtual machine (prefixes: ${IVL3_VM_PREFIXES:-wow64}; results in build/windows/vm)"
elif [ "${builds[0]}" != windows ]; then
  echo "==== WARNING: the shipped 32-bit build did not run (IVL3_VM=no)"
fi
echo "==== import slots of the shipped programs checked in both builds:"
for preset in windows windows64; do
  if [ -s "build/$preset/import-slots.txt" ]; then
    sed "s/^/  $preset: /" "build/$preset/import-slots.txt"
  else
    echo "  $preset: not checked"
    failures+=("the import slot check of the $preset build")
  fi
done
echo "==== finished in $(( $(date +%s) - started )) s"
if [ ${#failures[@]} -gt 0 ]; then
  printf 'failed step: %s\n' "${failures[@]}"
  [ "$failed" -gt 0 ] || failed=${#failures[@]}
fi
echo "$passed passed, $failed failed"
[ ${#failures[@]} -eq 0 ] && [ "$failed" -eq 0 ]
