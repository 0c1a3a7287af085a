#!/usr/bin/env bash
# Makes (once) a Wine prefix with the settings the Windows-side tests and the run command need: a
# virtual desktop with a notification area, no crash dialog, a Song-style CJK font with SimSun's
# metrics behind "宋体" (AR PL UMing: CJK one em wide, Latin half, so texts sized for SimSun fit
# as they do on Windows), Wine's own Marlett for the caption buttons, and pinned regional
# settings.
# Usage: wine-prefix.sh PREFIX   (prints nothing when the prefix is already there)
#
# The folder may be one a person uses (DORVANE_WINEPREFIX=~/.wine), so nothing in it is ever
# removed unless this script made it: the first thing it writes is .dorvane-prefix, the last
# .dorvane-ready. A folder with neither that holds anything is refused; one with the first mark
# only is a making that was cut short, and is emptied and made again.
set -euo pipefail
prefix=${1:?prefix folder}
wine_dir=${DORVANE_WINE_DIR:-/usr/lib/wine}
# Ready, unless it was made before wine32 was installed: such a prefix has no 32-bit system
# folder and cannot start the i686 program, so it is made again (it carries our marks). So is
# one made by another Wine: Wine would update it in place at its next start, and the copies the
# runs make share its system folders' files (prefix-copy.sh).
# The loader's size and time stand for the Wine it belongs to (asking it costs a process).
wine_version=$(stat -L -c '%s %Y' "$wine_dir/wine64" 2>/dev/null || true)
ready() {
  [ -f "$prefix/.dorvane-ready" ] && [ "$(cat "$prefix/.dorvane-ready")" = "$wine_version" ] &&
    { [ ! -x "$wine_dir/wine" ] || [ -d "$prefix/drive_c/windows/syswow64" ]; }
}
ready && exit 0

wine64=$wine_dir/wine64
server=$wine_dir/wineserver

if [ -e "$prefix" ] && [ ! -d "$prefix" ]; then
  echo "wine-prefix.sh: $prefix is not a folder; refusing to make a Wine prefix there" >&2
  exit 1
fi
if [ -d "$prefix" ] && [ ! -f "$prefix/.dorvane-prefix" ] &&
  [ -n "$(find "$prefix" -mindepth 1 -maxdepth 1 -print -quit)" ]; then
  echo "wine-prefix.sh: $prefix is not empty and was not made by this script; refusing to" \
    "touch it. Choose another folder (DORVANE_WINEPREFIX, DORVANE_BUILD_ROOT) or empty this one." >&2
  exit 1
fi
mkdir -p "$prefix"
# Two runs may ask for the same prefix at once: one makes it, the other waits and finds it ready.
exec 9>>"$prefix/.dorvane-prefix"
flock 9
ready && exit 0
if [ -f "$prefix/.dorvane-ready" ]; then
  WINEPREFIX=$prefix "$server" -k >/dev/null 2>&1 9>&- || true
  rm -f "$prefix/.dorvane-ready"
fi
find "$prefix" -mindepth 1 -maxdepth 1 ! -name .dorvane-prefix -exec rm -rf {} +

export WINEPREFIX=$prefix WINEDEBUG=-all LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
# A display is not needed to make the prefix; keep wineboot off any X server.
# The lock's descriptor stays with this script: a wineserver that inherited it would hold the
# lock for as long as it lingers.
DISPLAY= "$wine64" wineboot -i >/dev/null 2>&1 9>&- || true
"$server" -w 9>&-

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
"$wine64" regedit /S "$("$wine64" winepath -w "$tmp/settings.reg" 2>/dev/null 9>&-)" >/dev/null 2>&1 9>&-
"$server" -w 9>&-
if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
fi
echo "$wine_version" >"$prefix/.dorvane-ready"
