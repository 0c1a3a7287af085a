#!/usr/bin/env bash
# Makes (once) the Wine prefix every Windows-side test and the run command use, with the
# settings those need: a virtual desktop with a notification area, no crash dialog, a Song-style
# CJK font with SimSun's metrics behind "宋体" (AR PL UMing: CJK one em wide, Latin half, so texts
# sized for SimSun fit as they do on Windows), Wine's own Marlett for the caption buttons, and
# pinned regional settings.
# Usage: wine-prefix.sh PREFIX   (prints nothing when the prefix is already there)
set -euo pipefail
prefix=${1:?prefix folder}
[ -f "$prefix/.dorvane-ready" ] && exit 0

export WINEPREFIX=$prefix WINEDEBUG=-all LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
rm -rf "$prefix"
mkdir -p "$prefix"
# A display is not needed to make the prefix; keep wineboot off any X server.
DISPLAY= "$wine64" wineboot -i >/dev/null 2>&1 || true
"$server" -w

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/settings.txt" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="Y"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"宋体"="AR PL UMing CN"
"SimSun"="AR PL UMing CN"
"新宋体"="AR PL UMing CN"
"NSimSun"="AR PL UMing CN"

[HKEY_CURRENT_USER\Control Panel\International]
"sShortDate"="yyyy/M/d"
"sDate"="/"
"sTime"=":"
"sTimeFormat"="H:mm:ss"
"iTLZero"="0"
"iTime"="1"
"s1159"="上午"
"s2359"="下午"
"iTimePrefix"="0"
REG
iconv -f utf-8 -t utf-16le "$tmp/settings.txt" | { printf '\377\376'; cat; } >"$tmp/settings.reg"
"$wine64" regedit /S "$(WINEPREFIX=$prefix "$wine64" winepath -w "$tmp/settings.reg" 2>/dev/null)" >/dev/null 2>&1
"$server" -w
if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
fi
touch "$prefix/.dorvane-ready"
