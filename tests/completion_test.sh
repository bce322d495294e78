#!/usr/bin/env bash
# korvex-cli's shell completions: bash completing a table of typed lines, and zsh completing
# some of them for real; every value offered is one korvex-cli accepts.
set -u
cli=$1
bash_script=$2
zsh_script=$3
root=$4
data=$root/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
# Offers are compared sorted, byte by byte.
export LC_ALL=C

check "bash reads the script" "0" "$(bash -n "$bash_script"; echo $?)"
check "zsh reads the script" "0" "$(zsh -n "$zsh_script"; echo $?)"

# A folder with one file of each kind, and one whose name starts with "-".
mkdir "$work/files" "$work/files/sub"
cd "$work/files" || exit 1
touch a.cut B.CUT job.toml wing.dxf root.dat prog.ngc prog.gcode notes.txt points.csv -- -w.cut

# shellcheck disable=SC1090
. "$bash_script"
# What bash offers for the line typed, the cursor at its end, sorted, one line.
bash_offers() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _korvex_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

machines="fluidnc grbl-mega-5x grblhal linuxcnc marlin"
machines_and_files="fluidnc grbl-mega-5x grblhal job.toml linuxcnc marlin sub"
for case in \
  "commands|korvex-cli |--help --version calibrate convert gcode import inspect job machines materials render render3d send speeds total" \
  "command prefix|korvex-cli ren|render render3d" \
  "gcode's options|korvex-cli gcode a.cut -|--help --join --machine --strict -h -o" \
  "option prefix|korvex-cli import a.dat --ne|--near-d --near-g" \
  "machine value|korvex-cli gcode a.cut --machine |$machines_and_files" \
  "machine prefix|korvex-cli send prog.ngc --machine grbl|grbl-mega-5x grblhal" \
  "machine of --for|korvex-cli inspect prog.ngc --gcode x.ngc --for m|marlin" \
  "built-in machine only|korvex-cli machines --show |$machines" \
  "views|korvex-cli render3d a.cut --view |front iso side top" \
  "sides|korvex-cli render3d job.toml --side |left right" \
  "units|korvex-cli import wing.dxf --units |cm drawing ft in m mm" \
  "import timing|korvex-cli import wing.dxf --timing |XD XG faster" \
  "job kinds|korvex-cli job --new |shape wing" \
  "cut files|korvex-cli total |-w.cut B.CUT a.cut sub" \
  "profiles|korvex-cli import |root.dat sub wing.dxf" \
  "drawings|korvex-cli convert |sub wing.dxf" \
  "cut file or job|korvex-cli render3d |-w.cut B.CUT a.cut job.toml sub" \
  "programs|korvex-cli send |prog.gcode prog.ngc sub" \
  "job output|korvex-cli job job.toml -o |-w.cut B.CUT a.cut prog.gcode prog.ngc sub" \
  "picture output|korvex-cli render a.cut -o |sub" \
  "measurements|korvex-cli calibrate --fit |points.csv sub" \
  "a number is no file|korvex-cli convert wing.dxf --project 1 |" \
  "after an option's values|korvex-cli convert --project 1 2 3 |sub wing.dxf" \
  "after a repeated option|korvex-cli import --pin 1 2 3 4 --u|--units" \
  "files after --|korvex-cli total -- -|-w.cut" \
  "no files for machines|korvex-cli machines |" \
  "nothing after --version|korvex-cli --version |"; do
  IFS='|' read -r name line expected <<<"$case"
  check "bash: $name" "$expected" "$(bash_offers "$line")"
done

# Every value offered is one the command takes: the run gets past its options to the files.
for case in \
  "render3d --view|render3d missing.cut -o x.png --view|missing.cut: File not found" \
  "render3d --side|render3d missing.toml -o x.png --side|missing.toml: File not found" \
  "import --units|import missing.dxf -o x.cut --units|missing.dxf: File not found" \
  "import --timing|import missing.dxf -o x.cut --timing|missing.dxf: File not found" \
  "gcode --machine|gcode missing.cut -o x.ngc --machine|missing.cut: File not found" \
  "job --new|job --new|"; do
  IFS='|' read -r name args expected <<<"$case"
  read -ra words <<<"$args"
  offered=$(bash_offers "korvex-cli ${words[0]} ${words[-1]} ")
  [ -n "$offered" ] || check "offers for $name" "some" "none"
  for value in $offered; do
    [ -f "$value" ] || [ -d "$value" ] && continue
    # shellcheck disable=SC2086
    "$cli" $args "$value" >/dev/null 2>"$work/err"
    check "$name $value is taken" "${expected:+korvex-cli: $expected}" "$(cat "$work/err")"
  done
done

# zsh: the script as installed (its name on fpath), a real completion of each line, the words
# it adds caught as it adds them.
mkdir "$work/fpath"
cp "$zsh_script" "$work/fpath/_korvex-cli"
cat >"$work/complete.zsh" <<'EOF'
zmodload zsh/zpty
fpath_dir=$1 out=$2 line=$3
zpty -b shell zsh -f -i
zpty -w shell "PS1='' PROMPT_EOL_MARK=''; fpath=($fpath_dir \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell "compadd() { if [[ \${@[(I)-[OAD]]} -gt 0 ]]; then builtin compadd \"\$@\"; return; fi; local -a hits; builtin compadd -O hits \"\$@\"; print -rl -- \$hits >>$out; builtin compadd \"\$@\"; }"
zpty -w shell "zstyle ':completion:*' menu no; : > $out; echo READY"
zpty -r -m shell ready '*READY*'
zpty -w -n shell "$line"$'\t'
zpty -w shell $'\C-u'"echo DONE"
zpty -r -m shell done '*DONE*'
zpty -d shell
EOF
zsh_offers() {
    rm -f "$work/offered"
    (cd "$work/files" && timeout 20 zsh -f "$work/complete.zsh" "$work/fpath" "$work/offered" "$1") >/dev/null 2>&1
    [ -f "$work/offered" ] && grep -v '^$' "$work/offered" | sort -u | tr '\n' ' ' | sed 's/ $//'
}
for case in \
  "command prefix|korvex-cli ren|render render3d" \
  "option prefix|korvex-cli import a.dat --ne|--near-d --near-g" \
  "machine value|korvex-cli gcode a.cut --machine |$machines_and_files" \
  "views|korvex-cli render3d a.cut --view |front iso side top" \
  "units|korvex-cli import wing.dxf --units |cm drawing ft in m mm" \
  "cut files|korvex-cli total |-w.cut B.CUT a.cut sub" \
  "programs|korvex-cli send |prog.gcode prog.ngc sub"; do
  IFS='|' read -r name line expected <<<"$case"
  check "zsh: $name" "$expected" "$(zsh_offers "$line")"
done

finish
