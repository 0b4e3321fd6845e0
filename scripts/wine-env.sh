# Sourced by the test and demo scripts: a private Wine prefix for one build tree, run by the Wine loader
# that matches the build, a persistent wineserver, and a virtual display when none is given.
#   source scripts/wine-env.sh; wine_prepare build/windows      (32-bit build, 64-bit prefix: WoW64)
#   source scripts/wine-env.sh; wine_prepare build/windows64    (64-bit build)
#
# The loader is always named: /usr/bin/wine picks the 32-bit loader whenever it is installed, even on a
# kernel that cannot start 32-bit programs.
WINE_LOADER_32=/usr/lib/wine/wine
WINE_LOADER_64=/usr/lib/wine/wine64

# Whether this machine starts 32-bit programs, found out by starting one: the 32-bit Wine loader. Some
# kernels have 32-bit support switched off at boot; there it fails with "Exec format error".
# IVL3_RUN_32BIT=yes or =no forces the answer.
wine_can_run_32bit() {
  case "${IVL3_RUN_32BIT:-}" in
    yes) return 0 ;;
    no) return 1 ;;
  esac
  "$WINE_LOADER_32" --version >/dev/null 2>&1
}

# Why the 32-bit programs cannot run here, in one line (after wine_can_run_32bit failed).
wine_32bit_missing_reason() {
  if [ "${IVL3_RUN_32BIT:-}" = no ]; then
    echo "IVL3_RUN_32BIT=no"
  elif [ ! -x "$WINE_LOADER_32" ]; then
    echo "$WINE_LOADER_32 is not installed"
  else
    echo "this machine cannot start 32-bit programs ($WINE_LOADER_32: $( ("$WINE_LOADER_32" --version) 2>&1 | tail -n 1 | sed 's/.*: //'))"
  fi
}

# 64 for a tree built with the x86_64 toolchain, 32 otherwise.
wine_build_bits() {
  if grep -q '^CMAKE_TOOLCHAIN_FILE:.*x86_64' "$1/CMakeCache.txt" 2>/dev/null; then
    echo 64
  else
    echo 32
  fi
}

# "wine" in these scripts, and in the scripts they start, is the loader of the prepared build.
wine() {
  "$WINE_LOADER" "$@"
}
export -f wine

# Prepares the prefix of one build tree: wine_prepare FOLDER [32|64]; without the second argument the
# bits are read from FOLDER's CMake cache. The 64-bit build gets a 64-bit prefix. The 32-bit build gets a
# 64-bit prefix too, in which it runs as players run it on 64-bit Windows (WoW64: the WOW6432Node registry
# view, the syswow64 system folder), or with IVL3_WINE_PREFIX=win32 a 32-bit prefix, as on 32-bit Windows
# (XP's time). Its programs, reg among them, are started by the 32-bit loader.
wine_prepare() {
  local build bits
  build=$(cd "$1" && pwd)
  bits=${2:-$(wine_build_bits "$build")}
  if [ "$bits" = 64 ]; then
    export WINE_LOADER=$WINE_LOADER_64 WINEARCH=win64
    WINE_BOOT_LOADER=$WINE_LOADER_64
  elif [ "${IVL3_WINE_PREFIX:-wow64}" = win32 ]; then
    export WINE_LOADER=$WINE_LOADER_32 WINEARCH=win32
    WINE_BOOT_LOADER=$WINE_LOADER_32
  else
    export WINE_LOADER=$WINE_LOADER_32 WINEARCH=win64
    WINE_BOOT_LOADER=$WINE_LOADER_64
  fi
  export WINEPREFIX="$build/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv,winepulse.drv=d"
  unset http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY

  if [ -z "${DISPLAY:-}" ]; then
    wine_start_xvfb
  fi

  # A prefix is used only when its set-up ran to the end, which its last step marks with the prefix's
  # kind; one without the mark (set-up interrupted, or failed half-way) or of another kind is made again
  # from nothing.
  if [ "$(cat "$WINEPREFIX/$WINE_PREFIX_READY_MARK" 2>/dev/null)" != "$WINEARCH" ]; then
    wine_create_prefix || return 1
  fi
  wine_start_server
}

WINE_PREFIX_READY_MARK=.ivl3-prefix-ready

# Empties the prefix's folder but keeps the folder: in the virtual machine it is a mount point.
wine_empty_prefix_folder() {
  mkdir -p "$WINEPREFIX"
  find "$WINEPREFIX" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
}

wine_create_prefix() {
  wineserver -k >/dev/null 2>&1 || true
  wine_empty_prefix_folder
  # A template made by wineboot for this very Wine (the virtual machine's image holds one) is copied
  # instead: making a prefix takes minutes under emulation.
  local template=${IVL3_WINE_PREFIX_TEMPLATE:-}
  if [ -n "$template" ] && [ -f "$template/system.reg" ]; then
    echo "wine: creating the prefix $WINEPREFIX ($WINEARCH) from $template"
    cp -a "$template/." "$WINEPREFIX/"
  else
    echo "wine: creating the prefix $WINEPREFIX ($WINEARCH)"
    "$WINE_BOOT_LOADER" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    echo "wine: the prefix could not be created with $WINE_LOADER" >&2
    wine_empty_prefix_folder
    return 1
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -f /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  # One server for every step of the set-up: a program started without one starts a server and the
  # prefix's services anew (seconds here, most of a minute under emulation). Ending it writes the registry
  # to disk, and the next start's desktop takes the settings made here.
  wine_start_server || return 1
  if ! { wine_keep_user_folders_in_prefix && wine_use_virtual_desktop && wine_substitute_missing_fonts &&
    wine_clear_proxy; }; then
    echo "wine: the set-up of the prefix $WINEPREFIX failed; the next start makes it again" >&2
    wineserver -k >/dev/null 2>&1 || true
    return 1
  fi
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  echo "$WINEARCH" >"$WINEPREFIX/$WINE_PREFIX_READY_MARK"
}

# A persistent server: without it every program start pays for a new one. Its output goes nowhere, so
# that it never holds a caller's pipe open. wineserver exits with 2 when a server of the prefix is running
# already (a second wine_prepare in the same shell, or one left by an earlier script): that server is used.
wine_start_server() {
  local status=0
  wineserver -p </dev/null >/dev/null 2>&1 || status=$?
  if [ "$status" != 0 ] && [ "$status" != 2 ]; then
    echo "wine: wineserver -p failed with exit code $status for the prefix $WINEPREFIX" >&2
    return 1
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# Wine's mount manager learns the drives, and reads their labels, only when a new server starts.
wine_restart_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  wine_start_server
}

# A new prefix links the user's documents, desktop and other folders to the Unix home folder; whatever a
# program writes there belongs to this build tree, so each link becomes a real folder of the prefix.
wine_keep_user_folders_in_prefix() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link"
      mkdir -p "$link"
    fi
  done
}

# The prefix has Wine's own fonts only. Arial, which the menu's buttons use on Windows, is drawn with
# Wine's sans-serif Tahoma instead of an unrelated serif fallback.
wine_substitute_missing_fonts() {
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d Tahoma /f >/dev/null 2>&1
}

# The update tests talk to servers on 127.0.0.1 only: no proxy may stand in between. WinINet reads the
# user's Internet Settings (and http_proxy, which wine_prepare unsets).
wine_clear_proxy() {
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
  # A fresh prefix has neither value: deleting one that is not there is no failure.
  wine reg delete "$key" /v ProxyServer /f >/dev/null 2>&1 || true
  wine reg delete "$key" /v AutoConfigURL /f >/dev/null 2>&1 || true
  wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 0 /f >/dev/null 2>&1
}

# All windows open inside one virtual desktop window. Without a window manager on the display, Wine
# waits about two seconds for every top-level window it hides; inside a virtual desktop it does not.
wine_use_virtual_desktop() {
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
}

# A display whose server was killed leaves its lock and socket behind; its number is free again once the
# process the lock names is gone.
wine_clear_stale_display() {
  local lock=/tmp/.X$1-lock pid
  [ -f "$lock" ] || return 0
  pid=$(tr -dc '0-9' <"$lock" 2>/dev/null)
  if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
    rm -f "$lock" "/tmp/.X11-unix/X$1"
  fi
}

wine_start_xvfb() {
  local n
  for n in $(seq 91 140); do
    wine_clear_stale_display "$n"
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      WINE_XVFB_PID=$!
      export DISPLAY=":$n"
      local i
      for i in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
      done
      echo "wine: virtual display $DISPLAY"
      return 0
    fi
  done
  echo "wine: no free display number for Xvfb" >&2
  return 1
}

wine_finish() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINE_SMALL_MOUNT:-}" ]; then
    umount "$WINE_SMALL_MOUNT" 2>/dev/null || true
    unset WINE_SMALL_MOUNT IVL3_SMALL_DRIVE_LETTER
  fi
  if [ -n "${WINE_XVFB_PID:-}" ]; then
    kill "$WINE_XVFB_PID" 2>/dev/null || true
    wait "$WINE_XVFB_PID" 2>/dev/null || true
    # The next wine_prepare starts a display of its own.
    unset WINE_XVFB_PID DISPLAY
  fi
}

# A drive letter with a volume label, for the volume search. Run it after wine_prepare:
#   wine_add_labelled_drive T Ivl3TestDisc "$build/test-volume"
# Wine looks drive letters up as lower-case links in dosdevices, and its mount manager learns the drives
# and reads their .windows-label files only when it starts with a new wineserver, so the prefix's server
# is restarted here (persistent again, as wine_prepare leaves it).
wine_add_labelled_drive() {
  local letter label=$2 folder=$3
  letter=$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')
  mkdir -p "$folder" "$WINEPREFIX/dosdevices"
  folder=$(cd "$folder" && pwd)
  printf '%s\n' "$label" > "$folder/.windows-label"
  ln -sfn "$folder" "$WINEPREFIX/dosdevices/${letter}:"
  wine_restart_server
}

# The drives the Windows tests look for: one labelled volume, named to the tests by the environment, and
# a small one where this machine lets us make it.
wine_prepare_test_drives() {
  local build
  build=$(cd "$1" && pwd)
  export IVL3_TEST_DRIVE_LETTER=T IVL3_TEST_DRIVE_LABEL=Ivl3TestDisc
  wine_add_labelled_drive T Ivl3TestDisc "$build/test-volume"
  wine_add_small_drive S "$build/small-volume"
}

# A drive of 64 MB, a memory file system mounted for the tests (which needs root): the update's check of
# the free space meets a drive that really is too small there. Where it cannot be mounted the scenario
# that needs it is skipped and says why. wine_finish takes it away again.
wine_add_small_drive() {
  local folder=$2
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  if ! mountpoint -q "$folder"; then
    mount -t tmpfs -o size=64m,mode=0755 ivl3-small "$folder" 2>/dev/null || {
      echo "wine-env: no small drive (mounting a 64 MB tmpfs needs root); its scenario is skipped" >&2
      return 0
    }
  fi
  WINE_SMALL_MOUNT=$folder
  export IVL3_SMALL_DRIVE_LETTER=$1
  wine_add_labelled_drive "$1" Ivl3Small "$folder"
}

# Takes a drive letter away again; the wineserver is restarted so that programs stop seeing it.
wine_remove_drive() {
  local letter
  letter=$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')
  rm -f "$WINEPREFIX/dosdevices/${letter}:"
  wine_restart_server
}
