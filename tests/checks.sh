# Sourced by the shell tests: named checks, counted, and the closing "N passed, N failed" line.
passed=0
failures=0

check() { # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

check_true() { # name, what it is about, a shell condition
  if eval "$3"; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s (%s)\n' "$1" "$2"
  fi
}

finish() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}
