#!/bin/sh
# Runs a program for help2man: its --version as it is, its --help put as help2man reads it. A
# usage block of "Usage:" over one form a line (continued on lines indented further) becomes
# "Usage: FORM" and "  or:  FORM"; a command's description ("convert  builds ...", continued on
# lines indented by nine) and each of its options (indented by eleven, continued further in)
# become one line each, a paragraph of their own, which help2man tags with the command or the
# option.
program=$1
shift
if [ "$1" != --help ]; then
  exec "$program" "$@"
fi
help=$("$program" --help) || exit
printf '%s\n' "$help" | awk '
  function flushForm() { if (form != "") print (forms++ == 0 ? "Usage: " : "  or:  ") form; form = "" }
  function flushText() { if (text != "") print "\n" text; text = "" }
  !inside && $0 == "Usage:" { inside = 1; next }
  inside && /^$/ { flushForm(); inside = 0; print; next }
  inside && /^  [^ ]/ { flushForm(); form = substr($0, 3); next }
  inside { sub(/^ +/, ""); form = form " " $0; next }
  /^[a-z]/ { flushText(); word = $1; sub(/^[^ ]+ +/, ""); text = "  " word "  " $0; next }
  /^           -/ { flushText(); sub(/^ +/, ""); text = "    " $0; next }
  text != "" && /^         [^ -]/ { sub(/^ +/, ""); text = text " " $0; next }
  text != "" && /^            / { sub(/^ +/, ""); text = text " " $0; next }
  { flushText(); print }
  END { flushForm(); flushText() }
'
