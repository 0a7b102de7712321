#!/usr/bin/env bash
# Debian's package checker finds no error and no warning in the package. The tags it keeps on
# purpose are overridden, each with its reason, in packaging/lintian-overrides (installed with
# the package); the log shows them ("O:") beside lintian's informational tags ("I:").
# Usage: package_lintian.sh PACKAGE.deb
set -euo pipefail
deb=${1:?usage: $0 PACKAGE.deb}
command -v lintian >/dev/null || { echo "package_lintian: lintian is not installed" >&2; exit 1; }
# Lintian keeps a cache under the home folder, which need not be writable where tests run.
export HOME=${TMPDIR:-/tmp}/package_lintian.$$
mkdir -p "$HOME"
trap 'rm -rf "$HOME"' EXIT
# Judged here rather than by --fail-on, which would also fail on the overridden tags shown.
report=$(lintian --fail-on none --display-info --show-overrides "$deb")
echo "$report"
if grep -q '^[EW]: ' <<<"$report"; then
  echo "package_lintian: errors or warnings above" >&2
  exit 1
fi
echo "package_lintian: no errors, no warnings"
