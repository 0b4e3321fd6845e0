#!/usr/bin/env bash
# Installs what is missing, builds the Windows programs, creates the demo installation in a private Wine
# prefix and starts the launcher on it: a plain start plays, so the splash shows while the demo game loads
# and then the game's window. With no DISPLAY everything runs on a virtual display: a screenshot of the
# splash and one of the game are saved, and the game is then closed so that the command ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/windows

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows

had_display=${DISPLAY:-}
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_prepare "$build"
trap wine_finish EXIT

install_dir=$(bash scripts/make-demo.sh "$build" | sed -n 's/^install folder (unix): //p')
[ -n "$install_dir" ] || { echo "demo: the demo installation was not created" >&2; exit 1; }

shoot() {  # file, what it shows
  if import -display "$DISPLAY" -window root "$1" 2>/dev/null; then
    echo "demo: screenshot of $2 saved to $1"
  else
    echo "demo: no screenshot of $2" >&2
  fi
}

# The launcher ends by itself once the game it follows has ended, but not before its grace period for a
# restarting game (20 s from the start) is over. Whatever is still running after that is ended.
wait_for_launcher() {
  local waited
  for waited in $(seq 1 60); do
    kill -0 "$launcher" 2>/dev/null || return 0
    sleep 0.5
  done
  echo "demo: the launcher is still running; ending Wine" >&2
  wineserver -k >/dev/null 2>&1 || true
}

echo "demo: starting the launcher in $install_dir"
cd "$install_dir"
wine ./IVL3EP1.exe "$@" &
launcher=$!
if [ -z "$had_display" ]; then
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
# Wine passes the program's 32-bit exit code on as a byte: -1 arrives as 255.
echo "demo: the launcher ended with exit code $status"
