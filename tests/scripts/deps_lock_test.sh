#!/usr/bin/env bash
# scripts/deps.sh while another apt holds apt's locks (as the desktop's updater does): the update
# of the package lists and the install wait for them, and go on once they are free, instead of
# failing at once with "Could not get lock"; a lock held longer than KARVO_APT_LOCK_TIMEOUT
# ends the wait with apt's error. Run against an apt state of the test's own (APT_CONFIG) with
# no package sources: no lock of the system's is taken and nothing is downloaded; the package
# asked for exists nowhere, so the install ends with "Unable to locate package" once it has its
# lock. As root only (deps.sh asks sudo otherwise); skipped (77) as any other user.
# Usage: deps_lock_test.sh path/to/scripts/deps.sh
set -euo pipefail
deps=$(realpath "${1:?usage: $0 path/to/deps.sh}")
say() { echo "deps_lock_test: $*"; }
fail() {
  say "$*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || { say "skipped: apt's locks need root"; exit 77; }

work=$(mktemp -d)
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work"/{lists/partial,cache/archives/partial,dpkg,sources}
: >"$work/dpkg/status"
cat >"$work/apt.conf" <<CONF
Dir::State::Lists "$work/lists";
Dir::State::status "$work/dpkg/status";
Dir::Cache "$work/cache";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$work/sources";
CONF
echo karvo-lock-test-no-such-package >"$work/packages.txt"

# hold SECONDS LOCK...: takes these locks of the test's apt state, as apt takes them, for
# SECONDS.
hold() {
  python3 - "$work" "$@" <<'PY' &
import fcntl, os, sys, time
work, seconds = sys.argv[1], float(sys.argv[2])
for lock in sys.argv[3:]:
    fcntl.lockf(os.open(os.path.join(work, lock), os.O_RDWR | os.O_CREAT, 0o640), fcntl.LOCK_EX)
open(os.path.join(work, "held"), "w").close()
time.sleep(seconds)
PY
  holder=$!
  for _ in $(seq 1 50); do
    [ -f "$work/held" ] && return
    sleep 0.1
  done
  fail "the locks were not taken"
}

# run_deps TIMEOUT [UPDATED]: deps.sh with the test's apt state (UPDATED 1: without the update
# of the package lists); its output in $work/out.txt.
run_deps() {
  local status=0
  APT_CONFIG=$work/apt.conf KARVO_APT_LOCK_TIMEOUT=$1 KARVO_APT_UPDATED=${2:-} \
    timeout 120 "$deps" "$work/packages.txt" >"$work/out.txt" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "deps.sh did not end: $(cat "$work/out.txt")"
  [ "$status" -ne 0 ] || fail "deps.sh installed a package that exists nowhere: $(cat "$work/out.txt")"
}

lists=lists/lock dpkg="dpkg/lock-frontend dpkg/lock"
# go_on: the locks given back, and deps.sh got past them to the package.
go_on() {
  wait "$holder" || true
  holder=""
  rm -f "$work/held"
  grep -q 'Unable to locate package karvo-lock-test-no-such-package' "$work/out.txt" ||
    fail "deps.sh did not get past apt's locks ($1): $(cat "$work/out.txt")"
}

# The package lists' lock held for 4 seconds: the update waits it out and says so.
hold 4 $lists
run_deps 60
go_on "the package lists' lock"
grep -q '^Waiting for another apt to finish' "$work/out.txt" ||
  fail "deps.sh did not say it waited: $(cat "$work/out.txt")"
say "the update waited for the package lists' lock"
# dpkg's locks held for 4 seconds: the install waits them out.
hold 4 $dpkg
run_deps 60 1
go_on "dpkg's locks"
say "the install waited for dpkg's locks"

# Locks held longer than deps.sh waits: it ends with apt's own error, for either.
for updated in "" 1; do
  hold 30 $lists $dpkg
  run_deps 2 "$updated"
  grep -q 'Could not get lock' "$work/out.txt" ||
    fail "after its wait, deps.sh did not end with apt's lock error: $(cat "$work/out.txt")"
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
  rm -f "$work/held"
done
say "a lock held longer than KARVO_APT_LOCK_TIMEOUT ends the wait with apt's error; passed"
