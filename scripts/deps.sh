#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing: those of packages.txt beside
# this script, or of the list given as the argument.
#
# Another apt may be at work meanwhile (the desktop's updater, an install in another terminal):
# the install then waits for dpkg's lock (apt's DPkg::Lock::Timeout), and the update of the
# package lists, which apt lets wait for no lock, is tried again while its lock is the reason
# it failed; each at most $KARVO_APT_LOCK_TIMEOUT seconds (600 unless set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/packages.txt}
lock_timeout=${KARVO_APT_LOCK_TIMEOUT:-600}
mapfile -t wanted < <(grep -v '^\s*#' "$list" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive

update_package_lists() {
  local deadline=$(($(date +%s) + lock_timeout)) said="" output
  output=$(mktemp)
  until $sudo apt-get update >"$output" 2>&1; do
    if ! grep -q 'Could not get lock' "$output" || [ "$(date +%s)" -ge "$deadline" ]; then
      cat "$output" >&2
      rm -f "$output"
      return 1
    fi
    if [ -z "$said" ]; then
      echo "Waiting for another apt to finish ($(grep -m1 'Could not get lock' "$output" | sed 's/^E: //'))"
      said=1
    fi
    sleep 3
  done
  cat "$output"
  rm -f "$output"
}

if [ "${KARVO_APT_UPDATED:-}" != 1 ]; then update_package_lists; fi
$sudo apt-get -o DPkg::Lock::Timeout="$lock_timeout" install -y "${missing[@]}"
