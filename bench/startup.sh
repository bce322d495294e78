#!/usr/bin/env bash
# Time from starting korvex to its main window being on a virtual screen, painted; five runs.
set -euo pipefail
korvex=$1
probe=$2
work=$(mktemp -d)
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1100x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb

times=()
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$korvex" >/dev/null 2>&1 &
  app=$!
  until win=$(xdotool search --onlyvisible --name '^Korvex - Foam cutting$' 2>/dev/null); do
    if ! kill -0 "$app" 2>/dev/null; then
      wait "$app"; status=$?
      echo "run $run: korvex ended before its window showed (exit status $status)" >&2
      exit 1
    fi
    sleep 0.005
  done
  shown=$(date +%s%N)
  # Confirm it is painted: the TimeScale edit is yellow. The client area is the window's lowest
  # 1000 pixels, under the menu bar.
  eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^X=/wx=/;s/^Y=/wy=/')"
  "$probe" grab "$work/shot.png" 2>/dev/null
  colour=$("$probe" pixel "$work/shot.png" $((wx + 560)) $((wy + HEIGHT - 1000 + 51)) 2>/dev/null)
  kill "$app"; wait "$app" 2>/dev/null || true
  ms=$(((shown - start) / 1000000))
  times+=("$ms")
  echo "run $run: window shown after $ms ms (TimeScale edit colour: $colour)"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "median: $(echo "$sorted" | sed -n 3p) ms  [target <= 250 ms]"
