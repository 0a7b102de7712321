#!/usr/bin/env bash
# The manual pages render without a single warning from man, their NAME lines give whatis
# entries, and deftool's page has a section for every command and option its usage names.
# Usage: man_pages.sh path/to/deftool deftool.1 OTHER.1...
set -euo pipefail
deftool=${1:?usage: $0 path/to/deftool PAGE.1...}
shift
export LC_ALL=C.UTF-8 MANWIDTH=80
failed=0
fail() {
  echo "man_pages: $*" >&2
  failed=1
}

for page in "$@"; do
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "$page: man failed"
  [ -z "$warnings" ] || fail "$page: $warnings"
  whatis=$(lexgrog "$page") || fail "$page: no whatis entry: $whatis"
  echo "$whatis"
  case $(basename "$page") in deftool.1) deftool_page=$page ;; esac
done
[ -n "${deftool_page:-}" ] || { fail "deftool.1 not among the pages"; exit 1; }

# What the program says it takes, from its usage message (--help: status 0; wrong usage, such as
# no command at all, status 2 and a line saying so).
set +e
usage=$("$deftool" --help 2>/dev/null)
status=$?
"$deftool" >/dev/null 2>&1
wrong=$?
set -e
[ "$status" -eq 0 ] || fail "deftool --help ended with $status, not 0"
[ "$wrong" -eq 2 ] || fail "deftool without arguments ended with $wrong, not 2"
commands=$(grep -o 'deftool [a-z][a-z0-9-]*' <<<"$usage" | cut -d' ' -f2 | sort -u)
[ -n "$commands" ] || fail "no commands in the usage message: $usage"
for command in $commands; do
  # Each command has its own subsection, whose heading starts with the command.
  grep -q "^\.SS \"${command//-/\\\\-}\( \|\"\)" "$deftool_page" ||
    fail "deftool.1 has no section for the command $command"
done
for option in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$usage" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$deftool_page" || fail "deftool.1 does not mention $option"
done
echo "man_pages: deftool commands checked: $(echo $commands)"
exit "$failed"
