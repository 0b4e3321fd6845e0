#!/usr/bin/env bash
# Runs inside the virtual machine (scripts/vm.sh starts it there, in the shared project folder): the shipped
# 32-bit build's smoke suite, in each Wine prefix that build/windows/vm/prefixes names (wow64: a 64-bit
# prefix, as players run the launcher on 64-bit Windows; win32: a 32-bit prefix, as on XP). Each prefix
# runs the chosen end-to-end scenarios, one program run after another, then the demo with its screenshots.
# Results and logs go to build/windows/vm/<prefix>/; the exit code says whether everything passed.
set -uo pipefail
root=$(pwd)
build=build/windows
results=$build/vm

# The scenarios: a plain start to the game and back, the menu and the replay browser, a signed update
# handed over to LauncherSupport.dat with a binary patch through the shipped patchw32.dll, a program
# registered for the next start (RunOnce), -verify with a repair, an update killed during its commit and
# the start that puts it right, and stagehand.
smoke=(
  'Launcher/GoodStart.EndsWithoutMessage/StartGameOnly'
  'MenuReplays.ListsReplaysAndWatchesTheSecondRowByDate'
  'Update/HandOver.UpdatesAndOpensTheInstalledLaunchersMenu/AnyUpdateOnWindows7'
  'Update/SignedUpdate.IsAppliedOnlyWhenEverySignatureHolds/CorrectlySigned'
  'Update/SignedUpdateAttack.*/ReplacedDeferredFileAfterCancelledRestart'
  'Update/UpdateVerify.ChecksAndRepairsOnlyWhatTheGenuineManifestLists/TwoDamagedFilesAreRepaired'
  'Update/UpdateInterruptedAtStart.IsResolvedBeforeTheGameOrTheMenu/PlainStart'
  'Stagehand.MakesTheTreeWritableAndReplacesTheTemporaryLibrary'
)
filter=$(IFS=:; echo "${smoke[*]}")
# scripts/vm.sh passes IVL3_VM_FILTER on as this file: a narrower choice, for a run by hand.
if [ -s "$results/filter" ]; then filter=$(cat "$results/filter"); fi

# Every start of a program has a time limit, and a crash ends the program instead of waiting for someone
# to close Wine's crash dialog.
scenario_limit=${IVL3_VM_SCENARIO_LIMIT:-1500}
# The scenarios' own waits, written for full speed, are given this many times their limit.
time_scale=${IVL3_VM_TIME_SCALE:-5}
demo_limit=${IVL3_VM_DEMO_LIMIT:-900}

# The prefix and the scenarios' folders are on the guest's own disk: the shared folder is slow for the many
# small files of a prefix. They are put where the build tree has them, so every path holds.
local_place() {  # path in the build tree, folder on the guest's disk
  mkdir -p "$1" "$2"
  mount --bind "$2" "$1"
}

run_prefix() {  # wow64 | win32
  local kind=$1 out=$results/$1 began status=0 shot
  mkdir -p "$out"
  local_place "$build/wine" "/var/ivl3/$kind/wine"
  local_place "$build/e2e-fixtures" "/var/ivl3/$kind/e2e-fixtures"
  export IVL3_WINE_PREFIX=$kind IVL3_RUN_32BIT=yes
  # The image holds a freshly made 64-bit prefix; a 32-bit one is made here.
  if [ "$kind" = wow64 ]; then export IVL3_WINE_PREFIX_TEMPLATE=/var/ivl3/template-wow64; fi
  # shellcheck source=scripts/wine-env.sh
  source scripts/wine-env.sh
  began=$(date +%s)
  wine_prepare "$build" 32 || return 1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  echo "prefix $kind: ready in $(( $(date +%s) - began )) s" | tee -a "$out/times.txt"

  # Started from the 9p share, the 50 MB scenario program's code arrives under Wine partly as zeros (it
  # crashed in its start-up code); a copy on the guest's disk runs, and finds the build tree through
  # IVL3_TESTS_FOLDER. The programs the scenarios start are copied into their installations anyway.
  mkdir -p /var/ivl3/programs
  cp "$build/tests/e2e/e2e_tests.exe" /var/ivl3/programs/
  local tests_folder="Z:$root/$build/tests/e2e"
  began=$(date +%s)
  IVL3_TESTS_FOLDER=${tests_folder//\//\\} IVL3_TEST_TIME_SCALE=$time_scale \
    timeout -k 10 "$scenario_limit" "$WINE_LOADER" /var/ivl3/programs/e2e_tests.exe --gtest_filter="$filter" \
    --gtest_output="xml:Z:$root/$out/e2e.xml" </dev/null >"$out/e2e.log" 2>&1 || status=1
  tr -d '\r' <"$out/e2e.log" | grep -E '^\[ +(OK|FAILED) +\]|Failure|^[^[].*(error|Expected|Which is)' | head -n 80
  echo "prefix $kind: scenarios in $(( $(date +%s) - began )) s" | tee -a "$out/times.txt"
  wine_finish

  began=$(date +%s)
  for shot in "${demo_shots[@]}"; do rm -f "$build/$shot"; done
  if ! env -u DISPLAY IVL3_DEMO_PREBUILT=yes IVL3_DEMO_PAUSE_SCALE=6 timeout -k 10 "$demo_limit" \
      bash scripts/demo.sh </dev/null >"$out/demo.log" 2>&1; then
    echo "prefix $kind: the demo failed (build/windows/vm/$kind/demo.log)"
    status=1
  fi
  for shot in "${demo_shots[@]}"; do
    if [ -s "$build/$shot" ]; then
      mv "$build/$shot" "$out/$shot"
    else
      echo "prefix $kind: the demo left no $shot"
      status=1
    fi
  done
  echo "prefix $kind: demo in $(( $(date +%s) - began )) s" | tee -a "$out/times.txt"
  wineserver -k >/dev/null 2>&1 || true
  umount "$build/e2e-fixtures" "$build/wine"
  return "$status"
}
demo_shots=(demo-menu-page1.png demo-menu-page2.png demo-language.png demo-replays.png)

overall=0
for kind in $(cat "$results/prefixes"); do
  run_prefix "$kind" || overall=1
done
exit "$overall"
