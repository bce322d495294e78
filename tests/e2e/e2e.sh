#!/usr/bin/env bash
# Uses the real korvex on a virtual X display as a person would: XG DXF with a typed path, the
# vertex-count message, Help, Open, Draw, AutoScale, Animate, File → Export G-code…, Ctrl+J to
# load the example job, Ctrl+3 to see it in 3D and turn it, and Ctrl+Q; checks the windows from
# screenshots.
set -u
korvex=$1
probe=$2
data=$3
work=$(mktemp -d)
shots=${KORVEX_E2E_SHOTS:-$work}
. "$(dirname "$0")/../checks.sh"

# A free display number from Xvfb itself.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1100x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR=$work
export XDG_CONFIG_HOME=$work/config # the remembered machine, away from the user's settings
export QT_QPA_PLATFORM=xcb

cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  [ "$shots" = "$work" ] && rm -rf "$work"
}
trap cleanup EXIT

# Searched again and again rather than with --sync: a search that meets a window being
# destroyed (the file dialog that just closed) can end at once with an X error, finding nothing.
wait_window() { # exact title; prints the window id, waiting up to 20 s
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}
visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# Whether the window titled $1 closes within $2 tenths of a second.
closes_within() {
  for _ in $(seq "$2"); do visible "$1" || return 0; sleep 0.1; done
  ! visible "$1"
}
# A window that has just been mapped may not take keys yet, and keys sent before it does go to
# the window that had them: each helper waits a moment after focusing and goes again, up to three
# times, while nothing shows that the keys arrived.
keys_to() { # title, keys... : focus the window, send the keys
  local id
  id=$(wait_window "$1")
  [ -n "$id" ] || return 1
  xdotool windowfocus --sync "$id" 2>/dev/null
  sleep 0.3
  shift
  xdotool "$@"
}
enter_text() { # title, text: typed in place of the field's text, then Return, until it closes
  for _ in 1 2 3; do
    keys_to "$1" key ctrl+a || return 1
    xdotool type --delay 15 "$2"
    xdotool key Return
    closes_within "$1" 100 && return 0
    echo "note: \"$1\" stayed open; the text goes again"
  done
  return 1
}
dismiss() { # title: Return until the window closes
  for _ in 1 2 3; do
    keys_to "$1" key Return || return 0
    closes_within "$1" 100 && return 0
    echo "note: \"$1\" stayed open; Return goes again"
  done
  return 1
}
opens_with() { # title, keys... sent to the main window until the window titled $1 opens
  local title=$1
  shift
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$main" 2>/dev/null
    sleep 0.3
    xdotool key "$@"
    for _ in $(seq 50); do visible "$title" && return 0; sleep 0.1; done
  done
  return 1
}
shot() { "$probe" grab "$shots/$1.png" 2>/dev/null; }
darkest() { # screenshot, client rectangle of the main window
  "$probe" darkest "$shots/$1.png" $((wx + $2)) $((wy + $3)) "$4" "$5" 2>/dev/null
}
# Button captions are black when enabled and grey when disabled.
state_of() { # screenshot, button x y w h
  local d
  d=$(darkest "$@")
  if [ "$d" -lt 80 ]; then echo enabled; else echo disabled; fi
}

cp "$data/example_g.dxf" "$work/profile_g.dxf"
cp "$data/example.cut" "$work/example.cut"
"$korvex" >"$work/korvex.log" 2>&1 &
app=$!
main=$(wait_window "Korvex - Foam cutting")
check "main window appears" "yes" "$([ -n "$main" ] && echo yes || echo no)"
[ -n "$main" ] || { finish; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^X=/wx=/;s/^Y=/wy=/')"
# The menu bar sits above the 1094 × 1000 client area, which fills the rest of the window; from
# here on (wx, wy) is the client area's corner and click() takes client coordinates.
bar=$((HEIGHT - 1000))
check_true "menu bar above the client area" "$bar pixels" '[ "$bar" -gt 0 ] && [ "$WIDTH" -eq 1094 ]'
wy=$((wy + bar))
click() { xdotool mousemove --window "$main" "$1" $(($2 + bar)) click 1; }
sleep 0.5
shot start
check_true "File in the menu bar" "dark text" '[ "$(darkest start 4 $((-bar)) 40 "$bar")" -lt 80 ]'
check "XD DXF disabled at start" disabled "$(state_of start 144 84 100 25)"
check "Open .cut file enabled at start" enabled "$(state_of start 24 40 100 25)"

# XG DXF, type the profile's path into the dialog, accept the message.
click 74 96
dialog=$(wait_window "Open existing file")
check "open dialog appears" "yes" "$([ -n "$dialog" ] && echo yes || echo no)"
enter_text "Open existing file" "$work/profile_g.dxf"
box=$(wait_window "korvex")
check "vertex-count message appears" "yes" "$([ -n "$box" ] && echo yes || echo no)"
sleep 0.3
shot message
dismiss korvex
sleep 0.5
shot after_import
check "caption" "Korvex - Foam cutting" "$(xdotool getwindowname "$main")"
check "XD DXF enabled" enabled "$(state_of after_import 144 84 100 25)"
check "Draw enabled" enabled "$(state_of after_import 144 40 100 25)"
check "Animate enabled" enabled "$(state_of after_import 264 40 100 25)"
check "AutoScale still disabled" disabled "$(state_of after_import 144 128 100 25)"

# Help shows the help window; a click on its background hides it.
click 1013 84
helpwin=$(wait_window "Help")
check "help window appears" "yes" "$([ -n "$helpwin" ] && echo yes || echo no)"
sleep 0.5
shot help
eval "$(xdotool getwindowgeometry --shell "$helpwin" | sed 's/^X=/hx=/;s/^Y=/hy=/')"
check "help background blue" "37 64 143" "$("$probe" pixel "$shots/help.png" $((hx + 10)) $((hy + 10)) 2>/dev/null)"
picture=$("$probe" pixel "$shots/help.png" $((hx + 400)) $((hy + 430)) 2>/dev/null)
check_true "machine picture drawn" "$picture" '[ "$picture" != "37 64 143" ]'
xdotool mousemove --window "$helpwin" 20 20 click 1
sleep 0.5
check "help hidden after click" "" "$(xdotool search --onlyvisible --name '^Help$' 2>/dev/null)"

# Open .cut file, then Draw: known points of both profiles in the drawing area at (24, 224).
click 74 52
enter_text "Open existing file" "$work/example.cut"
dismiss korvex
check "caption is the opened file" "$work/example.cut" "$(xdotool getwindowname "$main")"
# A click just after a dialog has closed is sometimes lost: each action below goes again, up to
# three times, while the picture it leaves shows no effect.
pixel() { "$probe" pixel "$shots/$1.png" $((wx + $2)) $((wy + $3)) 2>/dev/null; }
act_until() { # what, shot, seconds to wait, condition on the shot, action...
  local what=$1 name=$2 wait=$3 condition=$4
  shift 4
  for _ in 1 2 3; do
    "$@"
    sleep "$wait"
    shot "$name"
    eval "$condition" && return 0
    echo "note: $what showed no effect; sent again"
  done
}
act_until "Draw" drawn 0.5 '[ "$(pixel drawn $((24 + 110)) $((224 + 425)))" = "0 128 0" ]' \
  click 194 52
check "G point (30, 40) green" "0 128 0" "$(pixel drawn $((24 + 110)) $((224 + 425)))"
check "D point (15, 20) black" "0 0 0" "$(pixel drawn $((24 + 80)) $((224 + 465)))"
check "drawing area white" "255 255 255" "$(pixel drawn $((24 + 500)) $((224 + 100)))"
check "AutoScale enabled after Draw" enabled "$(state_of drawn 144 128 100 25)"

# Typing turns an edit white; AutoScale turns them all yellow again.
edits="448,40 576,40 712,40 840,40 712,96 840,96 576,96 448,96 448,152 576,152 712,152"
type_in_offset_x() { click 820 51; xdotool type "1"; }
yellow_edits() { # shot: how many of the edits are yellow
  local yellow=0
  for e in $edits; do
    [ "$(pixel "$1" $((${e%,*} + 115)) $((${e#*,} + 12)))" = "255 255 0" ] && yellow=$((yellow + 1))
  done
  echo "$yellow"
}
act_until "typing into OffsetX" typed 0.3 \
  '[ "$(pixel typed $((712 + 115)) $((40 + 12)))" = "255 255 255" ]' type_in_offset_x
check "typed edit white" "255 255 255" "$(pixel typed $((712 + 115)) $((40 + 12)))"
act_until "AutoScale" autoscaled 0.5 '[ "$(yellow_edits autoscaled)" -eq 11 ]' click 194 140
check "all edits yellow after AutoScale" 11 "$(yellow_edits autoscaled)"

# Animate after AutoScale (scale 17.62, offsets 256 and 0) and wait until it has ended: the first
# segment is redrawn in Draw's colours, the last one is covered by its sub-steps, G black and
# D green, and nothing stays red or yellow.
act_until "Animate" animated 5 '[ "$(pixel animated $((24 + 785)) $((224 + 353)))" = "0 0 0" ]' \
  click 314 52
count() { "$probe" count "$shots/$1.png" $((wx + 24 + $2)) $((wy + 224 + $3)) "$4" "$5" $6 $7 $8 2>/dev/null; }
check "last G segment black" "0 0 0" "$(pixel animated $((24 + 785)) $((224 + 353)))"
check "last D segment green" "0 128 0" "$(pixel animated $((24 + 520)) $((224 + 529)))"
check_true "first G segment green" "near (652, 176)" '[ "$(count animated 650 174 5 5 0 128 0)" -gt 0 ]'
check "no red left" "0" "$(count animated 0 0 1041 705 255 0 0)"
check "no yellow left" "0" "$(count animated 0 0 1041 705 255 255 0)"

# File → Export G-code…: the menu from a click on File, Marlin picked by typing in the machine
# chooser, the output's path typed, the summary accepted; then Ctrl+Q ends the program.
for _ in 1 2 3; do
  xdotool mousemove --window "$main" 20 $((bar / 2)) click 1
  sleep 0.3
  xdotool key Down Return
  for _ in $(seq 50); do visible "Machine profile" && break; sleep 0.1; done
  visible "Machine profile" && break
  xdotool key Escape # a menu left open
done
chooser=$(wait_window "Machine profile")
check "machine chooser appears" "yes" "$([ -n "$chooser" ] && echo yes || echo no)"
for _ in 1 2 3; do
  keys_to "Machine profile" type m
  xdotool key Return
  closes_within "Machine profile" 100 && break
done
dialog=$(wait_window "Export G-code")
check "output dialog appears" "yes" "$([ -n "$dialog" ] && echo yes || echo no)"
# The summary box carries the command's title too: it is the "Export G-code" window that is not
# the file dialog.
other_window() { # title, id: prints another visible window of that title, waiting up to 10 s
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -v -x "$2" | head -n1)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}
box=
for _ in 1 2 3; do
  keys_to "Export G-code" key ctrl+a || break
  xdotool type --delay 15 "$work/example.gcode"
  xdotool key Return
  box=$(other_window "Export G-code" "$dialog") && break
  echo "note: \"Export G-code\" stayed open; the text goes again"
done
check "summary appears" "yes" "$([ -n "$box" ] && echo yes || echo no)"
dismiss "Export G-code"
check "G-code in Marlin's dialect" "; Korvex G-code from example.cut" "$(head -n1 "$work/example.gcode" 2>/dev/null)"
check "machine remembered" "[export] machine=marlin" \
  "$(grep -h -A1 '^\[export\]' "$work/config/Korvex/korvex.conf" 2>/dev/null | xargs)"
# Ctrl+J opens a job; Return in the job dialog loads it; the window names the job and draws its
# toolpath fitted, wholly inside the drawing area: its one-pixel border stays white.
job=$(cd "$(dirname "$0")/../../examples" && pwd)/wing_panel.toml
opens_with "Open job" ctrl+j
check "Ctrl+J opens the job dialog" "yes" "$(visible "Open job" && echo yes || echo no)"
enter_text "Open job" "$job"
jobwin=$(wait_window "wing_panel.toml - Job")
check "job dialog appears" "yes" "$([ -n "$jobwin" ] && echo yes || echo no)"
dismiss "wing_panel.toml - Job"
sleep 0.5
shot job_loaded
check "caption is the job" "$job" "$(xdotool getwindowname "$main")"
edge=0
for rect in "0 0 1041 1" "0 704 1041 1" "0 0 1 705" "1040 0 1 705"; do
  for colour in "0 128 0" "0 0 0"; do
    edge=$((edge + $(count job_loaded $rect $colour)))
  done
done
check "nothing drawn on the drawing area's border" 0 "$edge"
green=$(count job_loaded 1 1 1039 703 0 128 0)
black=$(count job_loaded 1 1 1039 703 0 0 0)
check_true "job's G and D drawn" "$green green, $black black" '[ "$green" -gt 100 ] && [ "$black" -gt 100 ]'

# Ctrl+3 opens the job in 3D; right of its legend and between its buttons and status line the
# picture holds lines darker than the ribbon, the block and the tower planes (faces and paths);
# a drag turns it.
opens_with "3D view - $job" ctrl+3
view3d=$(wait_window "3D view - $job")
check "Ctrl+3 opens the 3D view" "yes" "$([ -n "$view3d" ] && echo yes || echo no)"
if [ -n "$view3d" ]; then
  eval "$(xdotool getwindowgeometry --shell "$view3d" | sed 's/^X=/vx=/;s/^Y=/vy=/;s/^WIDTH=/vw=/;s/^HEIGHT=/vh=/')"
  sleep 0.5
  shot view3d
  dark3d=$("$probe" darkest "$shots/view3d.png" $((vx + 200)) $((vy + 60)) $((vw - 220)) $((vh - 120)) 2>/dev/null)
  check_true "3D view draws the faces and paths" "darkest ${dark3d:-none}" '[ "${dark3d:-255}" -lt 100 ]'
  xdotool mousemove --window "$view3d" $((vw / 2)) $((vh / 2)) mousedown 1 \
    mousemove --window "$view3d" $((vw / 2 - 60)) $((vh / 2 + 20)) \
    mousemove --window "$view3d" $((vw / 2 - 120)) $((vh / 2 + 40)) mouseup 1
  sleep 0.5
  shot view3d_turned
  check_true "a drag turns the 3D view" "$("$probe" compare "$shots/view3d_turned.png" "$shots/view3d.png" | cut -c1-60)" \
    '[ -n "$("$probe" compare "$shots/view3d_turned.png" "$shots/view3d.png")" ]'
fi

xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
check "Ctrl+Q ends the program" "ended" "$(kill -0 "$app" 2>/dev/null && echo running || echo ended)"

finish
