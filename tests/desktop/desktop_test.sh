#!/usr/bin/env bash
# The installed desktop files: the desktop entry and the AppStream metainfo pass their
# validators, and after update-mime-database a saved job and a cut file have Korvex's types, by
# name and, without one, by their first line, while a TOML file that is no job stays TOML (as does
# a job named only .toml: the name decides before the content).
# Usage: desktop_test.sh BUILD_DIR KORVEX_CLI MIME_PROBE
set -euo pipefail
build=$1 cli=$2 probe=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$scratch/root
cmake --install "$build" --prefix "$root/usr" >/dev/null
share=$root/usr/share

desktop-file-validate "$share/applications/org.korvex.Korvex.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.korvex.Korvex.metainfo.xml" ||
  fail "appstreamcli validate"
grep -qx 'Exec=korvex %F' "$share/applications/org.korvex.Korvex.desktop" || fail "Exec line"

XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
# Every type the desktop entry claims is one the installed XML defines.
types=$(sed -n 's/^MimeType=//p' "$share/applications/org.korvex.Korvex.desktop" | tr ';' ' ')
[ -n "$types" ] || fail "the desktop entry names no MIME type"
for type in $types; do
  [ -f "$share/mime/$type.xml" ] || fail "$type: not in the MIME database"
done

files=$scratch/files
mkdir "$files"
"$cli" job --new wing >"$files/wing.korvex.toml"
cp "$files/wing.korvex.toml" "$files/wing.toml"
cp "$files/wing.korvex.toml" "$files/wing-job"
printf '[tool.korvex]\nname = "not a job"\n' >"$files/config.toml"
printf '# Korvex notes\ntitle = "a job in name only"\n' >"$files/notes.toml"
printf 'T:0 XG:0 YG:0 XD:0 YD:0\nT:25 XG:30 YG:40 XD:15 YD:20\n' >"$files/square.cut"
cp "$files/square.cut" "$files/square"
printf 'T:0.0168818658106992 XG:319.966982 YG:60 XD:239 YD:63\n' >"$files/long-time"

expected="$files/wing.korvex.toml application/x-korvex-job
$files/wing.toml application/toml
$files/wing-job application/x-korvex-job
$files/config.toml application/toml
$files/notes.toml application/toml
$files/square.cut application/x-korvex-cut
$files/square application/x-korvex-cut
$files/long-time application/x-korvex-cut"
actual=$(cd "$files" && XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$scratch/no-home" \
  "$probe" $(printf '%s\n' "$expected" | cut -d' ' -f1))
if [ "$actual" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  fail "MIME types"
fi
echo "desktop files valid; MIME types resolve"
