#!/usr/bin/env bash
# End-to-end checks of korvex-cli: outputs, messages, exit statuses and files left behind.
set -u
cli=$1
root=$2
probe=${3:-}
data=$root/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"

# The worked example: two profiles to the three-line cut file, byte for byte.
out=$("$cli" convert "$data/example_g.dxf" "$data/example_d.dxf" -o "$work/ex.cut" 2>"$work/err"); rc=$?
check "convert status" 0 "$rc"
check "convert stdout" "Number of vertices: 3" "$out"
check "convert stderr" "" "$(cat "$work/err")"
check "convert bytes" "$(od -c "$data/example.cut")" "$(od -c "$work/ex.cut")"
check "total" "Total time:  45  sec" "$("$cli" total "$work/ex.cut")"

# Timing by the D profile, given speed.
"$cli" convert "$data/example_g.dxf" "$data/example_d.dxf" -o "$work/xd.cut" --timing XD --speed 4 >/dev/null
check "timing XD" "Total time:  11.25  sec" "$("$cli" total "$work/xd.cut")"

# BAD TIMING once per point of each import, on stderr.
out=$("$cli" convert "$data/example_g.dxf" "$data/example_d.dxf" -o "$work/bad.cut" --timing xg 2>"$work/err"); rc=$?
check "bad timing status" 0 "$rc"
check "bad timing lines" "6" "$(grep -c '^BAD TIMING$' "$work/err")"
check "bad timing total" "Total time:  0  sec" "$("$cli" total "$work/bad.cut")"

# Projection with the default positions.
"$cli" convert "$data/example_g.dxf" "$data/example_d.dxf" -o "$work/p.cut" --project 50 270 1175 >/dev/null
check "projected second step" "T:25 XG:91.7045454545455 YG:122.272727272727 XD:11.5909090909091 YD:15.4545454545455" "$(sed -n 2p "$work/p.cut" | tr -d '\r')"

# Errors: message on stderr, status 1, no output file, an existing file untouched.
printf 'keep me\r\n' > "$work/keep.cut"
"$cli" convert "$data/example_g.dxf" -o "$work/keep.cut" --speed 1,5 >/dev/null 2>"$work/err"; rc=$?
check "bad speed status" 1 "$rc"
check "bad speed message" 'korvex-cli: "1,5" is an invalid float' "$(cat "$work/err")"
check "bad speed keeps file" "keep me" "$(tr -d '\r' < "$work/keep.cut")"
"$cli" convert "$data/example_g.dxf" -o "$work/none.cut" --speed 0 >/dev/null 2>"$work/err"; rc=$?
check "speed zero status" 1 "$rc"
check "speed zero message" "korvex-cli: Floating point division by zero" "$(cat "$work/err")"
check "no partial output" "no" "$([ -e "$work/none.cut" ] && echo yes || echo no)"
check "no temporary files" "0" "$(find "$work" -name '.*korvex*' | wc -l)"
"$cli" total "$work/missing.cut" >/dev/null 2>"$work/err"; rc=$?
check "missing status" 1 "$rc"
check "missing message" "korvex-cli: File not found" "$(cat "$work/err")"
"$cli" convert "$data/example_g.dxf" -o "$work/p2.cut" --project 50 50 1175 >/dev/null 2>"$work/err"; rc=$?
check "projection divisor" "1 korvex-cli: Floating point division by zero" "$rc $(cat "$work/err")"

# Usage errors: status 2, usage on stderr.
for args in "" "convert" "convert a.dxf" "total" "total a b" "frobnicate" "convert a.dxf -o" "convert a b c -o x"; do
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "usage status [$args]" 2 "$rc"
  check "usage text [$args]" "1" "$(grep -c '^Usage:' "$work/err")"
done
check "help" "0" "$("$cli" --help >/dev/null; echo $?)"
check "version" "korvex-cli 0.1.0" "$("$cli" --version)"

# render: the settings line, then the picture Draw would show.
printf 'T:0 XG:-40 YG:-10 XD:160 YD:90\r\n' > "$work/box.cut"
check "render autoscale line" "Scale: 5.2 OffsetX: 208 OffsetY: 144 XDOffset: 0 YDOffset: 0" \
  "$("$cli" render "$work/box.cut" -o "$work/box.png" --autoscale)"
check "render given texts" "Scale: 2.5 OffsetX: 16 OffsetY: -3 XDOffset: 7 YDOffset: 0" \
  "$("$cli" render "$data/example.cut" -o "$work/given.png" --scale 2.5 --offset-x '$10' --offset-y -3 --xd-offset 7)"
check "render defaults" "Scale: 2 OffsetX: 50 OffsetY: 200 XDOffset: 0 YDOffset: 0" \
  "$("$cli" render "$data/example.cut" -o "$work/ex.png")"
check "render writes a PNG" "89504e47" "$(head -c 4 "$work/ex.png" | od -An -tx1 | tr -d ' \n')"
if [ -n "$probe" ]; then
  check "render size" "255 255 255" "$("$probe" pixel "$work/ex.png" 1040 704)"
  check "render G point green" "0 128 0" "$("$probe" pixel "$work/ex.png" 110 425)"
  check "render D point black" "0 0 0" "$("$probe" pixel "$work/ex.png" 80 465)"
  check "render last G point left out" "255 255 255" "$("$probe" pixel "$work/ex.png" 110 505)"
fi
"$cli" render "$data/example.cut" -o "$work/bad.png" --offset-x 1.5 >/dev/null 2>"$work/err"; rc=$?
check "render bad offset" "1 korvex-cli: \"1.5\" is an invalid integer" "$rc $(cat "$work/err")"
check "render bad offset leaves no file" "no" "$([ -e "$work/bad.png" ] && echo yes || echo no)"
: > "$work/empty.cut"
"$cli" render "$work/empty.cut" -o "$work/e.png" --autoscale >/dev/null 2>"$work/err"; rc=$?
check "render autoscale empty" "1 korvex-cli: There is no toolpath to scale" "$rc $(cat "$work/err")"
"$cli" render "$data/example.cut" -o "$work/x.png" --autoscale --scale 3 >/dev/null 2>&1; rc=$?
check "render autoscale with scale is a usage error" 2 "$rc"

# speeds: one line per step from 1 on; on an error the lines before it, then the error.
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:2 XG:3 YG:4 XD:6 YD:8\r\nT:0.5 XG:3 YG:5 XD:6 YD:9\r\n' > "$work/sp.cut"
check "speeds" "$(printf '1 5 2.5\n2 2 2')" "$("$cli" speeds "$work/sp.cut")"
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:2 XG:3 YG:4 XD:6 YD:8\r\nT:0 XG:3 YG:5 XD:6 YD:9\r\n' > "$work/sp0.cut"
out=$("$cli" speeds "$work/sp0.cut" 2>"$work/err"); rc=$?
check "speeds before a failure" "1 5 2.5" "$out"
check "speeds failure" "1 korvex-cli: Floating point division by zero" "$rc $(cat "$work/err")"
check "speeds of an empty file" "" "$("$cli" speeds "$work/empty.cut")"

# The example wing panel converts to the committed cut file.
if [ -f "$root/examples/wing.cut" ]; then
  "$cli" convert "$root/examples/wing_root_G.dxf" "$root/examples/wing_tip_D.dxf" -o "$work/wing.cut" >/dev/null
  check "example wing" "$(sha256sum < "$root/examples/wing.cut")" "$(sha256sum < "$work/wing.cut")"
fi

finish
