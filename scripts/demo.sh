#!/usr/bin/env bash
# Installs what is missing, builds the Windows programs, creates the demo installation in a private Wine
# prefix and starts the launcher on it. Without arguments it opens the menu ("-ui"): from there the demo
# game, the replay browser with the demo replays and the language switch work. Other arguments go to the
# launcher instead ("scripts/demo.sh --play" or any launcher switch; "--play" alone is a plain start, which
# plays: the splash shows while the demo game loads, then the game's window).
# With no DISPLAY everything runs on a virtual display, in Wine's virtual desktop, and screenshots are
# saved in the build folder: of the menu (its two pages, the language dialog and the replay browser, then
# the menu quits), or of the splash and the game (the game is then closed so that the command ends).
#
# It runs the 32-bit build, the one that ships, where this machine can start 32-bit programs, and the 64-bit
# build otherwise (IVL3_RUN_32BIT=yes or =no forces the choice).
# IVL3_DEMO_PREBUILT=yes uses the build tree as it is, with no set-up and no build (the virtual machine of
# scripts/vm.sh has neither compilers nor a network); IVL3_DEMO_PAUSE_SCALE=N makes each wait for the
# windows to draw N times as long, for a slow (emulated) machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

prebuilt=${IVL3_DEMO_PREBUILT:-no}
pause_scale=${IVL3_DEMO_PAUSE_SCALE:-1}
[ "$prebuilt" = yes ] || bash scripts/setup.sh
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
if wine_can_run_32bit; then
  preset=windows
  echo "demo: the 32-bit build (build/windows)"
else
  preset=windows64
  echo "demo: the 64-bit build (build/windows64): $(wine_32bit_missing_reason)"
fi
build=build/$preset
if [ "$prebuilt" != yes ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target demo_installation
fi

had_display=${DISPLAY:-}
wine_prepare "$build"
trap wine_finish EXIT

install_dir=$(bash scripts/make-demo.sh "$build" | sed -n 's/^install folder (unix): //p')
[ -n "$install_dir" ] || { echo "demo: the demo installation was not created" >&2; exit 1; }

# Waits so many seconds, times the pause scale.
pause() {
  sleep "$(awk -v s="$1" -v f="$pause_scale" 'BEGIN { print s * f }')"
}

# A screenshot of the display, taken again (for up to 30 s) while it is all one colour: a window that is
# there but not yet drawn shows as black.
shoot() {  # file, what it shows
  local tries
  for tries in $(seq 1 30); do
    if ! import -display "$DISPLAY" -window root "$1" 2>/dev/null; then
      echo "demo: no screenshot of $2" >&2
      return 0
    fi
    [ "$(identify -format '%k' "$1" 2>/dev/null)" != 1 ] && break
    sleep 1
  done
  echo "demo: screenshot of $2 saved to $1"
}

# The launcher ends by itself once the game it follows has ended, but not before its grace period for a
# restarting game (20 s from the start) is over. Whatever is still running after that is ended.
wait_for_launcher() {
  local waited
  for waited in $(seq 1 "$(awk -v f="$pause_scale" 'BEGIN { print int(60 * f) }')"); do
    kill -0 "$launcher" 2>/dev/null || return 0
    sleep 0.5
  done
  echo "demo: the launcher is still running; ending Wine" >&2
  wineserver -k >/dev/null 2>&1 || true
}

# The menu, driven by the test doubles' small UI driver: each step finds a window by class and posts it a
# command, as a click on one of its buttons would.
uidriver="$root/$build/tests/doubles/uidriver.exe"
drive() { wine "$uidriver" "$@" </dev/null >/dev/null 2>&1; }
readonly MENU=class:RTS_GAME_LAUNCHER DIALOG='class:#32770'
readonly RIGHT_ARROW=2201 SELECT_LANGUAGE=2106 REPLAY_BROWSER=2109 QUIT=2104
shoot_menu() {
  if ! drive wait "$MENU" "$(awk -v f="$pause_scale" 'BEGIN { print int(30000 * f) }')"; then
    # Whatever the launcher shows instead (a message box) would wait for ever: Wine is ended.
    echo "demo: the menu did not open; ending Wine" >&2
    wineserver -k >/dev/null 2>&1 || true
    return 0
  fi
  pause 1
  shoot "$root/$build/demo-menu-page1.png" "the menu, page one"
  drive command "$MENU" "$RIGHT_ARROW" || true
  pause 1.5  # the strip slides in 42 steps of 18 ms
  shoot "$root/$build/demo-menu-page2.png" "the menu, page two"
  drive command "$MENU" "$SELECT_LANGUAGE" || true
  drive wait "$DIALOG" && pause 0.5 && shoot "$root/$build/demo-language.png" "the language dialog"
  drive close "$DIALOG" || true
  pause 0.5
  drive command "$MENU" "$REPLAY_BROWSER" || true
  drive wait "$DIALOG" && pause 0.5 && shoot "$root/$build/demo-replays.png" "the replay browser"
  drive close "$DIALOG" || true
  pause 0.5
  drive command "$MENU" "$QUIT" || true
  wait_for_launcher
}

arguments=("$@")
if [ ${#arguments[@]} -eq 0 ]; then
  arguments=(-ui)
elif [ "${arguments[0]}" = --play ]; then
  arguments=("${arguments[@]:1}")
fi
menu=no
for argument in "${arguments[@]}"; do
  [ "$(printf '%s' "$argument" | tr '[:upper:]' '[:lower:]')" = -ui ] && menu=yes
done

echo "demo: starting the launcher in $install_dir ${arguments[*]}"
cd "$install_dir"
wine ./IVL3EP1.exe "${arguments[@]}" &
launcher=$!
if [ -z "$had_display" ] && [ "$menu" = yes ]; then
  shoot_menu
elif [ -z "$had_display" ]; then
  # The splash is up from about half a second after the start until the demo game has "loaded" (1.5 s).
  sleep 1
  shoot "$root/$build/demo-splash.png" "the splash"
  sleep 2
  shoot "$root/$build/demo-game.png" "the demo game"
  # Nobody plays on a virtual display: the demo game is asked to close, as its close box would.
  wine taskkill /im Ivl3Game.exe >/dev/null 2>&1 || true
  echo "demo: closed the demo game; the launcher follows a game for at least 20 s from its start"
  wait_for_launcher
fi
status=0
wait "$launcher" || status=$?
# Wine passes the program's exit code on as a byte: -1 arrives as 255.
echo "demo: the launcher ended with exit code $status"
