#!/usr/bin/env bash
# make windows: installs what the cross build needs, builds Qt, libjpeg and GoogleTest for
# Windows once into the cache (see common.sh), then configures and builds the project for
# Windows in build-windows/ (or $WINDOWS_BUILD).
source "$(dirname "$0")/common.sh"
build_dir=${WINDOWS_BUILD:-build-windows}
case $build_dir in /*) ;; *) build_dir=$repo_dir/$build_dir ;; esac

install_windows_packages
qt=$("$windows_dir/build-qt.sh")
jpeg=$("$windows_dir/build-jpeg.sh")
gtest=$("$windows_dir/build-gtest.sh")
roots="$qt;$jpeg;$gtest"

# A build folder configured against other builds of these (an older cache entry) starts anew:
# CMake keeps where it found Qt in its cache.
mkdir -p "$build_dir"
if [ "$(cat "$build_dir/windows-roots.txt" 2>/dev/null)" != "$roots" ]; then
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
cmake -S "$repo_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
  -DCMAKE_FIND_ROOT_PATH="$roots" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
echo "$roots" >"$build_dir/windows-roots.txt"
cmake --build "$build_dir" -j "$jobs"
