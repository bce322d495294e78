#!/usr/bin/env bash
# End-to-end checks of korvex-cli send against the fake grbl and Marlin controllers: exit
# statuses, messages, and the lines the controller took, in order.
set -u
cli=$1
fake=$2
examples=$3
work=$(mktemp -d)
fakes=()
cleanup() {
  for pid in "${fakes[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../checks.sh"

# Starts the fake with the given options, its log in $work/$name.log; sets $port and $fake_pid.
start_fake() { # name, options...
  local name=$1
  shift
  : > "$work/$name.log"
  "$fake" "$@" --log "$work/$name.log" > "$work/$name.pty" &
  fake_pid=$!
  fakes+=("$fake_pid")
  for _ in $(seq 100); do
    [ -s "$work/$name.pty" ] && break
    sleep 0.05
  done
  port=$(head -n 1 "$work/$name.pty")
}

# The fake's status once the port has closed. Waited for here, never in a command substitution:
# a subshell cannot wait for the fake, and sees its status only if the fake has already ended.
fake_status() {
  wait "$fake_pid"
}
fake_ended() { # name of the check
  fake_status
  check "$1" 0 "$?"
}

# The lines a streamer sends: no comments, no blanks.
program_lines() {
  sed -e '/^[(;]/d' -e '/^[[:space:]]*$/d' "$1"
}

"$cli" gcode "$examples/wing.cut" -o "$work/grbl.ngc" --machine grbl-mega-5x >/dev/null
"$cli" gcode "$examples/wing.cut" -o "$work/marlin.ngc" --machine marlin >/dev/null
program_lines "$work/grbl.ngc" > "$work/grbl.lines"
program_lines "$work/marlin.ngc" > "$work/marlin.lines"
# The 20th line sent and its line in the file, as the messages name it.
line20=$(sed -n 20p "$work/grbl.lines")
number20=$(grep -n -x -F -- "$line20" "$work/grbl.ngc" | head -n 1 | cut -d: -f1)

# The whole example through grbl's 128-byte buffer: every line once, in order, no overflow.
start_fake grbl --protocol grbl --buffer 128
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err"; rc=$?
check "grbl status" 0 "$rc"
fake_ended "grbl fake status (no overflow)"
check "grbl lines" "$(cat "$work/grbl.lines")" "$(grep -v -e '^\$' -e '^<' "$work/grbl.log")"
check "grbl asks the build first" '$I' "$(head -n 1 "$work/grbl.log")"
total=$(wc -l < "$work/grbl.lines")
check_true "grbl progress" "$(tail -n 1 "$work/err")" \
  "tail -n 1 '$work/err' | grep -q -x -E 'Sent $total/$total, acknowledged $total/$total \\(100 %\\), elapsed [0-9]+:[0-9]{2}, remaining 0:00, heat off, wire at X [-0-9.]+ Y [-0-9.]+ Z [-0-9.]+ A [-0-9.]+'"

# Lines of one length, 26 bytes with their line end, through a buffer of four of them: one byte
# more than the buffer takes counted in would overflow it.
{
  printf 'T:0 XG:1.11 YG:1 XD:1.11 YD:1\r\n'
  for i in $(seq 12 99); do
    [ $((i % 10)) = 0 ] || printf 'T:0.1 XG:1.%s YG:1 XD:1.%s YD:1\r\n' "$i" "$i"
  done
} > "$work/even.cut"
"$cli" machines --show grbl-mega-5x | sed 's/^preheat = 2\.0/preheat = 0.1/' > "$work/quick.toml"
"$cli" gcode "$work/even.cut" -o "$work/even.ngc" --machine "$work/quick.toml" >/dev/null
check "even lines" "81" "$(grep -c -x -E 'G1 X1\.[1-9]{2} Y1 Z1\.[1-9]{2} A1 F600' "$work/even.ngc")"
start_fake even --protocol grbl --buffer 104 --line-ms 5
"$cli" send "$work/even.ngc" --port "$port" --machine "$work/quick.toml" 2>"$work/err"; rc=$?
check "tight buffer status" 0 "$rc"
fake_ended "tight buffer fake status (no overflow)"
check "tight buffer lines" "$(program_lines "$work/even.ngc")" \
  "$(grep -v -e '^\$' -e '^<' "$work/even.log")"

# Marlin with line 5 damaged once: it asks for it again, and every line arrives once. This
# build refuses M154, so its position is asked for between lines, unnumbered.
start_fake marlin --protocol marlin --corrupt 5
"$cli" send "$work/marlin.ngc" --port "$port" --machine marlin 2>"$work/err"; rc=$?
check "marlin status" 0 "$rc"
fake_ended "marlin fake status"
check "marlin lines" "$(printf 'M110 N0\nM114\nM154 S1\nM110 N0\n'; cat "$work/marlin.lines"; echo M400)" \
  "$(grep -v -x 'M114 R' "$work/marlin.log")"
check "marlin asks between lines, never twice in a row" "" \
  "$(uniq -d "$work/marlin.log" | grep -x 'M114 R')"
check_true "marlin asks during the program" "$(grep -c -x 'M114 R' "$work/marlin.log")" \
  "[ $(sed -n '5,$p' "$work/marlin.log" | grep -c -x 'M114 R') -gt 0 ]"
check "marlin resend" "1" "$(grep -c -x 'controller: Error:checksum mismatch, Last Line: 4' "$work/err")"

# Positions while cutting, from a Marlin's own reports (M154) and, without them, from M114
# between lines: a progress line in the middle of the program shows the wire where one of the
# program's moves took it, away from where it started.
for mode in auto asked; do
  options=(--protocol marlin --line-ms 20)
  [ "$mode" = auto ] && options+=(--auto-report)
  start_fake "positions-$mode" "${options[@]}"
  "$cli" send "$work/marlin.ngc" --port "$port" --machine marlin 2>"$work/positions-$mode.err"; rc=$?
  check "positions $mode status" 0 "$rc"
  fake_ended "positions $mode fake status"
  log="$work/positions-$mode.log"
  check "positions $mode lines" "$(printf 'M110 N0\nM114\nM154 S1\nM110 N0\n'; cat "$work/marlin.lines"; echo M400)" \
    "$(grep -v -x 'M114 R' "$log")"
  queries=$(grep -c -x 'M114 R' "$log")
  if [ "$mode" = auto ]; then
    check "positions auto asks nothing" 0 "$queries"
  else
    check_true "positions asked between lines" "$queries" "[ $queries -gt 0 ]"
  fi
  # Every move's end as the fake reports it, to its two decimals.
  grep '^G1' "$log" | LC_ALL=C awk '
    function at(word) { return sprintf("%.2f", substr(word, 2) + 0) + 0 }
    { print "X " at($2) " Y " at($3) " U " at($4) " V " at($5) }' > "$work/positions-$mode.ends"
  first=$(grep -m 1 -o 'wire at .*' "$work/positions-$mode.err")
  middle=$(grep -E "^Sent [0-9]+/$(wc -l < "$work/marlin.lines"), acknowledged [1-9]" "$work/positions-$mode.err" |
    grep -v -E "acknowledged ([0-9]+)/\1 " | grep -o 'wire at .*' | tail -n 1)
  check "positions $mode start" "wire at X 0 Y 0 U 0 V 0" "$first"
  check_true "positions $mode move" "$middle" \
    "[ -n '$middle' ] && grep -q -x -F '${middle#wire at }' '$work/positions-$mode.ends' && [ '${middle#wire at }' != 'X 0 Y 0 U 0 V 0' ]"
done

# An error stops the wire: feed hold, heat off at once, reset, and M5 once the reset is done.
start_fake error --protocol grbl --error-at 20
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err"; rc=$?
check "error status" 1 "$rc"
check "error message" \
  "korvex-cli: Line $number20 ($line20): error 20: Unsupported or invalid g-code command found in block." \
  "$(tail -n 1 "$work/err")"
check "error line taken" "$line20" "$(grep -v -e '^\$' -e '^<' "$work/error.log" | sed -n 20p)"
check "error stop" "$(printf '<HOLD>\n<SPINDLE-STOP>\n<RESET>\nM5')" "$(tail -n 4 "$work/error.log")"
fake_status

# An alarm: the controller has stopped by itself.
start_fake alarm --protocol grbl --alarm-at 20
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err"; rc=$?
check "alarm status" 1 "$rc"
check "alarm message" "korvex-cli: ALARM:1: Hard limit triggered. Machine position is likely lost due to sudden and immediate halt. Re-homing is highly recommended. The stream has stopped at Line $number20 ($line20); the wire may still be hot until its heat is off. Its heat off was not confirmed: the wire may still be hot; turn its heat off at the machine" \
  "$(tail -n 1 "$work/err")"
fake_status

# Ctrl+C: feed hold, spindle stop in the hold, reset, heat off; where the wire stopped.
start_fake interrupt --protocol grbl --line-ms 30
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err" &
cli_pid=$!
for _ in $(seq 200); do
  [ "$(grep -c '^G1' "$work/interrupt.log")" -ge 10 ] && break
  sleep 0.05
done
kill -INT "$cli_pid"
wait "$cli_pid"; rc=$?
check "interrupt status" 1 "$rc"
check "interrupt stop" "$(printf '<HOLD>\n<SPINDLE-STOP>\n<RESET>\nM5')" \
  "$(tail -n 4 "$work/interrupt.log")"
# The line it stopped at is the first one not yet answered: the last one taken before the hold
# or a later one.
check_true "interrupt message" "$(tail -n 1 "$work/err")" \
  "tail -n 1 '$work/err' | grep -q -E '^korvex-cli: stopped by Ctrl\\+C at line [0-9]+ \\(G1 .*\\)$'"
# Where the fake's last move took the wire, to its reports' three decimals.
stopped=$(grep '^G1' "$work/interrupt.log" | tail -n 1 | LC_ALL=C awk '
  function at(word) { return sprintf("%.3f", substr(word, 2) + 0) + 0 }
  { print "X " at($2) " Y " at($3) " Z " at($4) " A " at($5) }')
check "interrupt position" "The wire stopped at $stopped (machine positions)" \
  "$(grep '^The wire stopped at' "$work/err")"
check "interrupt heat" "1" "$(grep -c -x 'The heat is off (confirmed by the controller)' "$work/err")"
fake_status

# Going on from where Ctrl+C stopped it, on a fake whose axes start where the wire was left:
# the program's state, the heat with its preheat, the way back along the cut at the cut's own
# feeds (never a rapid), then the rest of the program once.
offered=$(sed -n 's/^To go on: .* --from-line \([0-9][0-9]*\)$/\1/p' "$work/err")
check_true "interrupt offers to go on" "$(cat "$work/err")" "[ -n '$offered' ]"
left_at=$(grep '^G1' "$work/interrupt.log" | tail -n 1 |
  awk '{ printf "%s,%s,%s,%s", substr($2, 2), substr($3, 2), substr($4, 2), substr($5, 2) }')
start_fake resume --protocol grbl --at "$left_at"
"$cli" send "$work/grbl.ngc" --port "$port" --from-line "$offered" 2>"$work/resume.err"; rc=$?
check "resume status" "0 $(cat "$work/resume.err")" "$rc $(cat "$work/resume.err")"
fake_ended "resume fake status"
grep -v -e '^\$' -e '^<' "$work/resume.log" > "$work/resume.taken"
sed -n "$offered,\$p" "$work/grbl.ngc" | sed -e '/^[(;]/d' -e '/^[[:space:]]*$/d' > "$work/resume.rest"
rest_lines=$(wc -l < "$work/resume.rest")
check "resume sends the rest once" "$(cat "$work/resume.rest")" \
  "$(tail -n "$rest_lines" "$work/resume.taken")"
check "resume rebuilds the state and heats" "$(printf 'G21\nG90\nG93\nM3 S1000\nG4 P2')" \
  "$(head -n 5 "$work/resume.taken")"
head -n "$(($(wc -l < "$work/resume.taken") - rest_lines))" "$work/resume.taken" | tail -n +6 \
  > "$work/resume.back"
check_true "resume goes back by cutting moves" "$(cat "$work/resume.back")" \
  "[ -s '$work/resume.back' ] && ! grep -q -v -E '^G1 X[-0-9.]+ Y[-0-9.]+ Z[-0-9.]+ A[-0-9.]+ F[0-9.]+$' '$work/resume.back'"
# The way back ends where line N starts: at the end of the move before it.
before_n=$(head -n "$((offered - 1))" "$work/grbl.ngc" | grep '^G1' | tail -n 1 | cut -d ' ' -f 2-5)
check "resume reaches line N's start" "$before_n" "$(tail -n 1 "$work/resume.back" | cut -d ' ' -f 2-5)"
check_true "resume says what it does first" "$(head -n 6 "$work/resume.err")" \
  "grep -q -x 'Turns the heat on as the program does: M3 S1000, and waits 2 s for the wire to heat: G4 P2' '$work/resume.err'"

# Refused before anything moves: a line in the approach (the first after the header), a wire
# off the program's path.
approach=$(grep -n -v '^(' "$work/grbl.ngc" | head -n 1 | cut -d: -f1)
for refusal in "approach|$left_at|$approach|korvex-cli: Line $approach is in the approach, before the cut's first move with the heat on \\(line [0-9]+\\): send the program from its start instead" \
  "off the path|0,0,0,0|$offered|korvex-cli: The wire stands [0-9.]+ mm off the program's path, more than 1 mm: a resume cannot tell where it stopped"; do
  IFS='|' read -r name fake_at from expected <<< "$refusal"
  start_fake "refused-$name" --protocol grbl --at "$fake_at"
  "$cli" send "$work/grbl.ngc" --port "$port" --from-line "$from" 2>"$work/err"; rc=$?
  check_true "resume refused: $name" "$rc $(tail -n 1 "$work/err")" \
    "[ $rc = 1 ] && tail -n 1 '$work/err' | grep -q -x -E \"$expected\""
  fake_status
  check "resume refused: $name sends nothing" "" \
    "$(grep -v -e '^\$' -e '^<' "$work/refused-$name.log")"
done

# A dry run: the program without its heat lines, said in every progress line.
start_fake dry --protocol grbl
"$cli" send "$work/grbl.ngc" --port "$port" --dry-run 2>"$work/err"; rc=$?
check "dry run status" 0 "$rc"
fake_ended "dry run fake status"
check "dry run sends no heat line" "$(grep -v -x -e 'M3 S1000' -e 'M5' "$work/grbl.lines")" \
  "$(grep -v -e '^\$' -e '^<' "$work/dry.log")"
check_true "dry run said loudly" "$(tail -n 1 "$work/err")" \
  "tail -n 1 '$work/err' | grep -q -E '^DRY RUN \(no heat\): Sent [0-9]+/[0-9]+, .*, heat off'"

# Ctrl+C on Marlin, which has no feed hold: quick stop, heat off, and where the wire is.
start_fake marlin-interrupt --protocol marlin --line-ms 30
"$cli" send "$work/marlin.ngc" --port "$port" --machine marlin 2>"$work/err" &
cli_pid=$!
for _ in $(seq 200); do
  [ "$(grep -c '^G1' "$work/marlin-interrupt.log")" -ge 10 ] && break
  sleep 0.05
done
kill -INT "$cli_pid"
wait "$cli_pid"; rc=$?
check "marlin interrupt status" 1 "$rc"
check "marlin interrupt stop" "$(printf 'M410\nM5\nM114')" "$(tail -n 3 "$work/marlin-interrupt.log")"
check_true "marlin interrupt message" "$(tail -n 1 "$work/err")" \
  "tail -n 1 '$work/err' | grep -q -E '^korvex-cli: stopped by Ctrl\\+C at line [0-9]+ \\(G1 .*\\)$'"
stopped=$(grep '^G1' "$work/marlin-interrupt.log" | tail -n 1 | LC_ALL=C awk '
  function at(word) { return sprintf("%.2f", substr(word, 2) + 0) + 0 }
  { print "X " at($2) " Y " at($3) " U " at($4) " V " at($5) }')
check "marlin interrupt position" "The wire stopped at $stopped (machine positions)" \
  "$(grep '^The wire stopped at' "$work/err")"
check "marlin interrupt heat" "1" \
  "$(grep -c -x 'The heat is off (confirmed by the controller)' "$work/err")"
fake_status

# Going on with Marlin, whose fake takes XYZUV: the per-minute program's rest once, after its
# own heat-on line and preheat and the way back.
offered=$(sed -n 's/^To go on: .* --from-line \([0-9][0-9]*\)$/\1/p' "$work/err")
left_at=$(grep '^G1' "$work/marlin-interrupt.log" | tail -n 1 |
  awk '{ printf "%s,%s,0,%s,%s", substr($2, 2), substr($3, 2), substr($4, 2), substr($5, 2) }')
start_fake marlin-resume --protocol marlin --at "$left_at"
"$cli" send "$work/marlin.ngc" --port "$port" --machine marlin --from-line "$offered" \
  2>"$work/resume.err"; rc=$?
check "marlin resume status" "0" "$rc"
fake_ended "marlin resume fake status"
grep -v -x -e 'M110 N0' -e 'M154 S1' -e 'M114 R' -e 'M114' -e 'M400' "$work/marlin-resume.log" \
  > "$work/resume.taken"
sed -n "$offered,\$p" "$work/marlin.ngc" | sed -e '/^[(;]/d' -e '/^[[:space:]]*$/d' \
  > "$work/resume.rest"
rest_lines=$(wc -l < "$work/resume.rest")
check "marlin resume sends the rest once" "$(cat "$work/resume.rest")" \
  "$(tail -n "$rest_lines" "$work/resume.taken")"
check "marlin resume rebuilds the state and heats" "$(printf 'G21\nG90\nM3 S255\nG4 P2000')" \
  "$(head -n 4 "$work/resume.taken")"

# The port goes away in the middle of the program.
start_fake gone --protocol grbl --exit-after 30
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err"; rc=$?
check "port gone status" 1 "$rc"
check "port gone message" \
  "korvex-cli: The port has gone: the wire may still be hot; turn its heat off at the machine" \
  "$(tail -n 1 "$work/err")"
fake_status

# The controller falls silent: a program of short steps allows about 5 s of silence.
for i in $(seq 0 39); do
  printf 'T:%s XG:1.%02d YG:1 XD:1.%02d YD:1\r\n' "$([ "$i" = 0 ] && echo 0 || echo 0.1)" "$i" "$i"
done > "$work/short.cut"
"$cli" gcode "$work/short.cut" -o "$work/short.ngc" --machine "$work/quick.toml" >/dev/null
start_fake hang --protocol grbl --hang-after 30
"$cli" send "$work/short.ngc" --port "$port" --machine "$work/quick.toml" 2>"$work/err"; rc=$?
check "silence status" 1 "$rc"
check_true "silence message" "$(tail -n 1 "$work/err")" \
  "tail -n 1 '$work/err' | grep -q -E '^korvex-cli: The controller has not answered for [5-9]\\.[0-9] s: the wire may still be hot; turn its heat off at the machine$'"
check "silence hold and reset" "$(printf 'HANG\n<HOLD>\n<RESET>')" "$(tail -n 3 "$work/hang.log")"
fake_status

# A misbehaving controller: send stops the wire and says why, exit status 1, and the fake's
# buffer never overflows.
misbehaves() { # name, expected last line (extended regex), send's options, --, fake's options...
  local name=$1 expected=$2
  shift 2
  local send_options=()
  while [ "$1" != -- ]; do send_options+=("$1"); shift; done
  shift
  start_fake "$name" "$@"
  "$cli" send "${send_options[@]}" --port "$port" 2>"$work/$name.err"; local rc=$?
  check "$name status" 1 "$rc"
  fake_ended "$name fake status (no overflow)"
  check_true "$name message" "$(tail -n 1 "$work/$name.err")" \
    "tail -n 1 '$work/$name.err' | grep -q -x -E '$expected'"
}
stray='korvex-cli: The controller answered "ok" with no line waiting for it: what its buffer holds is no longer known, so the stream has stopped'
held='korvex-cli: The controller holds [0-9]+ bytes, more than the [0-9]+ sent and not yet answered: it has answered a line it did not take, so the stream has stopped'
silent='korvex-cli: The controller has not answered for [5-6]\.[0-9] s: the wire may still be hot; turn its heat off at the machine'
for at in 5 100 309; do
  misbehaves "extra-ok-$at" "($stray|$held)" "$work/grbl.ngc" -- --protocol grbl --extra-ok-at "$at"
done
misbehaves extra-ok-slow "($stray|$held)" "$work/grbl.ngc" -- --protocol grbl --extra-ok-at 40 --line-ms 20
# Sizes larger than the profile's (128 for FluidNC), in the build options or in an idle report
# right after them, are not believed: the stream finishes.
for lie in "--opt-buffer 1280" "--opt-buffer 2147483647" "--report-free 1280" "--report-free 2147483647"; do
  name="lie-${lie#--}"; name=${name// /-}
  start_fake "$name" --protocol grbl --buffer 128 $lie
  "$cli" send "$work/grbl.ngc" --port "$port" --machine fluidnc 2>"$work/err"; rc=$?
  check "$name status" 0 "$rc"
  fake_ended "$name fake status (no overflow)"
done
# Noise glued to the last line's ok: the controller idle, the line unanswered.
misbehaves noise "korvex-cli: The controller is idle, but Line [0-9]+ \(M2\) has had no answer for [5-6]\.[0-9] s: its answer was lost, so the stream has stopped" \
  "$work/grbl.ngc" -- --protocol grbl --noise-at "$total" --noise-bytes 4096
# Bytes without a line end, a flood of noise lines, and silence in a long dwell: none is life.
misbehaves babble "$silent" "$work/grbl.ngc" -- --protocol grbl --babble-after 30
misbehaves flood "$silent" "$work/grbl.ngc" -- --protocol grbl --flood-after 30
check_true "flood summarised" "$(wc -c < "$work/flood.err") bytes" \
  "[ $(wc -c < "$work/flood.err") -lt 4000 ] && grep -q -x -E 'controller: [0-9]+ more unrecognised lines' '$work/flood.err'"
{ head -n 40 "$work/grbl.ngc"; echo 'G4 P600'; tail -n +41 "$work/grbl.ngc"; } > "$work/dwell.ngc"
misbehaves dwell "$silent" "$work/dwell.ngc" -- --protocol grbl --hang-after 30
# An error, a reset that prints no banner, and the heat off after it never answered: nothing
# said the heat is off, and the last line says so.
misbehaves mute "korvex-cli: Line $number20 \\(.*\\): error 20: Unsupported or invalid g-code command found in block\\. Its heat off was not confirmed: the wire may still be hot; turn its heat off at the machine" \
  "$work/grbl.ngc" -- --protocol grbl --error-at 20 --mute-after-reset --no-banner
# Marlin asking for the same line for ever.
misbehaves resend "korvex-cli: Marlin asked for Line [0-9]+ \(.*\) again 6 times: it never arrives whole, so the stream has stopped" \
  "$work/marlin.ngc" --machine marlin -- --protocol marlin --resend-always
check "resend count" 6 "$(grep -c -x RESEND "$work/resend.log")"

# Refusals.
"$cli" send "$work/grbl.ngc" --port /dev/nonexistent 2>"$work/err"; rc=$?
check "missing port" "1 korvex-cli: /dev/nonexistent: no such port" "$rc $(cat "$work/err")"

start_fake busy --protocol grbl
# The shell's own open takes the terminal as its controlling one when it has none; its hang-up,
# as the fake closes it, must not end the script.
trap '' HUP
exec {held}<"$port"
flock -n "$held"
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err"; rc=$?
check "busy port" "1 korvex-cli: $port is busy: another program has it open" "$rc $(cat "$work/err")"
check "busy port untouched" "" "$(cat "$work/busy.log")"
exec {held}<&-
fake_status
trap - HUP

start_fake alarmed --protocol grbl --start-in-alarm
"$cli" send "$work/grbl.ngc" --port "$port" 2>"$work/err"; rc=$?
check "alarm at start status" 1 "$rc"
check "alarm at start message" \
  'korvex-cli: Cannot send a program: the controller is in alarm; unlock it ($X) or home it ($H) first' \
  "$(tail -n 1 "$work/err")"
check "alarm at start sends nothing" '$I' "$(cat "$work/alarmed.log")"
fake_status

{
  head -n 6 "$work/grbl.ngc"
  printf 'G1 X1 Y1 Z1 A1 F600 %s\n' "$(printf '%0280d' 0)"
  tail -n 3 "$work/grbl.ngc"
} > "$work/long.ngc"
# Both refused before the port is opened: a missing port would be the error otherwise.
"$cli" send "$work/long.ngc" --port /dev/nonexistent 2>"$work/err"; rc=$?
check "long line" \
  "1 korvex-cli: $work/long.ngc: Line 7 is 300 characters long: the controller takes lines up to 126" \
  "$rc $(cat "$work/err")"

# A program past the line reader's size limit, a file or a device that never ends, is refused
# as a program, before the port is opened.
truncate -s 4G "$work/huge.ngc"
for program in "$work/huge.ngc" /dev/zero; do
  timeout 30 "$cli" send "$program" --port /dev/nonexistent 2>"$work/err"; rc=$?
  check "too large $program" "1 korvex-cli: $program: Too large for a G-code program (over 1 GiB)" \
    "$rc $(cat "$work/err")"
done
rm -f "$work/huge.ngc"

"$cli" send "$work/grbl.ngc" --port /dev/nonexistent --machine linuxcnc 2>"$work/err"; rc=$?
check "not streamed" \
  '1 korvex-cli: The machine "linuxcnc" is not streamed: its profile has no [stream] table' \
  "$rc $(cat "$work/err")"

"$cli" send "$work/grbl.ngc" 2>"$work/err"; rc=$?
check "no port" "2 korvex-cli: send needs --port DEV" "$rc $(head -n 1 "$work/err")"

finish
