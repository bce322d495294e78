#!/usr/bin/env bash
# End-to-end checks of korvex-cli: outputs, messages, exit statuses and files left behind.
set -u
cli=$1
root=$2
probe=${3:-}
data=$root/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The library of materials is the test's own, never the user's.
export XDG_DATA_HOME=$work/data
library=$work/data/korvex/materials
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
check "speed zero message" "korvex-cli: $data/example_g.dxf: Floating point division by zero" "$(cat "$work/err")"
check "no partial output" "no" "$([ -e "$work/none.cut" ] && echo yes || echo no)"
check "no temporary files" "0" "$(find "$work" -name '.*korvex*' | wc -l)"
"$cli" total "$work/missing.cut" >/dev/null 2>"$work/err"; rc=$?
check "missing status" 1 "$rc"
check "missing message" "korvex-cli: $work/missing.cut: File not found" "$(cat "$work/err")"
"$cli" convert "$data/example_g.dxf" -o "$work/p2.cut" --project 50 50 1175 >/dev/null 2>"$work/err"; rc=$?
check "projection divisor" "1 korvex-cli: Floating point division by zero" "$rc $(cat "$work/err")"

# Errors name the file involved, as typed on the command line, before the core's message.
printf '0\r\nVERTEX\r\n 10\r\nabc\r\n 20\r\n5\r\n' > "$work/bad_value.dxf"
printf 'T:0 XG:1,5 YG:0 XD:0 YD:0\r\n' > "$work/bad_value.cut"
printf 'T:1 XG:0 YG:0 XD:0 YD:0\r\n\r\nT:1 XG:x YG:0 XD:0 YD:0\r\n' > "$work/bad_line.cut"
for case in \
  "G missing|convert wing_root_G.dxf -o out.cut|wing_root_G.dxf: File not found" \
  "D missing|convert $data/example_g.dxf wing_tip_D.dxf -o out.cut|wing_tip_D.dxf: File not found" \
  "G content|convert bad_value.dxf $data/example_d.dxf -o out.cut|bad_value.dxf: \"abc\" is an invalid float" \
  "D content|convert $data/example_g.dxf bad_value.dxf -o out.cut|bad_value.dxf: \"abc\" is an invalid float" \
  "cut file output|convert $data/example_g.dxf -o nofolder/out.cut|nofolder/out.cut: Invalid filename" \
  "total input|total missing.cut|missing.cut: File not found" \
  "render input|render missing.cut -o out.png|missing.cut: File not found" \
  "render output|render $data/example.cut -o nofolder/out.png|nofolder/out.png: Invalid filename" \
  "speeds input|speeds bad_value.cut|bad_value.cut: line 1: \"1,5\" is an invalid float" \
  "bad number's line|total bad_line.cut|bad_line.cut: line 3: \"x\" is an invalid float" \
  "gcode bad number's line|gcode bad_line.cut -o out.ngc|bad_line.cut: line 3: \"x\" is an invalid float" \
  "render bad number's line|render bad_line.cut -o out.png|bad_line.cut: line 3: \"x\" is an invalid float" \
  "folder as cut file|total $data|$data: Is a folder, not a file" \
  "folder as profile|import $data -o out.cut|$data: Is a folder, not a file" \
  "folder as job|job $data -o out.cut|$data: Is a folder, not a file" \
  "folder as output|convert $data/example_g.dxf -o $data|$data: Is a folder, not a file" \
  "gcode input|gcode missing.cut -o out.ngc|missing.cut: File not found" \
  "gcode output|gcode $data/example.cut -o nofolder/out.ngc|nofolder/out.ngc: Invalid filename" \
  "machine file|gcode $data/example.cut -o out.ngc --machine nosuch.toml|nosuch.toml: File not found" \
  "machine folder|gcode $data/example.cut -o out.ngc --machine $data|$data: Is a folder, not a file"; do
  IFS='|' read -r name args message <<< "$case"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" $args >/dev/null 2>"$work/err"); rc=$?
  check "named $name" "1 korvex-cli: $message" "$rc $(cat "$work/err")"
done
# A file name is taken as typed, even one that looks like a list to the option parser.
"$cli" total "$work/[a,b].cut" >/dev/null 2>"$work/err"; rc=$?
check "list-like file name" "1 korvex-cli: $work/[a,b].cut: File not found" "$rc $(cat "$work/err")"
check "named errors leave no output" "no" "$([ -e "$work/out.cut" ] || [ -e "$work/out.png" ] || [ -e "$work/out.ngc" ] && echo yes || echo no)"

# Any standard exception is an error with status 1, not an abort: a cut file this size asks
# for more steps up front than the address-space limit allows (a sparse file takes no disk).
truncate -s 1000M "$work/huge.cut"
(cd "$work" && ulimit -v 1000000 && "$cli" total huge.cut >/dev/null 2>"$work/err"); rc=$?
check "out of memory" "1 korvex-cli: huge.cut: Out of memory" "$rc $(cat "$work/err")"
# Past the size limit a file is refused before anything is read or reserved.
too_large="Too large for a drawing, an airfoil table or a cut file (over 1 GiB)"
truncate -s 4G "$work/huge.cut"
(cd "$work" && ulimit -v 1000000 && "$cli" total huge.cut >/dev/null 2>"$work/err"); rc=$?
check "too large" "1 korvex-cli: huge.cut: $too_large" "$rc $(cat "$work/err")"
rm -f "$work/huge.cut"

# Endless inputs end in seconds, each reader's one way: /dev/zero never ends a line and never
# ends, so it meets the size limit; /dev/urandom soon brings a Ctrl-Z, which ends a text file,
# so a cut file or a window DXF may read from it what its bytes say, and an import fails on
# them. Every failure names the device and leaves no output file. DEV stands for the device; the
# message * takes any error, and no message takes success too.
sed 's|^file = "root_naca2412.dat"|file = "DEV"|' "$root/examples/wing_panel.toml" > "$work/root_dev.toml"
grep -q '^file = "DEV"' "$work/root_dev.toml" || check "job with a device for its root" "found" "not found"
cp "$root/examples/tip_naca0010.dat" "$work"
for dev in /dev/zero /dev/urandom; do
  sed "s|DEV|$dev|" "$work/root_dev.toml" > "$work/root_device.toml"
  for case in \
    "import G|import DEV -o out.cut|$too_large|*" \
    "import D|import $root/examples/root_naca2412.dat DEV -o out.cut|$too_large|*" \
    "convert G|convert DEV -o out.cut|$too_large|" \
    "convert D|convert $data/example_g.dxf DEV -o out.cut|$too_large|" \
    "total|total DEV|$too_large|" \
    "speeds|speeds DEV|$too_large|" \
    "render|render DEV -o out.png|$too_large|" \
    "gcode|gcode DEV -o out.ngc|$too_large|" \
    "machine profile|gcode $data/example.cut -o out.ngc --machine DEV|Too large for a machine profile (over 1 MiB)|Too large for a machine profile (over 1 MiB)" \
    "job file|job DEV -o out.cut|Too large for a job file (over 1 MiB)|Too large for a job file (over 1 MiB)" \
    "job profile|job root_device.toml -o out.ngc|$too_large|*"; do
    IFS='|' read -r name args zero random <<< "$case"
    message=$zero
    [ "$dev" = /dev/urandom ] && message=$random
    rm -f "$work"/out.*
    # shellcheck disable=SC2086
    (cd "$work" && timeout 20 "$cli" ${args//DEV/$dev} >/dev/null 2>"$work/err"); rc=$?
    error=$(cat "$work/err")
    # A job names the part whose profile failed before the profile's own words.
    [ "$name" = "job profile" ] && error=${error/#korvex-cli: Part 1: /korvex-cli: }
    if [ -z "$message" ] && [ "$rc" = 0 ]; then
      continue
    elif [ -z "$message" ] || [ "$message" = "*" ]; then
      check "$dev $name" "1 korvex-cli: $dev: " "$rc ${error:0:$((12 + ${#dev} + 2))}"
    else
      check "$dev $name" "1 korvex-cli: $dev: $message" "$rc $error"
    fi
    check "$dev $name leaves no output" "" "$(cd "$work" && ls out.* 2>/dev/null)"
  done
done
rm -f "$work"/out.*

# Pipes still read as they come, also where the import tells a drawing from an airfoil by the
# first lines and where a FIFO stands in for the file.
"$cli" import "$root/examples/root_naca2412.dat" -o "$work/from_file.cut" --chord-g 100 >/dev/null
"$cli" import <(cat "$root/examples/root_naca2412.dat") -o "$work/from_pipe.cut" --chord-g 100 >"$work/out" 2>"$work/err"; rc=$?
check "piped airfoil" "0 G: PIPE (Selig): 160 points, 100 × 12.2 mm" "$rc $(head -n 1 "$work/out" | sed 's|/dev/fd/[0-9]*|PIPE|')$(cat "$work/err")"
check "piped airfoil cut file" "$(od -c < "$work/from_file.cut")" "$(od -c < "$work/from_pipe.cut")"
printf '0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n3\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n0\n20\n10\n0\nENDSEC\n0\nEOF\n' > "$work/triangle.dxf"
"$cli" import "$work/triangle.dxf" -o "$work/from_file.cut" >/dev/null
mkfifo "$work/drawing"
# Under timeout, as the writer waits in opening the FIFO until a reader comes.
timeout 20 sh -c 'cat "$1" > "$2"' sh "$work/triangle.dxf" "$work/drawing" &
(cd "$work" && timeout 20 "$cli" import drawing -o from_fifo.cut >"$work/out" 2>"$work/err"); rc=$?
wait
check "drawing from a FIFO" "0 G: drawing (DXF, millimetres: the header names no unit): 1 entity, 1 path, 4 points, 10 × 10 mm" "$rc $(head -n 1 "$work/out")$(cat "$work/err")"
check "drawing from a FIFO cut file" "$(od -c < "$work/from_file.cut")" "$(od -c < "$work/from_fifo.cut")"
# A program that writes coordinates forever meets the airfoil table's line limit.
(cd "$work" && timeout 20 "$cli" import <(yes "0 0") -o endless.cut >/dev/null 2>"$work/err"); rc=$?
check "endless airfoil stream" "1 korvex-cli: PIPE: line 1000002: more than 1000000 lines of coordinates, too many for an airfoil table" \
  "$rc $(sed 's|/dev/fd/[0-9]*|PIPE|' "$work/err")"
check "endless airfoil stream writes nothing" "no" "$([ -e "$work/endless.cut" ] && echo yes || echo no)"
# Drawings that a program writes forever, entity after entity or vertex after vertex, meet the
# drawing's limit on what it holds long before its bytes reach a gigabyte.
for endless in "vertices|0\nLWPOLYLINE\n|10\n1\n20\n2" "lines|0\nLINE\n|0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4"; do
  IFS='|' read -r name head record <<<"$endless"
  (cd "$work" && timeout 60 "$cli" import <(printf "0\nSECTION\n2\nENTITIES\n$head"; yes "$(printf "$record")") \
    -o endless.cut >/dev/null 2>"$work/err"); rc=$?
  check "endless drawing of $name" "1 korvex-cli: PIPE: Too many entities and points for a profile drawing (over 4000000)" \
    "$rc $(sed 's|/dev/fd/[0-9]*|PIPE|' "$work/err")"
done
"$cli" convert <(cat "$data/example_g.dxf") <(cat "$data/example_d.dxf") -o "$work/piped.cut" >/dev/null
check "piped convert" "$(od -c < "$data/example.cut")" "$(od -c < "$work/piped.cut")"
check "piped total" "Total time:  45  sec" "$("$cli" total <(cat "$data/example.cut"))"

# Control bytes from a file or the command line reach the terminal as visible escapes.
printf '0\r\nVERTEX\r\n 10\r\n\033]0;pwned\007\r\n 20\r\n5\r\n' > "$work/title.dxf"
(cd "$work" && "$cli" convert title.dxf -o out.cut >/dev/null 2>"$work/err"); rc=$?
check "escaped terminal title" '1 korvex-cli: title.dxf: "\x1B]0;pwned\x07" is an invalid float' "$rc $(cat "$work/err")"
check "no raw ESC on stderr" "0" "$(tr -cd '\033' < "$work/err" | wc -c)"
printf '0\r\nVERTEX\r\n 10\r\n\302\2332J\2332J\303\251\r\n 20\r\n5\r\n' > "$work/c1.dxf"
"$cli" convert "$work/c1.dxf" -o "$work/out.cut" >/dev/null 2>"$work/err"
check "escaped C1 and stray bytes" "korvex-cli: $work/c1.dxf: \"\\xC2\\x9B2J\\x9B2J$(printf '\303\251')\" is an invalid float" "$(cat "$work/err")"
"$cli" total "$work/$(printf 'a\033[2Jb').cut" >/dev/null 2>"$work/err"
check "escaped file name" "korvex-cli: $work/a\\x1B[2Jb.cut: File not found" "$(cat "$work/err")"
"$cli" "$(printf 'go\033[2J')" >/dev/null 2>"$work/err"; rc=$?
check "escaped usage error" '2 korvex-cli: unknown command go\x1B[2J' "$rc $(head -n 1 "$work/err")"

# Usage errors: status 2, usage on stderr.
for args in "" "convert" "convert a.dxf" "total" "total a b" "frobnicate" "convert a.dxf -o" "convert a b c -o x"; do
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "usage status [$args]" 2 "$rc"
  check "usage text [$args]" "1" "$(grep -c '^Usage:' "$work/err")"
done
for args in "gcode" "gcode a.cut" "gcode a.cut b.cut -o x.ngc" "gcode a.cut -o x.ngc --bad" \
            "machines a" "machines --show" "machines --bad"; do
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "usage status [$args]" 2 "$rc"
  check "usage text [$args]" "1" "$(grep -c '^Usage:' "$work/err")"
done
# Our own words for wrong arguments, whatever the option parser would say.
for case in \
  "convert a.dxf -o|-o needs a value" \
  "convert a.dxf -o x.cut --speed|--speed needs a value" \
  "convert a.dxf -o x.cut --project 1 2|--project needs three values" \
  "convert a.dxf --bogus 1 -o|unknown option --bogus" \
  "convert a.dxf -- b.dxf -o x.cut|convert takes one or two profile files" \
  "convert a.dxf b.dxf c.dxf -o x.cut|convert takes one or two profile files" \
  "convert a.dxf|convert needs -o OUT.cut" \
  "render a.cut -o x.png --autoscale=no|--autoscale takes no value" \
  "total -x|total takes one cut file" \
  "gcode a.cut|gcode needs -o OUT.ngc" \
  "gcode -o x.ngc|gcode takes one cut file" \
  "gcode a.cut -o x.ngc --machine|--machine needs a value" \
  "machines a|machines takes no files"; do
  IFS='|' read -r args message <<< "$case"
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "usage message [$args]" "2 korvex-cli: $message" "$rc $(head -n 1 "$work/err")"
done
check "help" "0" "$("$cli" --help >/dev/null; echo $?)"

# The usage, byte for byte. Each command's help (--help or -h) is its part of the usage, on
# standard output with status 0.
check "usage bytes" "$(od -c "$data/korvex_cli_usage.txt")" "$("$cli" --help | od -c)"
usage=$("$cli" --help)
commands=$(sed -n 's/^  korvex-cli \([a-z0-9]*\) .*/\1/p' <<<"$usage" | uniq)
check "commands in the usage" "13" "$(wc -w <<<"$commands")"
for command in $commands; do
  for flag in --help -h; do
    out=$("$cli" "$command" "$flag" 2>"$work/err"); rc=$?
    synopsis=${out%%$'\n\n'*}
    synopsis=${synopsis#Usage:$'\n'}
    described=${out#*$'\n\n'}
    check "$command $flag" "0 Usage: its own lines in the usage, described in it" \
      "$rc $(head -n 1 <<<"$out") $([ "$(grep -c '^  korvex-cli ' <<<"$synopsis")" = "$(grep -c "^  korvex-cli $command " <<<"$synopsis")" ] && echo its own lines) $([[ $usage == *"$synopsis"* ]] && echo in the usage,) $([[ $described == "$command "* && $usage == *"$described"* ]] && echo described in it)$(cat "$work/err")"
  done
done
check "total --help" "$(printf 'Usage:\n  korvex-cli total FILE.cut\n\ntotal    prints the total time of a cut file.')" "$("$cli" total --help)"
# Help is asked for whatever else is typed with it; after "--", or as an option's value,
# "--help" is a file.
for args in "job --bogus --help" "convert --help -o" "gcode -h a.cut b.cut" "calibrate --new --fit x.csv -h"; do
  # shellcheck disable=SC2086
  out=$("$cli" $args 2>"$work/err"); rc=$?
  check "help asked [$args]" "0 $(sed -n 2p <<<"$("$cli" ${args%% *} --help)")" "$rc $(sed -n 2p <<<"$out")$(cat "$work/err")"
done
mkdir "$work/help"
cp "$data/example.cut" "$work/help/--help"
check "a cut file named --help" "Total time:  45  sec" "$(cd "$work/help" && "$cli" total -- --help)"
rm "$work/help/--help"
out=$(cd "$work/help" && "$cli" convert -o --help -- "$data/example_g.dxf"); rc=$?
check "an output named --help" "0 Number of vertices: 3 T:0" "$rc $out $(head -c 3 "$work/help/--help")"
# A wrong argument to a command shows that command's usage; one to no command, the whole usage.
"$cli" total a.cut b.cut >/dev/null 2>"$work/err"; rc=$?
check "a command's usage" "2 $(printf 'korvex-cli: total takes one cut file\nUsage:\n  korvex-cli total FILE.cut\n  korvex-cli total --help')" "$rc $(cat "$work/err")"
"$cli" frobnicate >/dev/null 2>"$work/err"; rc=$?
check "the whole usage" "2 korvex-cli: unknown command frobnicate $(od -c "$data/korvex_cli_usage.txt")" "$rc $(head -n 1 "$work/err") $(tail -n +2 "$work/err" | od -c)"

# After "--" every argument is a file, one whose name starts with "-" too, for every command.
mkdir "$work/dashed"
cp "$data/example.cut" "$work/dashed/-w.cut"
cp "$data/example_g.dxf" "$work/dashed/-g.dxf"
cp "$root/examples/root_naca2412.dat" "$work/dashed/-root.dat"
sed 's|^file = "root_naca2412.dat"|file = "-root.dat"|; s|^file = "tip_naca0010.dat"|file = "-root.dat"|' \
  "$root/examples/wing_panel.toml" > "$work/dashed/-job.toml"
grep -q '^file = "-root.dat"' "$work/dashed/-job.toml" || check "dashed job names its profiles" "found" "not found"
for case in \
  "total|total -- -w.cut|Total time:  45  sec" \
  "speeds|speeds -- -w.cut|1 1 2" \
  "render|render -o out.png -- -w.cut|Scale: 2 OffsetX: 50 OffsetY: 200 XDOffset: 0 YDOffset: 0" \
  "render3d|render3d -o out3d.png -- -w.cut|" \
  "gcode|gcode -o out.ngc -- -w.cut|Moves: 2  Total time: 45 s" \
  "convert|convert -o out.cut -- -g.dxf|Number of vertices: 3" \
  "import|import -o imported.cut -- -root.dat|G: -root.dat (Selig): 160 points, 1 × 0.122 mm" \
  "job|job -o job.cut -- -job.toml|Part 1: panel"; do
  IFS='|' read -r name args first <<< "$case"
  # shellcheck disable=SC2086
  (cd "$work/dashed" && "$cli" $args >"$work/out" 2>"$work/err"); rc=$?
  check "dashed file for $name" "0 $first" "$rc $(head -n 1 "$work/out")$(cat "$work/err")"
done
# send reads its program before it opens the port: the error is the program's own.
printf 'G1 X1\n' > "$work/dashed/-p.ngc"
(cd "$work/dashed" && "$cli" send --port "$work/noport" -- -p.ngc >/dev/null 2>"$work/err"); rc=$?
check "dashed file for send" "1 korvex-cli: -p.ngc:" "$rc $(cut -d ' ' -f 1-2 "$work/err")"

# Standard output is where job and profile files are made: a write there that fails fails the
# command, exit status 1, and an output file due after it is not written.
for case in \
  "convert|convert $data/example_g.dxf -o $work/full.cut|full.cut" \
  "total|total $data/example.cut|" \
  "render|render $data/example.cut -o $work/full.png|full.png" \
  "speeds|speeds $data/example.cut|" \
  "gcode|gcode $data/example.cut -o $work/full.ngc|full.ngc" \
  "machines|machines|" \
  "machines --show|machines --show linuxcnc|" \
  "import|import $root/examples/root_naca2412.dat -o $work/full_import.cut|full_import.cut" \
  "job|job $work/dashed/-job.toml -o $work/full_job.cut|full_job.cut" \
  "job --new wing|job --new wing|" \
  "job --new shape|job --new shape|" \
  "help|--help|" \
  "version|--version|"; do
  IFS='|' read -r name args unwritten <<< "$case"
  # shellcheck disable=SC2086
  "$cli" $args >/dev/full 2>"$work/err"; rc=$?
  check "full standard output: $name" "1 korvex-cli: standard output: Disk Full" "$rc $(cat "$work/err")"
  [ -n "$unwritten" ] && check "full standard output: $name writes no $unwritten" "no" \
    "$([ -e "$work/$unwritten" ] && echo yes || echo no)"
done
check "full standard output leaves no temporary files" "0" "$(find "$work" -name '.*korvex*' | wc -l)"
# Standard output closed by whoever started the program: said so, and no output file either.
"$cli" gcode "$data/example.cut" -o "$work/closed.ngc" >&- 2>"$work/err"; rc=$?
check "closed standard output" "1 korvex-cli: standard output: Not open" "$rc $(cat "$work/err")"
check "closed standard output writes no program" "no" "$([ -e "$work/closed.ngc" ] && echo yes || echo no)"

# Past the file-size limit (ulimit -f, in KiB) a save and standard output say so; the old file
# stays as it was.
printf 'keep me\r\n' > "$work/limit.cut"
(ulimit -f 1 && "$cli" import "$root/examples/root_naca2412.dat" -o "$work/limit.cut" >/dev/null 2>"$work/err"); rc=$?
check "file-size limit on -o" "1 korvex-cli: $work/limit.cut: Too large for the system's file-size limit" "$rc $(cat "$work/err")"
check "file-size limit keeps the file" "keep me" "$(tr -d '\r' < "$work/limit.cut")"
(ulimit -f 1 && "$cli" machines --show linuxcnc >"$work/limit.toml" 2>"$work/err"); rc=$?
check "file-size limit on standard output" "1 korvex-cli: standard output: Too large for the system's file-size limit" "$rc $(cat "$work/err")"
check "file-size limit leaves no temporary files" "0" "$(find "$work" -name '.*korvex*' | wc -l)"

# A save killed outright leaves its temporary file; the next save of that file removes those
# whose process is gone, and no other.
sh -c 'exit 0' & dead=$!
wait "$dead"
sleep 60 & live=$!
for temp in ".stale.cut.korvex-$dead-0" ".stale.cut.korvex-$live-0" ".other.cut.korvex-$dead-0" ".stale.cut.korvex-$dead-0x"; do
  printf 'partial' > "$work/$temp"
done
"$cli" convert "$data/example_g.dxf" -o "$work/stale.cut" >/dev/null 2>"$work/err"; rc=$?
check "save removes a dead save's temporary file" "0 .other.cut.korvex-$dead-0 .stale.cut.korvex-$dead-0x .stale.cut.korvex-$live-0" \
  "$rc $(cd "$work" && ls -d .*.korvex-* | sort | tr '\n' ' ' | sed 's/ $//')$(cat "$work/err")"
kill "$live"
rm -f "$work"/.*.korvex-*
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
  # The same reference picture the window's AutoScale must give.
  "$cli" render "$data/example.cut" -o "$work/fitted.png" --autoscale >/dev/null
  check "render autoscale picture" "" "$("$probe" compare "$work/fitted.png" "$data/example_autoscaled.png")"
fi
"$cli" render "$data/example.cut" -o "$work/bad.png" --offset-x 1.5 >/dev/null 2>"$work/err"; rc=$?
check "render bad offset" "1 korvex-cli: \"1.5\" is an invalid integer" "$rc $(cat "$work/err")"
check "render bad offset leaves no file" "no" "$([ -e "$work/bad.png" ] && echo yes || echo no)"
: > "$work/empty.cut"
"$cli" render "$work/empty.cut" -o "$work/e.png" --autoscale >/dev/null 2>"$work/err"; rc=$?
check "render autoscale empty" "1 korvex-cli: There is no toolpath to scale" "$rc $(cat "$work/err")"
"$cli" render "$data/example.cut" -o "$work/x.png" --autoscale --scale 3 >/dev/null 2>&1; rc=$?
check "render autoscale with scale is a usage error" 2 "$rc"

# render3d: a cut file or a job in 3D; its refusals leave no picture behind.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4, $7*256+$8}'; }
"$cli" render3d "$data/example.cut" -o "$work/r3.png" --view front --size 320x200 >"$work/out" 2>"$work/err"; rc=$?
check "render3d status, nothing printed" "0 " "$rc $(cat "$work/out" "$work/err")"
check "render3d writes a PNG" "89504e47" "$(head -c 4 "$work/r3.png" | od -An -tx1 | tr -d ' \n')"
check "render3d size" "320 200" "$(png_size "$work/r3.png")"
"$cli" render3d "$root/examples/wing_panel.toml" -o "$work/job3.png" --view iso >/dev/null 2>"$work/err"; rc=$?
check "render3d job" "0 1041 705" "$rc $(png_size "$work/job3.png")"
# A job cut both ways that does not fit one block: each side is its own program, as the two
# programs of job --each-side are, and the two pictures differ.
for side in left right; do
  "$cli" render3d "$root/examples/wing_cores.toml" -o "$work/cores-$side.png" --view top --side "$side" >/dev/null 2>"$work/err"; rc=$?
  check "render3d wing cores $side" "0 " "$rc $(cat "$work/err")"
done
check "render3d sides differ" "differ" \
  "$(cmp -s "$work/cores-left.png" "$work/cores-right.png" && echo same || echo differ)"
# Without --side, such a job draws its left side and says how to draw the other.
out=$("$cli" render3d "$root/examples/wing_cores.toml" -o "$work/cores-whole.png" --view top 2>"$work/err"); rc=$?
check "render3d block of one side" "0 The block holds one side of the wing at a time: the left side is drawn; --side right draws the other" \
  "$rc $out$(cat "$work/err")"
check "render3d block of one side draws the left" "same" \
  "$(cmp -s "$work/cores-left.png" "$work/cores-whole.png" && echo same || echo differ)"
for case in \
  "missing file|1|render3d $work/missing.cut -o $work/r3x.png|$work/missing.cut: File not found" \
  "bad view|2|render3d $data/example.cut -o $work/r3x.png --view back|--view takes front, top, side or iso, not back" \
  "zero size|2|render3d $data/example.cut -o $work/r3x.png --size 0x200|--size takes WxH, each from 1 to 16384 pixels, not 0x200" \
  "bad size|2|render3d $data/example.cut -o $work/r3x.png --size 320x|--size takes WxH, each from 1 to 16384 pixels, not 320x" \
  "bad azimuth|1|render3d $data/example.cut -o $work/r3x.png --azimuth 1,5|\"1,5\" is an invalid float" \
  "job with g-tower|2|render3d $root/examples/wing_panel.toml -o $work/r3x.png --g-tower 900|--g-tower is for a cut file: a job has its own towers" \
  "no output|2|render3d $data/example.cut|render3d needs -o OUT.png" \
  "bad side|2|render3d $root/examples/wing_cores.toml -o $work/r3x.png --side both|--side takes left or right, not both" \
  "cut file with side|2|render3d $data/example.cut -o $work/r3x.png --side left|--side is for a job: a cut file is one program" \
  "unwritable output|1|render3d $data/example.cut -o $work/nofolder/r3x.png|$work/nofolder/r3x.png: Invalid filename"; do
  IFS='|' read -r name status args message <<< "$case"
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "render3d $name" "$status korvex-cli: $message" "$rc $(head -n 1 "$work/err")"
  check "render3d $name leaves no picture" "no" "$([ -e "$work/r3x.png" ] && echo yes || echo no)"
done

# speeds: one line per step from 1 on; on an error the lines before it, then the error.
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:2 XG:3 YG:4 XD:6 YD:8\r\nT:0.5 XG:3 YG:5 XD:6 YD:9\r\n' > "$work/sp.cut"
check "speeds" "$(printf '1 5 2.5\n2 2 2')" "$("$cli" speeds "$work/sp.cut")"
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:2 XG:3 YG:4 XD:6 YD:8\r\nT:0 XG:3 YG:5 XD:6 YD:9\r\n' > "$work/sp0.cut"
out=$("$cli" speeds "$work/sp0.cut" 2>"$work/err"); rc=$?
check "speeds before a failure" "1 5 2.5" "$out"
check "speeds failure names the file and step" "1 korvex-cli: $work/sp0.cut: Step 2: Floating point division by zero" "$rc $(cat "$work/err")"
# Floating-point faults of render name the file as typed, and the step where one is at fault.
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:1 XG:1 YG:0 XD:0 YD:0\r\nT:1 XG:1E308 YG:0 XD:0 YD:0\r\nT:1 XG:-1E308 YG:0 XD:0 YD:0\r\n' > "$work/huge.cut"
for case in \
  "render|render huge.cut -o huge.png|huge.cut: Step 2: Floating point overflow" \
  "render autoscale|render huge.cut -o huge.png --autoscale|huge.cut: Floating point overflow" \
  "render scale|render huge.cut -o huge.png --scale nan|--scale: must be a finite number, not Nan" \
  "speeds|speeds huge.cut|huge.cut: Step 2: Floating point overflow"; do
  IFS='|' read -r name args message <<<"$case"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" $args >/dev/null 2>"$work/err"); rc=$?
  check "fault named: $name" "1 korvex-cli: $message" "$rc $(cat "$work/err")"
done
check "faults named: no picture" "no" "$([ -e "$work/huge.png" ] && echo yes || echo no)"
check "speeds of an empty file" "" "$("$cli" speeds "$work/empty.cut")"

# gcode: every built-in machine takes the example; spot checks of each dialect (the writer's
# own tests check the programs in detail). The program's header names the cut file as typed.
machines="linuxcnc grblhal grbl-mega-5x fluidnc marlin"
for case in \
  "linuxcnc|(Korvex G-code from example.cut)|1|G1 X30 Y40 U15 V20 F2.4|M2" \
  "grblhal|(Korvex G-code from example.cut)|1|G1 X30 Y40 Z15 A20 F2.4|M2" \
  "grbl-mega-5x|(Korvex G-code from example.cut)|1|G1 X30 Y40 Z15 A20 F2.4|M2" \
  "fluidnc|(Korvex G-code from example.cut)|1|G1 X30 Y40 Z15 A20 F2.4|M2" \
  "marlin|; Korvex G-code from example.cut|0|G1 X30 Y40 U15 V20 F120|M5"; do
  IFS='|' read -r machine first inverse move last <<< "$case"
  out=$(cd "$data" && "$cli" gcode example.cut -o "$work/$machine.ngc" --machine "$machine" 2>"$work/err"); rc=$?
  check "gcode $machine" "0 Moves: 2  Total time: 45 s" "$rc $out$(cat "$work/err")"
  check "gcode $machine first line" "$first" "$(head -n 1 "$work/$machine.ngc")"
  check "gcode $machine inverse time" "$inverse" "$(grep -c '^G93$' "$work/$machine.ngc")"
  check "gcode $machine first cut" "1" "$(grep -cxF "$move" "$work/$machine.ngc")"
  check "gcode $machine last line" "$last" "$(grep -v '^$' "$work/$machine.ngc" | tail -n 1)"
  machines=${machines/$machine/}
done
check "gcode checked every machine" "" "${machines// /}"
(cd "$data" && "$cli" gcode example.cut -o "$work/default.ngc" >/dev/null)
check "gcode default machine" "$(sha256sum < "$work/linuxcnc.ngc")" "$(sha256sum < "$work/default.ngc")"

# A step faster than a tower may move is slowed down, or with --strict refused.
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:0.5 XG:30 YG:40 XD:15 YD:20\r\n' > "$work/fast.cut"
out=$("$cli" gcode "$work/fast.cut" -o "$work/fast.ngc"); rc=$?
check "gcode slows" "0 Moves: 1  Total time: 2.5 s  Slowed to top speed: 1 (most: step 1, 5 times as long)" "$rc $out"
(cd "$work" && "$cli" gcode fast.cut -o strict.ngc --strict >/dev/null 2>"$work/err"); rc=$?
check "gcode strict refuses" "1 korvex-cli: fast.cut: Step 1: the G tower would move at 6000 mm/min, faster than its top speed of 1200 mm/min" \
  "$rc $(cat "$work/err")"
check "gcode strict leaves no file" "no" "$([ -e "$work/strict.ngc" ] && echo yes || echo no)"

# A step too short to come to rest in its time at the machine's acceleration: 2 mm in 0.2 s before
# a pause needs 2 x 2 / 0.2^2 = 100 mm/s² where the machine has 50. Counted, with the time it
# takes instead (sqrt(2 x 2 / 50) = 0.28 s), or with --strict refused. Between two moves the
# controller blends it, LinuxCNC and grbl alike, and it keeps its time.
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:1 XG:10 YG:0 XD:10 YD:0\r\nT:0.2 XG:12 YG:0 XD:12 YD:0\r\nT:0.5 XG:12 YG:0 XD:12 YD:0\r\n' > "$work/short.cut"
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:1 XG:10 YG:0 XD:10 YD:0\r\nT:0.2 XG:12 YG:0 XD:12 YD:0\r\nT:1 XG:22 YG:0 XD:22 YD:0\r\n' > "$work/blended.cut"
for machine in linuxcnc grblhal; do
  out=$("$cli" gcode "$work/short.cut" -o "$work/short.ngc" --machine $machine); rc=$?
  check "gcode counts steps too short: $machine" "0 Moves: 3  Total time: 1.7 s  Too short for the acceleration: 1 (most: step 2, X needs 100 mm/s², has 50)  Acceleration needed: 100 mm/s²  Controller time: 1.8 s" "$rc $out"
  out=$("$cli" gcode "$work/blended.cut" -o "$work/short.ngc" --machine $machine); rc=$?
  check "gcode blended step keeps its time: $machine" "0 Moves: 3  Total time: 2.2 s" "$rc $out"
done
(cd "$work" && "$cli" gcode short.cut -o strict.ngc --strict >"$work/out" 2>"$work/err"); rc=$?
check "gcode strict refuses a step too short" "1 korvex-cli: short.cut: Step 2: the X axis needs 100 mm/s² to keep the step's time, more than its 50 mm/s²" \
  "$rc $(cat "$work/out" "$work/err")"
check "gcode strict too short leaves no file" "no" "$([ -e "$work/strict.ngc" ] && echo yes || echo no)"

# Steps faster than the controller reads: 200 steps of 0.1 mm in 10 ms, a wave 0.005 high, are
# 100 a second where Marlin reads 50, then a slow step the wire stops after. Reported; joined
# within --join; with --strict refused.
awk 'BEGIN { printf "T:0 XG:0 YG:0 XD:0 YD:0\r\nT:1 XG:10 YG:0 XD:10 YD:0\r\n"
  for (i = 1; i <= 200; i++) { y = i % 2 ? "0.005" : "0"
    printf "T:0.01 XG:%.1f YG:%s XD:%.1f YD:%s\r\n", 10 + i / 10, y, 10 + i / 10, y }
  printf "T:1 XG:31 YG:0 XD:31 YD:0\r\n" }' > "$work/wave.cut"
stretch="Steps 2 to 201: 200 blocks in 2 s, 100 a second, faster than the controller's 50 a second"
for c in \
  "reports the worst run||0 Moves: 202  Total time: 4 s  Faster than the controller reads: s${stretch#S}|203" \
  "joins within --join|--join 0.01|0 Moves: 110  Total time: 4 s  Joined within 0.01: 92 steps|111" \
  "strict refuses|--strict|1 korvex-cli: wave.cut: $stretch: join steps with --join MM or cut slower|none" \
  "strict refuses what --join cannot join|--join 0.001 --strict|1 korvex-cli: wave.cut: $stretch, with steps joined within 0.001: a larger --join or a lower speed|none" \
  "--join above 0|--join 0|2 korvex-cli: --join takes a distance above 0, not 0|none"; do
  IFS='|' read -r name options expected lines <<< "$c"
  rm -f "$work/wave.ngc"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" gcode wave.cut -o wave.ngc --machine marlin $options >"$work/out" 2>"$work/err"); rc=$?
  check "gcode block rate: $name" "$expected" "$rc $(cat "$work/out"; head -n 1 "$work/err")"
  check "gcode block rate: $name: moves written" "$lines" \
    "$([ -e "$work/wave.ngc" ] && grep -c '^G1' "$work/wave.ngc" || echo none)"
done

# Joined where it can be, a straight lead of 100 steps before the wave, the steps still too fast
# are named as the cut file numbers them.
awk 'BEGIN { printf "T:0 XG:0 YG:0 XD:0 YD:0\r\nT:1 XG:10 YG:0 XD:10 YD:0\r\n"
  for (i = 1; i <= 300; i++) { y = (i > 100 && i % 2) ? "0.005" : "0"
    printf "T:0.01 XG:%.1f YG:%s XD:%.1f YD:%s\r\n", 10 + i / 10, y, 10 + i / 10, y }
  printf "T:1 XG:41 YG:0 XD:41 YD:0\r\n" }' > "$work/lead.cut"
out=$(cd "$work" && "$cli" gcode lead.cut -o lead.ngc --machine marlin --join 0.001); rc=$?
check "gcode block rate: a partly joined run names the file's steps" "0 Moves: 203  Total time: 5 s  Faster than the controller reads: steps 102 to 301: 200 blocks in 2 s, 100 a second, faster than the controller's 50 a second  Joined within 0.001: 99 steps" "$rc $out"

# A program the machine cannot run leaves an existing file as it was, and no temporary file.
printf 'T:0 XG:0 YG:0 XD:0 YD:0\r\nT:5 XG:3000 YG:40 XD:15 YD:20\r\n' > "$work/far.cut"
printf 'keep me\n' > "$work/keep.ngc"
(cd "$work" && "$cli" gcode far.cut -o keep.ngc >/dev/null 2>"$work/err"); rc=$?
check "gcode outside travel names the cut file" "1 korvex-cli: far.cut: Step 1: X at 3000 is outside the travel 0 to 1000" "$rc $(cat "$work/err")"
check "gcode keeps file" "keep me" "$(cat "$work/keep.ngc")"
check "gcode no temporary files" "0" "$(find "$work" -name '.*korvex*' | wc -l)"

# Machines: an unknown name is a wrong argument listing the built-in ones; a profile file that
# does not read is an error at its line and column.
"$cli" gcode "$data/example.cut" -o "$work/u.ngc" --machine nosuch >/dev/null 2>"$work/err"; rc=$?
check "unknown machine" '2 korvex-cli: Unknown machine "nosuch": choose linuxcnc, grblhal, grbl-mega-5x, fluidnc, marlin or a profile file' \
  "$rc $(head -n 1 "$work/err")"
check "unknown machine usage" "1" "$(grep -c '^Usage:' "$work/err")"
check "unknown machine no file" "no" "$([ -e "$work/u.ngc" ] && echo yes || echo no)"
"$cli" machines --show linuxcnc > "$work/mine.toml"; rc=$?
check "show status" 0 "$rc"
sed 's/^scale = /scael = /' "$work/mine.toml" > "$work/typo.toml"
(cd "$work" && "$cli" gcode "$data/example.cut" -o typo.ngc --machine typo.toml >/dev/null 2>"$work/err"); rc=$?
check "broken profile names line and column" "1 korvex-cli: typo.toml:8:1:" "$rc $(cut -d ' ' -f 1-2 "$work/err")"
check "broken profile no file" "no" "$([ -e "$work/typo.ngc" ] && echo yes || echo no)"

# A TOML file nested deeper than toml++ can recurse is refused where it goes too deep, whichever
# command reads it (120 KB, well inside the size limits).
python3 -c "print('x = 1\n' + 'a.' * 60000 + 'a = 1')" > "$work/deep.toml"
for case in \
  "job|job deep.toml -o deep.ngc" \
  "gcode|gcode $data/example.cut -o deep.ngc --machine deep.toml" \
  "send|send $data/example.cut --port nosuch --machine deep.toml"; do
  IFS='|' read -r name args <<< "$case"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" $args >/dev/null 2>"$work/err"); rc=$?
  check "deep TOML $name" "1 korvex-cli: deep.toml:2:129: tables, keys and arrays nest more than 64 deep" \
    "$rc $(cat "$work/err")"
done
check "deep TOML no file" "no" "$([ -e "$work/deep.ngc" ] && echo yes || echo no)"

# The shown profile, saved as a file, gives the built-in's program byte for byte, but for the
# machine's name in its header.
(cd "$data" && "$cli" gcode example.cut -o "$work/mine.ngc" --machine "$work/mine.toml" >/dev/null)
check "shown profile as a file" "$(grep -v '^(Machine: ' "$work/linuxcnc.ngc" | od -c)" "$(grep -v '^(Machine: ' "$work/mine.ngc" | od -c)"
check "shown profile named as a file" "(Machine: mine)" "$(sed -n 2p "$work/mine.ngc")"
# A machine that takes short lines gets its header broken into as many comment lines as it needs.
sed 's/^max_line_length = .*/max_line_length = 40/' "$work/mine.toml" > "$work/narrow.toml"
(cd "$data" && "$cli" gcode example.cut -o "$work/narrow.ngc" --machine "$work/narrow.toml" >/dev/null 2>"$work/err"); rc=$?
check "short lines header" "0 (Korvex G-code from example.cut)|(Machine: narrow)|(Total time: 45 s, 3 steps, 2 moves)|(Date: $(date -u +%F))|(Heat: M3 S100 turns the wire's heat)|(on, M5 off)" \
  "$rc $(grep '^(' "$work/narrow.ngc" | grep -v '^(AXIS' | paste -sd '|')$(cat "$work/err")"
check "short lines within the length" "" "$(awk 'length > 40' "$work/narrow.ngc")"

# machines: every built-in one, its name and the description its profile gives.
check "machines lists five" "linuxcnc grblhal grbl-mega-5x fluidnc marlin" "$("$cli" machines | cut -d ' ' -f 1 | paste -sd ' ')"
for machine in linuxcnc grblhal grbl-mega-5x fluidnc marlin; do
  description=$("$cli" machines --show "$machine" | sed -n 's/^description = "\(.*\)"$/\1/p')
  check "machines line $machine" "$(printf '%-14s%s' "$machine" "$description")" \
    "$("$cli" machines | grep "^$machine ")"
done
"$cli" machines --show nosuch >/dev/null 2>"$work/err"; rc=$?
check "show unknown" "2 korvex-cli: Unknown machine \"nosuch\": the built-in machines are linuxcnc, grblhal, grbl-mega-5x, fluidnc, marlin" \
  "$rc $(head -n 1 "$work/err")"

# A committed program is what the command writes, but for the day it was written.
undated() { grep -v '^(Date: ' "$1" | sha256sum; }
# The example wing panel's LinuxCNC program, made from the repository's root.
(cd "$root" && "$cli" gcode examples/wing.cut -o "$work/wing.ngc" >/dev/null)
check "example wing G-code" "$(undated "$root/examples/wing.ngc")" "$(undated "$work/wing.ngc")"

# The example wing panel converts to the committed cut file.
if [ -f "$root/examples/wing.cut" ]; then
  "$cli" convert "$root/examples/wing_root_G.dxf" "$root/examples/wing_tip_D.dxf" -o "$work/wing.cut" >/dev/null
  check "example wing" "$(sha256sum < "$root/examples/wing.cut")" "$(sha256sum < "$work/wing.cut")"
fi

# import: two airfoil tables paired into the committed example cut file, with the report.
(cd "$root" && "$cli" import examples/root_naca2412.dat examples/tip_naca0010.dat --chord-g 300 \
  --chord-d 180 -o "$work/airfoils.cut" >"$work/out")
check "import report" "G: examples/root_naca2412.dat (Selig): 160 points, 300 × 36.5 mm
D: examples/tip_naca0010.dat (Selig): 160 points, 180 × 18 mm
Paired: 288 points in 2 pieces" "$(cat "$work/out")"
check "example airfoil wing" "$(sha256sum < "$root/examples/wing_airfoils.cut")" \
  "$(sha256sum < "$work/airfoils.cut")"
"$cli" import "$root/examples/root_naca2412.dat" -o "$work/one.cut" --chord-g 100 >/dev/null
check "import without D copies G" "0" \
  "$(awk '{ split($2, g, ":"); split($4, d, ":"); if (g[2] != d[2]) n++ } END { print n + 0 }' "$work/one.cut")"
printf '0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n0\nENDSEC\n0\nEOF\n' > "$work/square.dxf"
"$cli" import "$work/square.dxf" -o "$work/square.cut" >/dev/null
check "import starts at the rightmost lowest point" "T:0 XG:10 YG:0 XD:10 YD:0" "$(head -n 1 "$work/square.cut" | tr -d '\r')"
"$cli" import "$work/square.dxf" -o "$work/square.cut" --start -1 11 >/dev/null
check "import starts where asked" "T:0 XG:0 YG:10 XD:0 YD:10" "$(head -n 1 "$work/square.cut" | tr -d '\r')"
"$cli" import "$work/square.dxf" -o "$work/square.cut" --units in >"$work/out"
check "import in the unit chosen" "G: $work/square.dxf (DXF, inches as chosen, ×25.4): 1 entity, 1 path, 5 points, 254 × 254 mm; not an airfoil (no sharp trailing edge)" "$(head -n 1 "$work/out")"
check "import in the unit chosen: the cut" "T:0 XG:254 YG:0 XD:254 YD:0" "$(head -n 1 "$work/square.cut" | tr -d '\r')"
printf '0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n7\n0\nENDSEC\n' > "$work/square_km.dxf"
cat "$work/square.dxf" >> "$work/square_km.dxf"
"$cli" import "$work/square_km.dxf" -o "$work/square.cut" >"$work/out"
check "import doubts a header's unit and names the option" "G: 10000000 mm wide: is the unit right? --units mm" "$(sed -n 2p "$work/out")"
printf 'keep me\n' > "$work/kept.cut"
(cd "$work" && "$cli" import nosuch.dat -o kept.cut >/dev/null 2>"$work/err"); rc=$?
check "import missing file" "1 korvex-cli: nosuch.dat: File not found" "$rc $(cat "$work/err")"
check "import keeps the output" "keep me" "$(cat "$work/kept.cut")"

# Numbers out of range, in options and in files, are refused before any geometry runs: the
# message names the option, or the file and the place; status 1; an existing output untouched.
printf 'foil\n1 0\n0.5 1e16\n0 0\n0.5 -0.06\n1 0\n' > "$work/tall.dat"
printf 'foil\n1 0\n0.5 1000001\n0 0\n0.5 -0.06\n1 0\n' > "$work/over.dat"
printf 'foil\n1 0\n0.5 0.06\n0 0\n0.5 -1e300\n1 0\n' > "$work/low.dat"
printf '0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n2e6\n21\n0\n0\nENDSEC\n0\nEOF\n' > "$work/far.dxf"
printf 'foil\n900001 0\n900000.5 0.06\n900000 0\n900000.5 -0.06\n900001 0\n' > "$work/thin.dat"
sed 's/^chord = 250.0/chord = 1e308/' "$root/examples/wing_panel.toml" > "$work/huge_chord.toml"
sed 's/^speed = 3.0 /speed = 1e-320/' "$root/examples/wing_panel.toml" > "$work/slow.toml"
sed 's/^span = 600.0/span = 1e7/' "$root/examples/wing_panel.toml" > "$work/far_span.toml"
cp "$root"/examples/*.dat "$work/"
for case in \
  "speed nan|import $root/examples/root_naca2412.dat --speed nan|--speed: must be above 0, not Nan" \
  "speed negative|import $root/examples/root_naca2412.dat --speed -1|--speed: must be above 0, not -1" \
  "speed too slow|import $root/examples/root_naca2412.dat --speed 1e-9|--speed: must be at least 0.001, not 1E-9" \
  "chord negative|import $root/examples/root_naca2412.dat --chord-g -1|--chord-g: must be 0 or more, not -1" \
  "chord nan|import $root/examples/root_naca2412.dat --chord-d nan|--chord-d: must be 0 or more, not Nan" \
  "chord too large|import $root/examples/root_naca2412.dat --chord-g 1e200|--chord-g: must be at most 1000000, not 1E200" \
  "tolerance negative|import $root/examples/root_naca2412.dat --tolerance -1|--tolerance: must be above 0, not -1" \
  "tolerance nan|import $root/examples/root_naca2412.dat --tolerance nan|--tolerance: must be above 0, not Nan" \
  "corner nan|import $root/examples/root_naca2412.dat --corner nan|--corner: must be between 0 and 180 degrees, not Nan" \
  "near beyond|import $root/examples/root_naca2412.dat --near-g 0 1e9|--near-g: must be between -1000000 and 1000000, not 1000000000" \
  "table coordinate|import tall.dat|tall.dat: line 3: 1E16 is beyond the largest coordinate, ±1000000" \
  "table just over|import $root/examples/root_naca2412.dat over.dat|over.dat: line 3: 1000001 is beyond the largest coordinate, ±1000000" \
  "table below|import low.dat|low.dat: line 5: -1E300 is beyond the largest coordinate, ±1000000" \
  "drawing coordinate|import far.dxf|far.dxf: Line 12: 2000000 is beyond the largest coordinate, ±1000000" \
  "table scaled|import thin.dat --chord-g 1e6|thin.dat: the outline as cut reaches (1900000, 0): 1900000 is beyond the largest coordinate, ±1000000 mm" \
  "convert speed nan|convert $data/example_g.dxf --speed nan|--speed: must be above 0, not Nan" \
  "convert speed negative|convert $data/example_g.dxf --speed -2|--speed: must be above 0, not -2" \
  "job chord|job huge_chord.toml|huge_chord.toml:9:9: Part 1: \"root.chord\" must be at most 1000000 mm, not 1E308" \
  "job speed|job slow.toml|slow.toml:38:9: \"cut.speed\" must be at least 0.001 mm/s, not 9.99988867182683E-321" \
  "job span|job far_span.toml|far_span.toml:16:8: Part 1: \"span\" must be at most 1000000 mm, not 10000000"; do
  IFS='|' read -r name args message <<<"$case"
  out=kept.cut
  [[ $args == job* ]] && out=kept.ngc
  printf 'keep me\n' > "$work/$out"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" $args -o "$out" >/dev/null 2>"$work/err"); rc=$?
  check "refused: $name" "1 korvex-cli: $message" "$rc $(cat "$work/err")"
  check "refused, output kept: $name" "keep me" "$(cat "$work/$out")"
done
for usage in \
  "timing|--timing XY|--timing takes XG, XD or faster" \
  "pin values|--pin 1 2 3|--pin needs four values" \
  "units|--units yd|--units takes mm, cm, m, in, ft or drawing" \
  "no output||import needs -o OUT.cut"; do
  IFS='|' read -r name extra message <<<"$usage"
  if [ -n "$extra" ]; then out=(-o "$work/u.cut"); else out=(); fi
  # shellcheck disable=SC2086
  "$cli" import "$root/examples/root_naca2412.dat" "${out[@]}" $extra >/dev/null 2>"$work/err"; rc=$?
  check "import usage: $name" "2 korvex-cli: $message" "$rc $(head -n 1 "$work/err")"
done

# job: the example wing panel, its job file and profiles copied elsewhere and run from another
# folder, so the profiles are found beside the job file and not in the current folder.
jobs=$work/jobs
mkdir -p "$jobs" "$work/elsewhere"
cp "$root/examples/wing_panel.toml" "$root/examples/root_naca2412.dat" "$root/examples/tip_naca0010.dat" "$jobs"
(cd "$work/elsewhere" && "$cli" job "$jobs/wing_panel.toml" -o "$work/panel.cut" >"$work/out" 2>"$work/err"); rc=$?
check "job status" "0 " "$rc $(cat "$work/err")"
check "job summary lines" "Part 1|  Root|  Tip|  Chords at the towers|  Kerf|  Steps|Steps|Steps joined within 0.01 mm for the controller's acceleration and its 1000 blocks a second|Tower speeds|Acceleration needed" "$(head -n 10 "$work/out" | cut -d: -f1 | paste -sd '|')"
check "job root" "  Root: $jobs/root_naca2412.dat (Selig), chord 250 mm at position 800 mm" "$(sed -n 2p "$work/out")"
check "job tip (root face less the span)" "  Tip: $jobs/tip_naca0010.dat (Selig), chord 180 mm at position 200 mm" "$(sed -n 3p "$work/out")"
# kerf_a + kerf_b / speed = 0.4 + 1.2 / 3 at the root, whose speed the job sets.
check "job root kerf" "  Kerf: root 0.8 mm at 3 mm/s, tip" "$(sed -n 's/\(, tip\).*/\1/p' "$work/out")"
check "job material" "(EPS 20 kg/m3, uncalibrated)" "$(sed -n 's/^  Kerf: .* (/(/p' "$work/out")"
# Steps, total time and tower speeds again from the cut file itself.
check "job steps and time" \
  "$(tr -d '\r' < "$work/panel.cut" | awk -F'[: ]' '{ t += $2 } END { s = sprintf("%.1f", t); sub(/\.0$/, "", s); printf "Steps: %d  Total time: %s s", NR, s }')" \
  "$(sed -n 7p "$work/out" | sed 's/  Minimum step: .*//')"
# 2 v^2 / a: the G tower's top speed at LinuxCNC's 50 mm/s^2 asks for steps that long.
check "job minimum step for the acceleration" "Minimum step: 0.471 mm" "$(sed -n 's/.*  \(Minimum step: .*\)/\1/p' "$work/out")"
check "job tower speeds" \
  "$(tr -d '\r' < "$work/panel.cut" | awk -F'[: ]' '
      NR > 1 && $2 > 0 { g = sqrt(($4-xg)^2 + ($6-yg)^2) / $2; d = sqrt(($8-xd)^2 + ($10-yd)^2) / $2
                         if (!n++) { gl = gh = g; dl = dh = d }
                         if (g < gl) gl = g; if (g > gh) gh = g; if (d < dl) dl = d; if (d > dh) dh = d }
      { xg = $4; yg = $6; xd = $8; yd = $10 }
      function f(v,  s) { s = sprintf("%.2f", v); sub(/0+$/, "", s); sub(/\.$/, "", s); return s }
      END { printf "Tower speeds: G %s to %s mm/s, D %s to %s mm/s", f(gl), f(gh), f(dl), f(dh) }')" \
  "$(sed -n 9p "$work/out")"
(cd "$work/elsewhere" && "$cli" job "$jobs/wing_panel.toml" -o "$work/panel.ngc" >"$work/gout" 2>"$work/err"); rc=$?
check "job G-code status" "0 " "$rc $(cat "$work/err")"
gcodeLine=$(tail -n 1 "$work/gout")
check "job G-code summary" "$(cat "$work/out")
Moves: $(($(wc -l < "$work/panel.cut") - 1))  Total time: $(sed -n 's/.*Total time: \([0-9.]* s\).*/\1/p' "$work/out")" "$(head -n -1 "$work/gout")
${gcodeLine%%  Too short*}"
# The steps too short, if any, are the same for the job and its program.
check "job G-code steps too short" "$(sed -n 's/^\(Too short[^)]*)\).*/\1/p' "$work/out")" \
  "$(grep -o 'Too short[^)]*)' <<<"$gcodeLine")"
check "job G-code controller time" "$(sed -n 's/.*the controller takes \([0-9.]*\) s.*/\1/p' "$work/out")" \
  "$(sed -n 's/.*Controller time: \([0-9.]*\) s$/\1/p' <<<"$gcodeLine")"
check "job G-code header" "(Korvex G-code from $jobs/wing_panel.toml)" "$(head -n 1 "$work/panel.ngc")"
check "job G-code units and absolute" "G21 G90" "$(grep -v '^(' "$work/panel.ngc" | head -n 2 | paste -sd ' ')"

# LinuxCNC's own interpreter runs the job's program: one move per step of the cut file, ending
# at its point, in its time. Units, decimals and preheat come from the machine's profile.
profile=$("$cli" machines --show linuxcnc)
setting() { sed -n "s/^$1 = \([^ ]*\).*/\1/p" <<<"$profile" | tr -d '"'; }
check "job machine has no park" "[]" "$(setting park)"
# on_linuxcnc NAME PROGRAM CUT: the program runs on LinuxCNC's interpreter as the cut file of
# the same job has it, step for step.
on_linuxcnc() {
  tr -d '\r' < "$3" | awk -F'[: ]' -v units="$(setting units)" -v decimals="$(setting decimals)" \
    -v preheat="$(setting preheat)" -v scale="$(setting scale)" '
    function at() { return sprintf("%.17g %.17g %.17g %.17g", $4 * scale, $6 * scale, $8 * scale, $10 * scale) }
    NR == 1 { print "units " units; print "decimals " decimals; print "start " at(); if (preheat > 0) print "preheat " preheat; next }
    { print "step " $2 " " at(); t += $2 }
    END { printf "total %.17g\n", t }' > "$work/lcnc.expected"
  /usr/bin/python3 "$root/tests/gcode/linuxcnc_check.py" "$2" "$work/lcnc.expected" >"$work/lcnc" 2>&1; rc=$?
  check "$1 on LinuxCNC's interpreter" "0 $(($(wc -l < "$3") - 1)) moves checked" "$rc $(cut -d, -f1 "$work/lcnc")"
}
on_linuxcnc "job" "$work/panel.ngc" "$work/panel.cut"

# The acceleration each axis needs against the machine's: the job's own machine with every axis at
# 1000 mm/s² keeps every step's time but the ramps from and to rest; at 1 mm/s² the plan slows
# its steps to what the machine keeps, says how much that adds, and --strict finds nothing to
# refuse.
for accel in 1000 1; do
  "$cli" machines --show linuxcnc | sed "s/^\([xy][gd]\) = 50.0$/\1 = $accel.0/" > "$jobs/accel$accel.toml"
  sed "s/^machine = .*/machine = \"accel$accel.toml\"/" "$jobs/wing_panel.toml" > "$jobs/job$accel.toml"
done
"$cli" job "$jobs/job1000.toml" -o "$work/fast.cut" --strict >"$work/out" 2>"$work/err"; rc=$?
check "job quick enough status" "0 " "$rc $(cat "$work/err")"
check "job quick enough lines" "Part 1|  Root|  Tip|  Chords at the towers|  Kerf|  Steps|Steps|Tower speeds|Acceleration needed|Machine slow-downs" "$(cut -d: -f1 "$work/out" | paste -sd '|')"
check "job quick enough needs" "1" \
  "$(tail -n 2 "$work/out" | head -n 1 | grep -cE '^Acceleration needed: X [0-9.]+, Y [0-9.]+, U [0-9.]+, V [0-9.]+ mm/s² \(the machine.s: 1000, 1000, 1000, 1000\)$')"
# Only the first and last moves ramp: a fraction of a per cent of the designed time.
check "job quick enough slows only its ramps" "1" \
  "$(tail -n 1 "$work/out" | grep -cE '^Machine slow-downs: 2 steps, \+0(\.[0-9])? s \(0(\.[0-9])? %\); the largest at step [0-9]+ \(Part 1\), 1(\.[0-9]+)? times as long, its kerf [0-9.]+ mm wider at the root, [0-9.]+ mm at the tip$')"
for ext in cut ngc; do
  "$cli" job "$jobs/job1.toml" -o "$work/slow.$ext" --strict >"$work/out" 2>"$work/err"; rc=$?
  check "job slow machine status .$ext" "0 " "$rc $(cat "$work/err")"
  check "job slow machine keeps every step .$ext" "0" "$(grep -c '^Too short' "$work/out")"
  check "job slow machine slow-downs .$ext" "1" \
    "$(grep -cE '^Machine slow-downs: [0-9]+ steps, \+[0-9.]+ s \([0-9.]+ %\); the largest at step [0-9]+ \(Part 1\), [0-9.]+ times as long, its kerf [0-9.]+ mm wider at the root, [0-9.]+ mm at the tip$' "$work/out")"
done
check "job slow machine writes what it keeps" "$(sed -n 's/^Steps: [0-9]*  Total time: \([0-9.]*\) s.*/\1/p' "$work/out")" \
  "$(tr -d '\r' < "$work/slow.cut" | awk -F'[: ]' '{ t += $2 } END { s = sprintf("%.1f", t); sub(/\.0$/, "", s); print s }')"

# The committed example program, made from the repository's root as its header shows.
(cd "$root" && "$cli" job examples/wing_panel.toml -o "$work/wing_panel.ngc" >/dev/null)
check "example wing panel G-code" "$(undated "$root/examples/wing_panel.ngc")" "$(undated "$work/wing_panel.ngc")"

# The wing of cores: two panels cut both ways, one program a side, each a travel from the first
# panel to the second; and the fuselage from two drawings. Both committed byte for byte, and
# both run on LinuxCNC's interpreter as their cut files have them.
(cd "$root" && "$cli" job examples/wing_cores.toml -o "$work/wing_cores.ngc" --each-side >"$work/out" 2>"$work/err"); rc=$?
check "example wing cores status" "0 " "$rc $(cat "$work/err")"
check "example wing cores parts" "$work/wing_cores-left.ngc:|Part 1 \"inner\": panel|Part 2 \"outer\": panel|$work/wing_cores-right.ngc:|Part 1 \"inner\": panel|Part 2 \"outer\": panel" \
  "$(grep -E '^(Part|/)' "$work/out" | paste -sd '|')"
check "example wing cores core" "2" "$(grep -c '^  Core: sheeting 1.5 mm top, 1.5 mm bottom; leading edge cut 6 mm; 2 spar slots$' <(sed -n '1,/right.ngc:$/p' "$work/out"))"
# Each side's program says which side it is, and what the job says of its speed and material.
check "example wing cores left header" "(Korvex G-code from examples/wing_cores.toml)|(Machine: linuxcnc)|(Side: left)|(Speed: 3 mm/s at the root face)|(Material: EPS 20 kg/m3, kerf 0.4 + 1.2 / speed: 0.8 mm at 3 mm/s)|(Total time: $(sed -n 's/^Steps: [0-9]*  Total time: \([0-9.]*\) s.*/\1/p' "$work/out" | head -n 1) s, 366 steps, 365 moves)|(Date: $(date -u +%F))|(Heat: M3 S100 turns the wire's heat on, M5 off)" \
  "$(head -n 8 "$work/wing_cores-left.ngc" | paste -sd '|')"
check "example wing cores right side" "(Side: right)" "$(sed -n 3p "$work/wing_cores-right.ngc")"
(cd "$root" && "$cli" job examples/fuselage.toml -o "$work/fuselage.ngc" >/dev/null)
# Without --each-side a block that holds one side at a time gets the same two programs, and a
# line saying so before the summaries; there is no whole-job program.
mkdir -p "$work/default"
(cd "$root" && "$cli" job examples/wing_cores.toml -o "$work/default/cores.ngc" >"$work/out_default" 2>"$work/err"); rc=$?
check "wing cores by default" "0 The block holds one side of the wing at a time: each side's program is written, as with --each-side|$work/default/cores-left.ngc:" \
  "$rc $(head -n 2 "$work/out_default" | paste -sd '|')$(cat "$work/err")"
check "wing cores by default writes both sides" "cores-left.ngc cores-right.ngc" "$(cd "$work/default" && ls | paste -sd ' ')"
for side in left right; do
  check "wing cores by default $side as --each-side" "$(undated "$work/wing_cores-$side.ngc")" "$(undated "$work/default/cores-$side.ngc")"
done
for program in wing_cores-left wing_cores-right fuselage; do
  check "example $program G-code" "$(undated "$root/examples/$program.ngc")" "$(undated "$work/$program.ngc")"
done
(cd "$root" && "$cli" job examples/wing_cores.toml -o "$work/wing_cores.cut" --each-side >/dev/null)
# The two sides are saved all or none: one that cannot be saved leaves the other as it was.
mkdir -p "$work/sides"
for ext in ngc cut; do
  mkdir -p "$work/sides/both-right.$ext"
  printf 'keep me\r\n' > "$work/sides/both-left.$ext"
  (cd "$root" && "$cli" job examples/wing_cores.toml -o "$work/sides/both.$ext" --each-side >/dev/null 2>"$work/err"); rc=$?
  check "each side unsaved .$ext" "1 korvex-cli: $work/sides/both-right.$ext: Is a folder, not a file" "$rc $(cat "$work/err")"
  check "each side unsaved keeps the other .$ext" "keep me" "$(tr -d '\r' < "$work/sides/both-left.$ext")"
done
check "each side unsaved leaves no temporary files" "" "$(cd "$work/sides" && ls -A | grep korvex)"
(cd "$root" && "$cli" job examples/fuselage.toml -o "$work/fuselage.cut" >/dev/null)
on_linuxcnc "wing cores, left" "$work/wing_cores-left.ngc" "$work/wing_cores-left.cut"
on_linuxcnc "fuselage" "$work/fuselage.ngc" "$work/fuselage.cut"
# The right half's program is the left's with the towers exchanged: X with U, Y with V, each
# line's words in one order for both. Its feeds are its own: LinuxCNC measures corners and
# speeds on the XY tower, which the mirror exchanges, so the times it keeps differ a little.
words() {
  grep -v '^(' "$1" | awk -v swap="$2" '{
    delete word; line = ""
    for (i = 1; i <= NF; i++) {
      l = substr($i, 1, 1); r = substr($i, 2)
      if (swap) { if (l == "X") l = "U"; else if (l == "U") l = "X"; else if (l == "Y") l = "V"; else if (l == "V") l = "Y" }
      word[l] = word[l] " " l r
    }
    n = split("G X Y U V P S M", order, " ")
    for (j = 1; j <= n; j++) line = line word[order[j]]
    print line }'
}
check "wing cores right is left mirrored" "$(words "$work/wing_cores-right.ngc" 0 | sha256sum)" \
  "$(words "$work/wing_cores-left.ngc" 1 | sha256sum)"
# The travel between the panels: the left program's one step at the safe height at both
# towers from the first panel's exit to the second's entry.
check "wing cores travel above the block" "110 110 110 110" \
  "$(tr -d '\r' < "$work/wing_cores-left.cut" | awk -F'[: ]' 'NR > 1 && $6 == 110 && $10 == 110 && p6 == 110 && p10 == 110 && $4 != p4 { print p6, p10, $6, $10 } { p4 = $4; p6 = $6; p10 = $10 }')"

# A drawing of several outlines: a shape takes the one its layer or a point near it names, and
# without either the error says how to name one.
cp "$root/examples/fuselage.toml" "$root/examples/fuselage_G.dxf" "$root/examples/fuselage_D.dxf" "$jobs"
sed '/^layer = "CUT"/d' "$jobs/fuselage.toml" > "$jobs/fuselage_any.toml"
sed 's/^layer = "CUT".*/near = [150.0, 50.0]/' "$jobs/fuselage.toml" > "$jobs/fuselage_near.toml"
"$cli" job "$jobs/fuselage_any.toml" -o "$work/any.cut" >/dev/null 2>"$work/err"; rc=$?
check "shape of several outlines" "1 korvex-cli: Part 1 \"fuselage\": $jobs/fuselage_G.dxf: The drawing holds 2 separate outlines: 1) (90, 15) to (210, 85); 2) (0, 0) to (300, 100); choose one with layer = \"NAME\" or near = [x, y] in the part's profile table" "$rc $(cat "$work/err")"
"$cli" job "$jobs/fuselage_near.toml" -o "$work/near.cut" >/dev/null 2>"$work/err"; rc=$?
check "shape near its outline" "0 $(sha256sum < "$work/fuselage.cut")" "$rc $(sha256sum < "$work/near.cut")$(cat "$work/err")"

# Starting jobs: each reads, and with its profiles named, plans.
for kind in wing shape; do
  "$cli" job --new $kind > "$jobs/new_$kind.toml" 2>"$work/err"; rc=$?
  check "job --new $kind" "0 " "$rc $(cat "$work/err")"
done
# The starting wing's profiles are NACA sections: it plans as it is, to G-code as to a cut file,
# from any folder.
(cd "$work" && "$cli" job "$jobs/new_wing.toml" -o "$work/started.ngc" >"$work/out" 2>"$work/err"); rc=$?
check "job --new wing plans" "0 Part 1 \"panel\": panel|  Root: naca:2412 (NACA), chord 200 mm at position 600 mm|  Tip: naca:0010 (NACA), chord 150 mm at position 0 mm" \
  "$rc $(head -n 3 "$work/out" | paste -sd '|')$(cat "$work/err")"
check "job --new wing writes its program" "yes" "$(grep -q '^M2' "$work/started.ngc" && echo yes || echo no)"
sed 's/"naca:2412"/"naca:4415:open"/; s/"naca:0010"/"NACA:23012"/' "$jobs/new_wing.toml" > "$jobs/sections.toml"
"$cli" job "$jobs/sections.toml" -o "$work/sections.cut" >"$work/out" 2>"$work/err"; rc=$?
check "job of other sections plans" "0   Root: naca:4415:open (NACA), chord 200 mm at position 600 mm" "$rc $(sed -n 2p "$work/out")$(cat "$work/err")"
sed 's/"naca:0010"/"naca:0010:shut"/' "$jobs/new_wing.toml" > "$jobs/badsection.toml"
"$cli" job "$jobs/badsection.toml" -o "$work/badsection.cut" >"$work/out" 2>"$work/err"; rc=$?
check "job of a malformed section" "1 korvex-cli: Part 1 \"panel\": naca:0010:shut: \":shut\" is not a trailing edge: a NACA section is named naca:2412, naca:23012 or, with the classic open trailing edge, naca:2412:open" "$rc $(cat "$work/err")"
check "job of a malformed section writes nothing" "no" "$([ -e "$work/badsection.cut" ] && echo yes || echo no)"

# import takes sections where it takes files: each at its chord, the report saying what it made.
"$cli" import naca:2412 naca:0010:open --chord-g 300 --chord-d 180 -o "$work/sections_import.cut" >"$work/out" 2>"$work/err"; rc=$?
check "import of sections" "0 G: naca:2412 (NACA): 301 points, 300 × 36.5 mm|D: naca:0010:open (NACA): 301 points, 180 × 18 mm" \
  "$rc $(head -n 2 "$work/out" | paste -sd '|')$(cat "$work/err")"
# The open edge's upper end stands 0.105 % of the chord above it.
check "import of sections starts at the trailing edges" "T:0 XG:300 YG:0 XD:180 YD:0.1890" \
  "$(head -n 1 "$work/sections_import.cut" | tr -d '\r' | awk '{ sub("YD:", "", $5); printf "%s %s %s %s YD:%.4f", $1, $2, $3, $4, $5 }')"
"$cli" import naca:24x2 -o "$work/bad_import.cut" >"$work/out" 2>"$work/err"; rc=$?
check "import of a malformed section" "1 korvex-cli: naca:24x2: \"24x2\" is not four or five digits: a NACA section is named naca:2412, naca:23012 or, with the classic open trailing edge, naca:2412:open" "$rc $(cat "$work/err")"

# Job errors: the text's at PATH:LINE:COLUMN, a profile by its path beside the job; status 1.
sed 's/^span = /spam = /' "$jobs/wing_panel.toml" > "$jobs/typo.toml"
sed 's/^span = 600.0$/span = -3/' "$jobs/wing_panel.toml" > "$jobs/negative.toml"
sed 's/^file = "root_naca2412.dat"/file = "nosuch.dat"/' "$jobs/wing_panel.toml" > "$jobs/noroot.toml"
for case in \
  "unknown key|typo.toml|jobs/typo.toml:16:1: unknown key \"panel.spam\" (did you mean \"panel.span\"?)" \
  "negative span|negative.toml|jobs/negative.toml:16:8: Part 1: \"span\" must be above 0, not -3" \
  "missing root profile|noroot.toml|Part 1: jobs/nosuch.dat: File not found" \
  "missing job file|nosuch.toml|jobs/nosuch.toml: File not found"; do
  IFS='|' read -r name file message <<< "$case"
  (cd "$work" && "$cli" job "jobs/$file" -o "$work/job_bad.cut" >/dev/null 2>"$work/err"); rc=$?
  check "job error: $name" "1 korvex-cli: $message" "$rc $(cat "$work/err")"
done
check "job errors write nothing" "no" "$([ -e "$work/job_bad.cut" ] && echo yes || echo no)"

# A block too low for the part: the step that leaves it is named, and an existing output is
# left byte for byte as it was, whichever kind it is.
sed 's/^height = 60.0$/height = 20.0/' "$jobs/wing_panel.toml" > "$jobs/low.toml"
for ext in cut ngc; do
  printf 'keep me\r\n' > "$work/keep.$ext"
  "$cli" job "$jobs/low.toml" -o "$work/keep.$ext" >"$work/out" 2>"$work/err"; rc=$?
  # The block's top is its bottom, 20, plus its height, now 20.
  check "job leaves the block .$ext" "1 korvex-cli: Part 1: Step 1: the wire leaves the block|above its top at 40" \
    "$rc $(cut -c 1-53 "$work/err")|$(sed -n 's/.*\(above its top at [0-9.]*\)$/\1/p' "$work/err")"
  check "job leaves the block .$ext prints nothing" "" "$(cat "$work/out")"
  check "job leaves the block keeps .$ext" "$(printf 'keep me\r\n' | od -c)" "$(od -c < "$work/keep.$ext")"
done
"$cli" job "$jobs/low.toml" -o "$work/low.ngc" >/dev/null 2>&1
check "job leaves the block writes no file" "no" "$([ -e "$work/low.ngc" ] && echo yes || echo no)"
check "job no temporary files" "0" "$(find "$work" -name '.*korvex*' | wc -l)"

# Usage errors: status 2, our words, then the usage.
for case in \
  "job $jobs/wing_panel.toml|job needs -o OUT.cut or -o OUT.ngc" \
  "job $jobs/wing_panel.toml -o $work/u.txt|job writes a cut file (.cut) or G-code (.ngc, .nc, .gcode, .tap), not $work/u.txt" \
  "job $jobs/wing_panel.toml $jobs/typo.toml -o $work/u.cut|job takes one job file" \
  "job -o $work/u.cut|job takes one job file" \
  "job $jobs/wing_panel.toml -o $work/u.cut --bad|unknown option --bad" \
  "job --new plane|job --new takes wing or shape, not plane" \
  "job --new wing $jobs/wing_panel.toml|job --new writes a starting job to standard output and takes no files"; do
  IFS='|' read -r args message <<< "$case"
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "job usage [$message]" "2 korvex-cli: $message 1" "$rc $(head -n 1 "$work/err") $(grep -c '^Usage:' "$work/err")"
done
check "job usage writes nothing" "" "$(find "$work" -name 'u.*')"

# A calibration job plans, and writes G-code and cut files, through job like any other: its
# summary names each strip and what to measure, and a job of too few speeds writes nothing.
cat > "$work/cal.toml" <<'EOF'
machine = "linuxcnc"
[towers]
g_tower = 1000
[block]
d_face = 200
g_face = 800
front = 50
back = 250
bottom = 10
height = 80
[cut]
speed = 3
speed_at = "root"
[material]
kerf_a = 0.5
[entry]
from = "above"
safe_height = 120
[calibration]
speeds = [7, 0.9, 2, 3.5, 1.2]
width = 8
gap = 4
EOF
for ext in ngc cut; do
  "$cli" job "$work/cal.toml" -o "$work/cal.$ext" >"$work/out_$ext" 2>"$work/err"; rc=$?
  check "calibration job .$ext" "0 " "$rc $(cat "$work/err")"
done
check "calibration strip" "Strip 5 (below strip 4) at 1.2 mm/s: measure its width at the root and the tip face with a caliper, light pressure" \
  "$(grep '^Strip 5 (' "$work/out_ngc")"
check "calibration csv" "  speed,root,tip|  7,ROOT,TIP|  0.9,ROOT,TIP" "$(grep -A2 '^  speed,root,tip' "$work/out_ngc" | paste -sd'|')"
check "calibration kerf not applied" "1" "$(grep -c 'no kerf is applied to the passes' "$work/out_cut")"
steps=$(sed -n 's/^Steps: \([0-9]*\)  Total time.*/\1/p' "$work/out_ngc")
check "calibration cut file steps" "$steps" "$(wc -l < "$work/cal.cut" | tr -d ' ')"
check "calibration G-code steps" "$steps steps" "$(sed -n 's/^(Total time: [0-9.]* s, \([0-9]* steps\),.*/\1/p' "$work/cal.ngc")"
sed 's/^speeds = .*/speeds = [1, 2, 3]/' "$work/cal.toml" > "$work/cal3.toml"
"$cli" job "$work/cal3.toml" -o "$work/cal3.ngc" >/dev/null 2>"$work/err"; rc=$?
check "calibration of three speeds" "1 korvex-cli: $work/cal3.toml:20:10: \"calibration.speeds\" must hold at least 4 speeds, one a strip, not 3" "$rc $(cat "$work/err")"
check "calibration refused writes nothing" "no" "$([ -e "$work/cal3.ngc" ] && echo yes || echo no)"

# calibrate --new prints a calibration job that plans as it is, for the machine named; a machine
# that does not exist is refused before anything prints.
for machine in grbl-mega-5x marlin linuxcnc; do
  "$cli" calibrate --new --machine "$machine" > "$work/new-cal.toml" 2>"$work/err"; rc=$?
  check "calibrate --new $machine" "0 \"$machine\"" \
    "$rc $(sed -n 's/^machine = \("[^"]*"\).*/\1/p' "$work/new-cal.toml")"
  "$cli" job "$work/new-cal.toml" -o "$work/new-cal.ngc" >"$work/out" 2>"$work/err"; rc=$?
  check "calibrate --new $machine plans" "0 " "$rc $(cat "$work/err")"
  check_true "calibrate --new $machine says what to measure" "$(grep -c '^Strip [0-9]' "$work/out")" \
    "[ $(grep -c '^Strip [0-9].*: measure its width at the root and the tip face' "$work/out") -ge 4 ]"
done
"$cli" calibrate --new --machine nosuch > "$work/out" 2>"$work/err"; rc=$?
check "calibrate --new unknown machine" "2 0" "$rc $(wc -c < "$work/out" | tr -d ' ')"

# calibrate --fit: strips of a foam of kerf 0.35 + 1.1 / v, measured to a micrometre, give that
# kerf back; the material as TOML on standard output, the fit's table on standard error.
strips() { # width, a, b: a measurement file of the default speeds
  printf '# calibration cut\nspeed,root,tip\n'
  for v in 1 1.5 2 3 4 6; do
    awk -v w="$1" -v a="$2" -v b="$3" -v v="$v" 'BEGIN { k = a + b / v; printf "%s, %.6f, %.6f  # strip\n", v, w - k, w - k }'
  done
}
strips 10 0.35 1.1 > "$work/cal.csv"
strips 20 0.2 0.8 > "$work/wide.csv"
near() { # name, expected, actual: within 1e-4
  check_true "$1" "$3 near $2" "awk -v e='$2' -v a='$3' 'BEGIN { exit !(a - e < 1e-4 && e - a < 1e-4) }'"
}
"$cli" calibrate --fit "$work/cal.csv" >"$work/cal.toml" 2>"$work/err"; rc=$?
check "calibrate status" 0 "$rc"
check "calibrate names the material after its file" 'name = "cal"' "$(sed -n 2p "$work/cal.toml")"
near "calibrate kerf_a" 0.35 "$(sed -n 's/^kerf_a = \([^ ]*\).*/\1/p' "$work/cal.toml")"
near "calibrate kerf_b" 1.1 "$(sed -n 's/^kerf_b = \([^ ]*\).*/\1/p' "$work/cal.toml")"
check "calibrate speed range" "min_speed = 1.0|max_speed = 6.0" "$(grep -o '^m.._speed = [0-9.]*' "$work/cal.toml" | paste -sd '|')"
check "calibrate strips kept" "6" "$(grep -c '^  \[' "$work/cal.toml")"
check "calibrate table head" "kerf = a + b / speed, strips 10 mm wide|a = 0.35 ± 0 mm|b = 1.1 ± 0 mm²/s|R² = 1|speed (mm/s)  kerf root  kerf tip  predicted  residual" "$(head -n 5 "$work/err" | paste -sd '|')"
check "calibrate table row" "           3      0.717     0.717      0.717         0" "$(sed -n 9p "$work/err")"
check "calibrate table rows" "11" "$(wc -l < "$work/err")"
"$cli" calibrate --fit "$work/wide.csv" --width 20 >"$work/wide.toml" 2>/dev/null
near "calibrate --width kerf_a" 0.2 "$(sed -n 's/^kerf_a = \([^ ]*\).*/\1/p' "$work/wide.toml")"
check "calibrate --width kept" "width = 20.0" "$(grep -o '^width = [0-9.]*' "$work/wide.toml")"
check "calibrate without --save stores nothing" "no" "$([ -e "$library" ] && echo yes || echo no)"

# --save stores the same bytes in the library; materials lists and shows them.
"$cli" calibrate --fit "$work/cal.csv" --save "XPS blue" >"$work/saved.toml" 2>/dev/null; rc=$?
check "calibrate --save status" 0 "$rc"
check "calibrate --save bytes" "$(od -c < "$work/saved.toml")" "$(od -c < "$library/XPS blue.toml")"
check "calibrate --save names it" 'name = "XPS blue"' "$(sed -n 2p "$library/XPS blue.toml")"
"$cli" materials >"$work/out" 2>"$work/err"; rc=$?
check "materials status" "0 " "$rc $(cat "$work/err")"
check "materials list" "EPS 20 kg/m3 (uncalibrated)|XPS blue" "$(sed 's/  .*//' "$work/out" | paste -sd '|')"
check "materials list details" "kerf_a 0.4, kerf_b 1.2, EPS" "$(sed -n '1s/^EPS 20 kg\/m3 (uncalibrated)  //p' "$work/out")"
check "materials show" "$(od -c < "$library/XPS blue.toml")" "$("$cli" materials "XPS blue" | od -c)"
"$cli" materials nosuch >/dev/null 2>"$work/err"; rc=$?
check "materials missing" "1 korvex-cli: No material \"nosuch\" in the library ($library)" "$rc $(cat "$work/err")"

# Refusals: the file and line named, nothing stored.
printf 'speed,root,tip\n1,8.5,8.5\n2,9.1,9.1\n1,8.51,8.49\n' > "$work/two.csv"
printf 'speed,root,tip\n1,8.5,8.5\n2,9.1,x\n' > "$work/bad.csv"
for case in \
  "two speeds|calibrate --fit two.csv --save two|two.csv: A fit needs strips cut at three different speeds at least, not 2: a and b cannot be told apart from noise with fewer" \
  "bad number|calibrate --fit bad.csv --save bad|bad.csv: line 3: tip: \"x\" is an invalid float" \
  "missing file|calibrate --fit none.csv|none.csv: File not found" \
  "width zero|calibrate --fit cal.csv --width 0|cal.csv: The programmed width must be above 0 mm, not 0"; do
  IFS='|' read -r name args message <<< "$case"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" $args >"$work/out" 2>"$work/err"); rc=$?
  check "calibrate refuses: $name" "1 korvex-cli: $message|" "$rc $(cat "$work/err")|$(cat "$work/out")"
done
check "calibrate refusals store nothing" "XPS blue.toml" "$(ls "$library")"
for case in \
  "calibrate|calibrate needs --new or --fit MEASUREMENTS.csv" \
  "calibrate --new --fit cal.csv|calibrate --new prints a calibration job and takes only --machine" \
  "calibrate --fit cal.csv --machine marlin|--machine goes with calibrate --new" \
  "calibrate --fit cal.csv --save a/b|--save a/b: a material's name holds a \"/\"" \
  "calibrate cal.csv|calibrate takes its measurement file after --fit" \
  "materials a b|materials takes one material's name at most"; do
  IFS='|' read -r args message <<< "$case"
  # shellcheck disable=SC2086
  (cd "$work" && "$cli" $args >/dev/null 2>"$work/err"); rc=$?
  check "calibrate usage [$args]" "2 korvex-cli: $message" "$rc $(head -n 1 "$work/err")"
done

# A job naming a library material takes its kerf; one naming a missing material is refused with
# the folder named; a material measured slower than the job cuts warns, and --strict refuses.
named_job() { # material's lines
  awk -v m="$1" '/^\[material\]/ { print; print m; skip = 1; next } /^\[/ { skip = 0 } !skip' "$jobs/wing_panel.toml" > "$jobs/named.toml"
}
named_job 'name = "XPS blue"'
"$cli" job "$jobs/named.toml" -o "$work/named.cut" >"$work/out" 2>"$work/err"; rc=$?
check "job with a library material" "0 " "$rc $(cat "$work/err")"
check "job library kerf" "  Kerf: root 0.717 mm at 3 mm/s" "$(sed -n 's/\(mm\/s\), tip.*/\1/p' "$work/out")"
check "job library material line" "Material: XPS blue from the library: kerf_a 0.35, kerf_b 1.1, measured at 1 to 6 mm/s" "$(grep '^Material: ' "$work/out")"
named_job 'name = "XPS grey"'
"$cli" job "$jobs/named.toml" -o "$work/named.cut" >"$work/out" 2>"$work/err"; rc=$?
check "job with a missing material" "1 korvex-cli: $jobs/named.toml:44:8: No material \"XPS grey\" in the library ($library), and the job gives no \"material.kerf_a\" and \"material.kerf_b\": give them, or save the material there (korvex-cli calibrate --fit MEASUREMENTS.csv --save NAME)" "$rc $(cat "$work/err")"
printf 'speed,root,tip\n0.5,7.0,7.0\n1,8.4,8.4\n2,9.1,9.1\n' > "$work/slow.csv"
"$cli" calibrate --fit "$work/slow.csv" --save slow >/dev/null 2>&1
named_job 'name = "slow"'
"$cli" job "$jobs/named.toml" -o "$work/named.cut" >"$work/out" 2>"$work/err"; rc=$?
check "job outside the measured speeds" "0 Warning: Part 1: the root face's speeds 3 to 3 mm/s reach outside the 0.5 to 2 mm/s \"slow\" was measured at: its kerf there is a guess" "$rc $(grep '^Warning: Part 1: the root' "$work/out")"
rm -f "$work/named.cut"
"$cli" job "$jobs/named.toml" -o "$work/named.cut" --strict >"$work/out" 2>"$work/err"; rc=$?
check "job --strict refuses outside the measured speeds" "1 korvex-cli: Part 1: the root face's speeds 3 to 3 mm/s reach outside the 0.5 to 2 mm/s \"slow\" was measured at: its kerf there is a guess (refused with --strict)" "$rc $(cat "$work/err")"
check "job --strict writes nothing" "no" "$([ -e "$work/named.cut" ] && echo yes || echo no)"

# inspect: a program read as the machine runs it, its report worked out by hand. LinuxCNC's
# length is XY's: the rapid 10 mm at the travel feed of 600 is 1 s, the cut 20 mm at 600 is 2 s,
# the heat-off move 20 mm at 1200 is 1 s and crosses the block.
printf '; by hand\nG21 G90 G94\nG0 X10 Y0 U10 V0\nM3 S100\nG1 X10 Y20 U10 V20 F600 (up)\nM5\nG1 X30 F1200\nM2\n' > "$work/hand.ngc"
out=$("$cli" inspect "$work/hand.ngc" --machine linuxcnc --block 15 25 0 40 -o "$work/hand.cut" 2>"$work/err"); rc=$?
check "inspect status" "0 " "$rc $(cat "$work/err")"
check "inspect report" "Moves: 3  Dwells: 0
Total time: 4 s  Cutting time: 3 s  Heat on: 2 s
G tower speed: 600 to 1200 mm/min
D tower speed: 0 to 600 mm/min
Travel: xg 0 to 30, yg 0 to 20, xd 0 to 10, yd 0 to 20 mm
Heat off in the block: 1
  Line 7: a move with the heat off in the block
Busiest blocks: lines 3 to 3: 1 block in 1 s, 1 a second against the controller's 1000
Passed by, moving nothing: 1
  Line 8: the program's end (M2)" "$out"
check "inspect cut file" "T:0 XG:0 YG:0 XD:0 YD:0|T:1 XG:10 YG:0 XD:10 YD:0|T:2 XG:10 YG:20 XD:10 YD:20|T:1 XG:30 YG:20 XD:10 YD:20" "$(tr -d '\r' < "$work/hand.cut" | paste -sd '|')"
# Written again for grblHAL, the program keeps its times and its heat: the heat on before the
# cut and off before the heat-off move, no preheat of grblHAL's own. Korvex writes no G0, so the
# rapid comes back as a feed move of its time.
out=$("$cli" inspect "$work/hand.ngc" --machine linuxcnc --gcode "$work/hand-grbl.nc" --for grblhal 2>"$work/err"); rc=$?
check "inspect --gcode status" "0 " "$rc $(cat "$work/err")"
check "inspect --gcode summary" "Written for grblhal: Moves: 3  Total time: 4 s" "$(grep '^Written for' <<<"$out" | sed 's/  Busiest.*//; s/  Faster.*//')"
check "inspect --gcode heat lines" "M3 S1000|M5" "$(grep -E '^(M3|M5|G4)' "$work/hand-grbl.nc" | paste -sd '|')"
out=$("$cli" inspect "$work/hand-grbl.nc" --machine grblhal 2>"$work/err"); rc=$?
check "inspect --gcode reads back" "0 Total time: 4 s  Cutting time: 4 s  Heat on: 2 s" "$rc $(grep '^Total time' <<<"$out")"
# A program Korvex writes reads back to its cut file's steps, on each dialect.
for machine in linuxcnc grblhal marlin; do
  "$cli" gcode "$data/example.cut" -o "$work/rt-$machine.ngc" --machine "$machine" >/dev/null
  "$cli" inspect "$work/rt-$machine.ngc" --machine "$machine" -o "$work/rt-$machine.cut" >/dev/null 2>"$work/err"; rc=$?
  check "inspect reads back $machine" "0 $(tail -n 2 "$data/example.cut" | tr -d '\r')" "$rc $(tail -n 2 "$work/rt-$machine.cut" | tr -d '\r')"
done
# A job's own program never leaves the heat off in its block: judged at the job's faces, and
# from where the program first stands (its approach starts wherever the wire happens to be).
"$cli" job "$root/examples/fuselage.toml" -o "$work/fuselage.ngc" >/dev/null
out=$("$cli" inspect "$work/fuselage.ngc" --machine linuxcnc --job "$root/examples/fuselage.toml" 2>"$work/err"); rc=$?
check "inspect --job status" "0 " "$rc $(cat "$work/err")"
check "inspect --job finds no heat off in the block" "0" "$(grep -c 'Heat off in the block' <<<"$out")"
# The same block by hand, a program that runs into it cold.
printf 'G21 G90 G94\nG1 X0 Y130 U0 V130 F600\nG1 X150 U150\nG1 Y50 V50\n' > "$work/cold.ngc"
out=$("$cli" inspect "$work/cold.ngc" --machine linuxcnc --job "$root/examples/fuselage.toml" 2>"$work/err"); rc=$?
check "inspect --job cold move" "0 Heat off in the block: 1|  Line 4: a move with the heat off in the block" "$rc $(grep -A1 'Heat off in the block' <<<"$out" | paste -sd '|')"
# A code it cannot run stops it, naming the file and the line; no cut file is left.
printf 'G21\nG38.2 X10 F100\n' > "$work/probe.ngc"
"$cli" inspect "$work/probe.ngc" -o "$work/probe.cut" >/dev/null 2>"$work/err"; rc=$?
check "inspect refusal" "1 korvex-cli: $work/probe.ngc: Line 2 (G38.2 X10 F100): a probe move cannot be read" "$rc $(cat "$work/err")"
check "inspect refusal leaves no cut file" "no" "$([ -e "$work/probe.cut" ] && echo yes || echo no)"
for case in \
  "inspect|inspect takes one G-code program" \
  "inspect a.ngc b.ngc|inspect takes one G-code program" \
  "inspect a.ngc --block 1 2 3|--block needs four values" \
  "inspect a.ngc --block 1 2 x 4|--block takes four numbers, not x" \
  "inspect a.ngc --block 2 1 3 4|--block takes X0 X1 Y0 Y1 with X0 below X1 and Y0 below Y1" \
  "inspect a.ngc --block 1 2 3 4 --job j.toml|inspect takes --block or --job, not both"; do
  IFS='|' read -r args message <<<"$case"
  # shellcheck disable=SC2086
  "$cli" $args >/dev/null 2>"$work/err"; rc=$?
  check "inspect usage: $args" "2 korvex-cli: $message" "$rc $(head -n 1 "$work/err")"
done

finish
