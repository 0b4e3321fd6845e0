#!/usr/bin/env bash
# Installs what is missing, builds the Windows programs, creates the demo installation in a private Wine
# prefix and starts the launcher on it. With no DISPLAY the launcher runs on a virtual display and a
# screenshot is saved.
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

echo "demo: starting the launcher in $install_dir"
cd "$install_dir"
wine ./IVL3EP1.exe "$@" &
launcher=$!
screenshot="$root/$build/demo-screenshot.png"
if [ -z "$had_display" ]; then
  sleep 3
  import -display "$DISPLAY" -window root "$screenshot" 2>/dev/null && echo "demo: screenshot saved to $screenshot"
fi
status=0
wait "$launcher" || status=$?
# Wine passes the program's 32-bit exit code on as a byte: -1 arrives as 255.
echo "demo: the launcher ended with exit code $status"
