#pragma once
// The ids of the launcher's resources and of the controls in its dialogs, written once: the resource
// script, the code and the tests all take them from here. Plain #defines, because the resource compiler
// reads this file too.

#define IDI_LAUNCHER 132

// The menu dialog's window class, by which a second launcher finds an open menu.
#define IVL3_MENU_CLASS "RTS_GAME_LAUNCHER"

// The menu's button strips and sounds.
#define IDB_STRIP_MENU 123
#define IDB_STRIP_LEFT 124
#define IDB_STRIP_RIGHT 125
#define IDW_SOUND_HOVER 128
#define IDW_SOUND_CLICK 129
#define IDW_SOUND_SLIDE 130

// The splash screen.
#define IDD_SPLASH 122
#define IDC_SPLASH_PICTURE 1049

// The language dialog.
#define IDD_SELECT_LANGUAGE 116
#define IDC_LANGUAGE_COMBO 1045
#define IDC_LANGUAGE_PROMPT 1047
#define IDC_LANGUAGE_BANNER 1048

// The trailers dialog.
#define IDD_GAME_TRAILERS 117
#define IDC_TRAILER_FIRST 1034
#define IDC_TRAILER_SECOND 1057
#define IDC_TRAILER_PROMPT 1058

// The replay browser.
#define IDD_REPLAY_BROWSER 118
#define IDC_REPLAY_BANNER 1050
#define IDC_REPLAY_LIST 1044
#define IDC_REPLAY_MATCH_INFO 1052
#define IDC_REPLAY_TITLE 1038
#define IDC_REPLAY_MAP 1040
#define IDC_REPLAY_PLAYERS 1042
#define IDC_REPLAY_DESCRIPTION_CAPTION 1053
#define IDC_REPLAY_DESCRIPTION 1039
#define IDC_REPLAY_WATCH 1036
#define IDC_REPLAY_CANCEL 1034

// The main window: the menu.
#define IDD_MAIN_WINDOW 106
#define IDC_MAIN_BACKGROUND 1016

// The update windows: connecting and download / application progress.
#define IDD_CONNECTING 100
#define IDD_PROGRESS 133
#define IDC_CONNECTING_TEXT 1011
#define IDC_UPDATE_BANNER 1013
#define IDC_PROGRESS_FILE 1007
#define IDC_PROGRESS_BAR 1005
#define IDC_PROGRESS_BYTES 1002
#define IDC_PROGRESS_TIME 1001
#define IDC_PROGRESS_CANCEL 1004
