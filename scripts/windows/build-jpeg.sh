#!/usr/bin/env bash
# Builds libjpeg (Debian's libjpeg-turbo source package, the one the Linux build links through
# libjpeg-dev) for 64-bit Windows as a static library, once, into the cache.
# Prints the install prefix on standard output; the build's log goes to the cache's logs/.
source "$(dirname "$0")/common.sh"

# The newest version the apt sources offer, as apt-get source would pick it
package_version=$(apt-cache showsrc --only-source libjpeg-turbo 2>/dev/null |
  awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
if [ -z "$package_version" ]; then
  ensure_deb_src >&2
  package_version=$(apt-cache showsrc --only-source libjpeg-turbo | awk '/^Version:/ { print $2 }' |
    sort -V | tail -n 1)
fi
version=${package_version#*:}
key=$(cache_key "$version" "$windows_dir/build-jpeg.sh")
prefix=$cache_root/libjpeg-turbo-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work/libjpeg-turbo-$key
log=$cache_root/logs/libjpeg-turbo-$key.log
rm -rf "$work" "$prefix"
mkdir -p "$work" "$(dirname "$log")"
started=$(now)
echo "Building libjpeg-turbo $version for Windows once; log: $log" >&2
unpack_source libjpeg-turbo "$package_version" "$work/src"
options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DENABLE_SHARED=OFF
  -DENABLE_STATIC=ON
  # The SIMD code needs nasm; decoding the editor's pictures does not need its speed
  -DWITH_SIMD=OFF
  -DWITH_TURBOJPEG=OFF
)
{
  cmake -S "$work/src" -B "$work/build" -G Ninja "${options[@]}" &&
    cmake --build "$work/build" -j "$jobs" &&
    cmake --install "$work/build"
} >"$log" 2>&1 || {
  tail -n 60 "$log" >&2
  echo "Building libjpeg-turbo for Windows failed; the whole log: $log" >&2
  exit 1
}
rm -rf "$work"
touch "$prefix/.complete"
echo "libjpeg-turbo $version for Windows built in $(($(now) - started)) s: $prefix" >&2
echo "$prefix"
