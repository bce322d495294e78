#!/usr/bin/env bash
# The Debian package: built by CPack from the build, it holds the programs, their manual pages,
# the desktop files, icons, completions, examples and copyright; unpacked into a scratch root
# its programs run and print their versions, and its manual pages render without warnings and
# name every command and option the programs' help lists.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$scratch/out/korvex_0.1.0_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb: $(ls "$scratch/out")"

listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
expected=(
  /usr/bin/korvex
  /usr/bin/korvex-cli
  /usr/share/man/man1/korvex.1.gz
  /usr/share/man/man1/korvex-cli.1.gz
  /usr/share/applications/org.korvex.Korvex.desktop
  /usr/share/metainfo/org.korvex.Korvex.metainfo.xml
  /usr/share/mime/packages/org.korvex.Korvex.xml
  /usr/share/icons/hicolor/scalable/apps/org.korvex.Korvex.svg
  /usr/share/doc/korvex/copyright
  /usr/share/doc/korvex/examples/wing_panel.toml
  /usr/share/doc/korvex/examples/wing.cut
  /usr/share/doc/korvex/examples/wing_root_G.dxf
  /usr/share/bash-completion/completions/korvex-cli
  /usr/share/zsh/vendor-completions/_korvex-cli
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/org.korvex.Korvex.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$listing" || fail "$path is not in the package"
done
# Nothing of the build's own: no test programs, no tools, no files outside /usr.
if grep -vE '^/(usr(/(bin|share)(/.*)?)?/?)?$' <<<"$listing"; then
  fail "files outside /usr/bin and /usr/share"
fi
[ "$(grep -c '^/usr/bin/.' <<<"$listing")" -eq 2 ] || fail "programs other than korvex and korvex-cli"
depends=$(dpkg-deb -f "$deb" Depends)
for package in qt6-qpa-plugins libqt6widgets6 libqt6core6; do
  grep -q "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
[ "$(env -u DISPLAY "$root/usr/bin/korvex-cli" --version)" = "korvex-cli 0.1.0" ] ||
  fail "korvex-cli --version"
[ "$(env -u DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/korvex" --version)" = "korvex 0.1.0" ] ||
  fail "korvex --version"
cmp -s "$root/usr/share/doc/korvex/examples/wing.cut" "$(dirname "$0")/../../examples/wing.cut" ||
  fail "the installed example differs from the repository's"

for program in korvex korvex-cli; do
  page=$root/usr/share/man/man1/$program.1.gz
  warnings=$(LC_ALL=C MANWIDTH=100 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program(1) renders with warnings: $warnings"
  text=$(LC_ALL=C MANWIDTH=1000 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" || fail "$program(1) has no NAME"
  grep -q "$program 0.1.0" <<<"$text" || fail "$program(1) does not carry the version"
  help=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --help)
  # Every option the help lists, and for korvex-cli every command of its usage, in the page.
  words=$(grep -oE '(^|[ ,[])--?[a-z][a-z0-9-]*' <<<"$help" | sed 's/^[ ,[]//' | sort -u)
  if [ "$program" = korvex-cli ]; then
    words+=$'\n'$(sed -n 's/^  korvex-cli \([a-z0-9]*\).*/\1/p' <<<"$help" | sort -u)
  fi
  [ "$(wc -l <<<"$words")" -gt 3 ] || fail "$program --help lists too little: $words"
  while read -r word; do
    grep -qe "$word" <<<"$text" || fail "$program(1) lacks $word, which its help lists"
  done <<<"$words"
done
echo "package $(basename "$deb"): $(wc -l <<<"$listing") entries, programs and pages checked"
