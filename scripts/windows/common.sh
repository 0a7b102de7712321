# Shared by the Windows build scripts (sourced, not run): where things live, installing the
# Debian packages, getting Debian's source packages and the cache of what was built once.
set -euo pipefail

windows_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$windows_dir/../.." && pwd)
toolchain_file=$repo_dir/cmake/mingw-w64-x86_64.cmake
# Outside the work tree on purpose: every checkout of the project on this machine (work trees,
# CI's fresh clones) shares the one Qt build, and `git clean` or `make clean` leave it alone.
cache_root=${KARVO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/karvo-windows}
jobs=${JOBS:-$(nproc)}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "Please run as root: $*" >&2
    return 1
  fi
}

# The packages of the cross build; the Linux build's own list stays as it is.
install_windows_packages() {
  "$repo_dir/scripts/deps.sh" "$windows_dir/packages.txt"
}

# apt-get source needs deb-src lines. Where the machine has none, they are made from its own
# deb lines (same mirror, suites, components and keyring) in a file of ours, so that apt checks
# what it downloads against the same signed indexes as the binary packages.
ensure_deb_src() {
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  if grep -qsE '^\s*(deb-src\s|Types:.*\bdeb-src\b)' "${lists[@]}"; then
    return 0
  fi
  local made=0 tmp
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
    as_root install -m 644 "$tmp" /etc/apt/sources.list.d/karvo-deb-src.sources
    made=1
  elif grep -qsE '^\s*deb\s' /etc/apt/sources.list; then
    sed -nE 's/^\s*deb(\s)/deb-src\1/p' /etc/apt/sources.list >"$tmp"
    as_root install -m 644 "$tmp" /etc/apt/sources.list.d/karvo-deb-src.list
    made=1
  fi
  rm -f "$tmp"
  if [ "$made" -eq 0 ]; then
    echo "No Debian apt source found to make deb-src lines from" >&2
    return 1
  fi
  as_root apt-get update
}

# fetch_source PACKAGE VERSION: downloads Debian's source package once into the cache (apt
# checks the files against the signed Sources index) and prints the folder holding its .dsc.
fetch_source() {
  local package=$1 version=$2
  local dir=$cache_root/sources/${package}_${version}
  if [ ! -f "$dir/.complete" ]; then
    ensure_deb_src >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get source --download-only "$package=$version" >&2)
    touch "$dir/.complete"
  fi
  echo "$dir"
}

# unpack_source PACKAGE VERSION DEST: unpacks the downloaded source with Debian's patches
# applied, into DEST (which must not exist yet).
unpack_source() {
  local package=$1 version=$2 dest=$3
  local dir dsc
  dir=$(fetch_source "$package" "$version")
  dsc=$(ls "$dir"/*.dsc)
  dpkg-source -x "$dsc" "$dest" >&2
}

# The key of a cache entry: a component's version and the hash of the scripts and the
# toolchain file that build it, so that a change to either builds it anew (a change to their
# comments alone does not).
cache_key() {
  local version=$1
  shift
  local hash
  hash=$(cat "$@" "$windows_dir/common.sh" "$toolchain_file" | grep -vE '^\s*(#|$)' |
    sha256sum | cut -c1-12)
  echo "$version-$hash"
}

# Seconds since the epoch, for the timings the scripts print.
now() { date +%s; }
