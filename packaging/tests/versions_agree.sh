#!/usr/bin/env bash
# The version the build gives the package is the one its documents announce: the newest
# changelog entry, the newest AppStream release and the manual pages' headers.
# Usage: versions_agree.sh VERSION DEB_VERSION changelog METAINFO.xml PAGE.1...
set -euo pipefail
version=$1 deb_version=$2 changelog=$3 metainfo=$4
shift 4
failed=0
check() { # what found expected
  if [ "$2" = "$3" ]; then echo "$1: $2"; else echo "$1: \"$2\", expected \"$3\"" >&2; failed=1; fi
}
check "newest changelog entry" "$(dpkg-parsechangelog -l "$changelog" -S Version)" "$deb_version"
check "newest AppStream release" \
  "$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)" "$version"
for page in "$@"; do
  check "$(basename "$page") header" "$(sed -n 's/^\.TH [^"]*"\([^"]*\)".*/\1/p' "$page")" \
    "Karvo Editor $version"
done
exit "$failed"
