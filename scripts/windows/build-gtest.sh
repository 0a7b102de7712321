#!/usr/bin/env bash
# Builds GoogleTest and GoogleMock for 64-bit Windows, static, from the sources Debian's
# googletest package puts in /usr/src/googletest, once, into the cache.
# Prints the install prefix on standard output; the build's log goes to the cache's logs/.
source "$(dirname "$0")/common.sh"

source_dir=/usr/src/googletest
package_version=$(dpkg-query -W -f='${Version}' googletest)
version=${package_version%%-*}
key=$(cache_key "$version" "$windows_dir/build-gtest.sh")
prefix=$cache_root/googletest-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work/googletest-$key
log=$cache_root/logs/googletest-$key.log
rm -rf "$work" "$prefix"
mkdir -p "$work" "$(dirname "$log")"
started=$(now)
echo "Building GoogleTest $version for Windows once; log: $log" >&2
options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_GMOCK=ON
  -DINSTALL_GTEST=ON
)
{
  cmake -S "$source_dir" -B "$work/build" -G Ninja "${options[@]}" &&
    cmake --build "$work/build" -j "$jobs" &&
    cmake --install "$work/build"
} >"$log" 2>&1 || {
  tail -n 60 "$log" >&2
  echo "Building GoogleTest for Windows failed; the whole log: $log" >&2
  exit 1
}
rm -rf "$work"
touch "$prefix/.complete"
echo "GoogleTest $version for Windows built in $(($(now) - started)) s: $prefix" >&2
echo "$prefix"
