#!/usr/bin/env bash
# Builds the demo installation of Ironvale 3: Emberfall inside the private Wine prefix of a build tree:
# what the installers of the base game and the expansion leave behind (registry keys and values, the base
# game's marker files, the launcher folder with its programs, the patch engine and the update helper,
# string files and language packs, the demo game as version 1.1 with its SKU definition files, the splash
# pictures) and the player's documents folder with demo replays; beside it a local update folder that
# offers the signed update from 1.1 to 1.2, whose public key the installation carries. Running it again
# refreshes every file and value it writes, and so undoes an update that was applied.
#
#   source scripts/wine-env.sh; wine_prepare build/windows
#   scripts/make-demo.sh build/windows [language]        (or build/windows64 for the 64-bit build)
#
# The language (default english) is the one the installer recorded for the machine and the player. The
# last two lines name the installation folder:
#   install folder (windows): C:\...
#   install folder (unix): /...
set -euo pipefail

readonly MAIN_KEY='SOFTWARE\Brightmoor\Brightmoor\Ironvale 3 Emberfall'
readonly SECOND_KEY='SOFTWARE\Brightmoor\Ironvale 3 Emberfall'
readonly BASE_GAME_KEY='SOFTWARE\Brightmoor\Brightmoor\Ironvale 3'
readonly INSTALL_DIR_WIN='C:\Program Files\Brightmoor\Ironvale 3 Emberfall'
readonly BASE_GAME_DIR_WIN='C:\Program Files\Brightmoor\Ironvale 3'
readonly PACKAGE='{3F8A2D61-7C4E-4B95-A0D3-59E6C1B8F247}'
readonly USER_DATA_LEAF='Ironvale 3 Emberfall'
readonly VERSION_1_0=65536  # 0x10000: major 1, minor 0
# The update base is a local folder: the launcher reads the patch list and the patch files from disk.
readonly UPDATE_DIR_WIN='C:\BrightmoorUpdates'
readonly SHELL_FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
readonly USER_SHELL_FOLDERS='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
readonly SKU=IVL3EP1
readonly GAME_VERSIONS=(1.1)
readonly UPDATE_FROM=1.1 UPDATE_TO=1.2
readonly REPLAY_NAME='Demo Skirmish'
readonly REPLAY_VERSION=1.1

die() {
  echo "make-demo: $*" >&2
  exit 1
}

note() {
  echo "make-demo: $*" >&2
}

# --- Wine helpers -------------------------------------------------------------------------------------

# Every value goes to the registry view of the build's programs: the 32-bit view for the 32-bit build,
# the 64-bit view for the 64-bit one (reg_view, set from the build below).
reg_set() {
  local key=$1 name=$2 type=$3 data=$4
  wine reg add "$key" /v "$name" /t "$type" /d "$data" /f "$reg_view" >/dev/null 2>&1 ||
    die "cannot write $key\\$name"
}

# The data of one value as the build's programs read it, or nothing.
reg_get() {
  local key=$1 name=$2
  wine reg query "$key" /v "$name" "$reg_view" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$name *REG_[A-Z_]* *//p"
}

# Through the build's own loader: the winepath command starts the default (32-bit) one.
unix_path() {
  wine winepath.exe -u "$1" 2>/dev/null | tr -d '\r'
}

# --- The installer's registry -------------------------------------------------------------------------

write_expansion_keys() {
  local key="HKLM\\$MAIN_KEY"
  reg_set "$key" InstallPath REG_SZ "$INSTALL_DIR_WIN"
  reg_set "$key" Readme REG_SZ "$INSTALL_DIR_WIN\\Readme.txt"
  reg_set "$key" Language REG_SZ "$language"
  reg_set "$key" Package REG_SZ "$PACKAGE"
  reg_set "$key" BaseURL REG_SZ "$UPDATE_DIR_WIN"
  reg_set "$key" Version REG_DWORD "$VERSION_1_0"
  reg_set "$key" MapPackVersion REG_DWORD "$VERSION_1_0"
  reg_set "$key" UseLocalUserMaps REG_DWORD 1
  reg_set "$key" UserDataLeafName REG_SZ "$USER_DATA_LEAF"
  reg_set "$key" ReplayFolderName REG_SZ Replays
  reg_set "$key" ScreenshotsFolderName REG_SZ Screenshots
  reg_set "$key" ProfileFolderName REG_SZ Profiles
  reg_set "$key" SaveFolderName REG_SZ Save
  reg_set "HKLM\\$SECOND_KEY" DisplayName REG_SZ 'Ironvale 3: Emberfall'
  # The installer also records the player's language below the user's own key.
  reg_set "HKCU\\$MAIN_KEY" Language REG_SZ "$language"
}

write_base_game_key() {
  reg_set "HKLM\\$BASE_GAME_KEY" InstallPath REG_SZ "$BASE_GAME_DIR_WIN"
}

# Reads back what the launcher reads first, through the same view.
verify_registry() {
  [ "$(reg_get "HKLM\\$MAIN_KEY" InstallPath)" = "$INSTALL_DIR_WIN" ] ||
    die "the expansion's InstallPath does not read back"
  [ "$(reg_get "HKLM\\$BASE_GAME_KEY" InstallPath)" = "$BASE_GAME_DIR_WIN" ] ||
    die "the base game's InstallPath does not read back"
  [ "$(reg_get "HKCU\\$MAIN_KEY" Language)" = "$language" ] ||
    die "the player's Language does not read back"
}

# --- Files of the base game and the expansion ---------------------------------------------------------

# The launcher only checks that these files exist.
install_base_game_markers() {
  local dir
  dir=$(unix_path "$BASE_GAME_DIR_WIN")
  mkdir -p "$dir/RetailExe/1.0" "$dir/Core/1.0"
  touch "$dir/ivl3.exe" "$dir/RetailExe/1.0/ivl3game.dat" "$dir/Core/1.0/Shaders.big"
}

# The launcher, the preparation tool, the patch engine the launcher loads and the update helper it starts
# for a self-update, all in the one folder.
install_programs() {
  local program
  for program in launcher/IVL3EP1.exe stagehand/stagehand.exe patchkit/patchw32.dll support/LauncherSupport.dat; do
    [ -f "$build/$program" ] || die "$build/$program is missing: build the Windows tree first"
    cp -f "$build/$program" "$install_dir/"
  done
}

# The read-me names the game version, so that the update also patches a file that changes.
write_readme() {
  local folder=$1 version=$2
  printf '%s\r\n' \
    "Ironvale 3: Emberfall - demo installation, version $version" \
    '' \
    'This installation was made by scripts/make-demo.sh for trying out the launcher.' \
    'Start IVL3EP1.exe with -ui to see the menu.' > "$folder/Readme.txt"
}

# One string file per shipped language in the launcher's "Launcher" folder; a language that is no longer
# built disappears from the demo too.
install_string_files() {
  local csf
  mkdir -p "$install_dir/Launcher"
  rm -f "$install_dir/Launcher/"*.csf
  for csf in "${string_files[@]}"; do
    cp -f "$csf" "$install_dir/Launcher/"
  done
}

# One language pack per language, "lang\<language>.big", holding that language's string file under
# "Launcher\" and a short read-me.
pack_language_packs() {
  local bigtool="$host_tools/tools/bigtool" csf lang stage
  [ -x "$bigtool" ] || die "$bigtool is missing: build the Windows tree first"
  mkdir -p "$install_dir/lang"
  rm -f "$install_dir/lang/"*.big
  for csf in "${string_files[@]}"; do
    lang=$(basename "$csf" .csf)
    stage="$build/demo-stage/lang/$lang"
    rm -rf "$stage"
    mkdir -p "$stage/Launcher"
    cp -f "$csf" "$stage/Launcher/"
    printf 'Ironvale 3: Emberfall - %s language pack (demo)\r\n' "$lang" > "$stage/Readme.txt"
    "$bigtool" pack "$stage" "$install_dir/lang/$lang.big" >/dev/null ||
      die "bigtool could not pack $stage"
  done
}

# The demo game as the game's installer and patches leave it: the same program once per version in
# "RetailExe\<version>\Ivl3Game.exe", below the folder given.
install_demo_game() {
  local folder=$1 game="$build/demo/game/Ivl3Game.exe" version
  shift
  [ -f "$game" ] || die "$game is missing: build the Windows tree first"
  rm -rf "$folder/RetailExe"
  for version in "$@"; do
    mkdir -p "$folder/RetailExe/$version"
    cp -f "$game" "$folder/RetailExe/$version/"
  done
}

# One SKU definition file per version and shipped language below the folder given, each naming its
# version's game program.
write_sku_files() {
  local folder=$1 csf lang version
  shift
  rm -f "$folder/"*.SkuDef
  for csf in "${string_files[@]}"; do
    lang=$(basename "$csf" .csf)
    for version in "$@"; do
      printf 'set-exe RetailExe\\%s\\Ivl3Game.exe\r\n' "$version" \
        > "$folder/${SKU}_${lang}_${version}.SkuDef"
    done
  done
}

# The splash pictures, drawn at build time. The launcher asks for "Launcher\splash.bmp" and, in German,
# "launcher\german_splash.bmp": one folder on Windows, so both go into the one "Launcher" folder here
# (Wine finds "launcher" there too; a second folder differing only in case would confuse it).
install_splash_pictures() {
  local art="$build/art" picture
  for picture in splash.bmp german_splash.bmp; do
    rm -f "$install_dir/Launcher/$picture"
    if [ -f "$art/$picture" ]; then
      cp -f "$art/$picture" "$install_dir/Launcher/"
    else
      note "$art/$picture is not built yet: the splash shows without it"
    fi
  done
}

# The menu's pictures: its background, the banners of the language dialog and the replay browser, and the
# strips of the two trailer buttons. The windows show without any of them, just emptier.
install_menu_pictures() {
  local art="$build/art" picture
  for picture in ivl.bmp 480banner.bmp 640banner.bmp thornkeepbutton.bmp ashenmerebutton.bmp; do
    rm -f "$install_dir/Launcher/$picture"
    if [ -f "$art/$picture" ]; then
      cp -f "$art/$picture" "$install_dir/Launcher/"
    else
      note "$art/$picture is not built: the menu shows without it"
    fi
  done
}

# --- The demo update ----------------------------------------------------------------------------------

# The publisher's signing key: made once per build folder, kept there and never part of the sources. The
# installation carries its public half as "publisher.key" (DER SubjectPublicKeyInfo), so its launcher
# accepts only patch lists and patch files signed with this key.
install_publisher_key() {
  key_dir="$build/demo-update/key"
  mkdir -p "$key_dir"
  chmod 700 "$key_dir"
  if [ ! -f "$key_dir/publisher.pem" ]; then
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$key_dir/publisher.pem" 2>/dev/null ||
      die "openssl could not make the publisher key"
  fi
  openssl pkey -in "$key_dir/publisher.pem" -pubout -outform DER -out "$install_dir/publisher.key" ||
    die "openssl could not write the public key"
}

# The game part of the installation as version 1.1 and as 1.2 (read-me, SKU definition files, game
# programs), and for every shipped language the signed patch list that a launcher at 1.1 asks for
# ("ivl3ep1_<language>_1.1.patchinfo"), naming one patch file from the one tree to the other, and the
# signed manifests of both versions ("ivl3ep1_<language>_1.1.manifest" and "..._1.2.manifest") with a
# whole copy of each of their files under "files", which "IVL3EP1.exe -verify" checks and repairs from.
publish_demo_update() {
  local patchpublish="$host_tools/tools/patchpublish" stage="$build/demo-stage/update" update_dir csf lang
  [ -x "$patchpublish" ] || die "$patchpublish is missing: build the Windows tree first"
  rm -rf "$stage"
  mkdir -p "$stage/old" "$stage/new"
  write_readme "$stage/old" "$UPDATE_FROM"
  install_demo_game "$stage/old" "$UPDATE_FROM"
  write_sku_files "$stage/old" "$UPDATE_FROM"
  write_readme "$stage/new" "$UPDATE_TO"
  install_demo_game "$stage/new" "$UPDATE_FROM" "$UPDATE_TO"
  write_sku_files "$stage/new" "$UPDATE_FROM" "$UPDATE_TO"

  update_dir=$(unix_path "$UPDATE_DIR_WIN")
  [ -n "$update_dir" ] || die "cannot map $UPDATE_DIR_WIN to a Unix path"
  rm -rf "$update_dir"
  mkdir -p "$update_dir"
  for csf in "${string_files[@]}"; do
    lang=$(basename "$csf" .csf)
    "$patchpublish" --old "$stage/old" --new "$stage/new" --out "$update_dir" \
      --list "${SKU}_${lang}_${UPDATE_FROM}" --base-url "$UPDATE_DIR_WIN" --key "$key_dir/publisher.pem" \
      --manifest "${SKU}_${lang}_${UPDATE_TO}" \
      >/dev/null || die "patchpublish could not publish the $lang update"
    "$patchpublish" --new "$stage/old" --out "$update_dir" --base-url "$UPDATE_DIR_WIN" \
      --manifest "${SKU}_${lang}_${UPDATE_FROM}" --key "$key_dir/publisher.pem" \
      >/dev/null || die "patchpublish could not publish the $lang manifest of $UPDATE_FROM"
  done
  note "update folder: $UPDATE_DIR_WIN (from $UPDATE_FROM to $UPDATE_TO)"
}

# --- The player's documents folder --------------------------------------------------------------------

# Where the shell puts the user's documents, as the prefix records it.
documents_folder_win() {
  local folder
  # "User Shell Folders" is the setting itself; "Shell Folders" only caches what the shell last resolved,
  # and in a prefix that the tests also use it can still name a scenario's documents folder.
  folder=$(reg_get "$USER_SHELL_FOLDERS" Personal)
  if [ -n "$folder" ]; then
    folder=$(wine cmd /c echo "$folder" 2>/dev/null | tr -d '\r')
  else
    folder=$(reg_get "$SHELL_FOLDERS" Personal)
  fi
  [ -n "$folder" ] || die "the prefix names no documents folder"
  printf '%s\n' "$folder"
}

# A new prefix links the documents folder to the Unix home folder. The demo's user data belongs to the
# build tree, so such a link is replaced by a real folder inside the prefix.
keep_documents_in_prefix() {
  local docs=$1 prefix_real
  prefix_real=$(realpath "$WINEPREFIX")
  if [ -L "$docs" ]; then
    case "$(realpath "$docs")/" in
      "$prefix_real"/*) ;;
      *) rm -f "$docs" && mkdir -p "$docs" ;;
    esac
  fi
}

# The launcher creates the replay folder itself, but only inside an existing user-data folder.
prepare_user_data() {
  local docs_win docs
  docs_win=$(documents_folder_win)
  docs=$(unix_path "$docs_win")
  [ -n "$docs" ] || die "cannot map $docs_win to a Unix path"
  keep_documents_in_prefix "$docs"
  mkdir -p "$docs/$USER_DATA_LEAF"
  user_data="$docs/$USER_DATA_LEAF"
  note "user data folder: $docs_win\\$USER_DATA_LEAF"
}

# More replays for the menu's replay browser: recorded with both installed versions, dated apart so that
# sorting by date and by name differ (the write time, which Wine reports as the creation time where the
# file system keeps none), and one file of the right ending that is not a replay, which the
# browser leaves out.
write_browser_replays() {
  local replaytool="$host_tools/tools/replaytool" replays="$user_data/Replays"
  "$replaytool" write "$replays/Ashen Pass Rematch.EFReplay" --version 1.2 --title 'Ashen Pass Rematch' \
    --description 'The rematch on the demo map, recorded with version 1.2.' --map 'Ashen Pass' --players 2 ||
    die "replaytool could not write the rematch"
  "$replaytool" write "$replays/Four Banners.EFReplay" --version 1.2 --title 'Four Banners' \
    --description 'Four players, two teams, recorded with version 1.2.' --map 'Emberfall Crossing' --players 4 ||
    die "replaytool could not write Four Banners"
  "$replaytool" write "$replays/Border Raid.EFReplay" --version 1.1 --title 'Border Raid' \
    --description 'A quick raid on the border, recorded with version 1.1.' --map 'Thornkeep Marches' --players 3 ||
    die "replaytool could not write Border Raid"
  printf 'not a replay\n' > "$replays/Broken.EFReplay"
  touch -d '2024-03-01 20:15' "$replays/Border Raid.EFReplay"
  touch -d '2025-01-12 18:40' "$replays/Four Banners.EFReplay"
}

# A replay recorded with an older version, so that watching it starts that version of the game.
write_demo_replay() {
  local replaytool="$host_tools/tools/replaytool" replay
  [ -x "$replaytool" ] || die "$replaytool is missing: build the Windows tree first"
  mkdir -p "$user_data/Replays"
  replay="$user_data/Replays/$REPLAY_NAME.EFReplay"
  "$replaytool" write "$replay" --version "$REPLAY_VERSION" --title "$REPLAY_NAME" \
    --description "Two players on the demo map, recorded with version $REPLAY_VERSION." --map 'Ashen Pass' --players 2 ||
    die "replaytool could not write $replay"
}

# --- Main ---------------------------------------------------------------------------------------------

if [ $# -lt 1 ] || [ $# -gt 2 ]; then die "usage: make-demo.sh BUILD_DIR [language]"; fi
[ -d "$1" ] || die "no build folder $1"
build=$(cd "$1" && pwd)
language=${2:-english}
export WINEPREFIX="$build/wine"
[ -f "$WINEPREFIX/system.reg" ] ||
  die "no Wine prefix in $WINEPREFIX: run 'source scripts/wine-env.sh; wine_prepare $1' first"
export WINEDEBUG=${WINEDEBUG:--all}
# shellcheck source=scripts/wine-env.sh
source "$(dirname "$0")/wine-env.sh"
if [ "$(wine_build_bits "$build")" = 64 ]; then
  export WINE_LOADER=$WINE_LOADER_64
  reg_view=/reg:64
else
  export WINE_LOADER=$WINE_LOADER_32
  reg_view=/reg:32
fi
# The native tools: the tree's own, or the folder that both Windows trees share.
host_tools=$(sed -n 's/^IVL3_HOST_TOOLS_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
host_tools=${host_tools:-$build/host-tools}

shopt -s nullglob
string_files=("$build/strings/"*.csf)
shopt -u nullglob
[ ${#string_files[@]} -gt 0 ] || die "no string files in $build/strings: build the Windows tree first"
[ -f "$build/strings/$language.csf" ] || die "no string file for the language $language"

install_dir=$(unix_path "$INSTALL_DIR_WIN")
[ -n "$install_dir" ] || die "cannot map $INSTALL_DIR_WIN to a Unix path"
mkdir -p "$install_dir"
install_dir=$(realpath "$install_dir")

write_expansion_keys
write_base_game_key
verify_registry
install_base_game_markers
install_programs
# What an applied update left behind goes: the installation is at 1.1 again.
rm -rf "$install_dir/patches"
write_readme "$install_dir" "$UPDATE_FROM"
install_string_files
pack_language_packs
install_demo_game "$install_dir" "${GAME_VERSIONS[@]}"
write_sku_files "$install_dir" "${GAME_VERSIONS[@]}"
install_publisher_key
publish_demo_update
install_splash_pictures
install_menu_pictures
prepare_user_data
write_demo_replay
write_browser_replays

echo "install folder (windows): $INSTALL_DIR_WIN"
echo "install folder (unix): $install_dir"
