#!/usr/bin/env bash
# Builds Qt's base for 64-bit Windows, statically, from Debian's source package of the same Qt
# version as the build machine's Qt tools (moc, rcc and uic run from there): Core, Gui, Widgets,
# Test and the windows platform plugin, with Qt's own copies of zlib, pcre2, harfbuzz and libpng,
# and GIF support. It is built once into the cache; later runs only print where it is.
# Prints the install prefix on standard output; the build's log goes to the cache's logs/.
source "$(dirname "$0")/common.sh"

package_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
version=${package_version%%+*}
key=$(cache_key "$version" "$windows_dir/build-qt.sh")
prefix=$cache_root/qt-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work/qt-$key
log=$cache_root/logs/qt-$key.log
rm -rf "$work" "$prefix"
mkdir -p "$work" "$(dirname "$log")"
started=$(now)
echo "Building Qt $version for Windows once (about 15 minutes on two cores); log: $log" >&2
unpack_source qt6-base "$package_version" "$work/src"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain_file"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake"
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  # What the editor does not use
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  # (FEATURE_opengl=OFF alone leaves dynamic OpenGL on, which the windows plugin then fails on)
  -DINPUT_opengl=no
  -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_freetype=OFF
  -DFEATURE_jpeg=OFF
  # Nothing of the build machine's: Qt's bundled libraries, no pkg-config
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_doubleconversion=OFF
  # The editor's logo is a GIF
  -DFEATURE_gif=ON
  -DFEATURE_ico=ON
  # Debian's source leaves out src/3rdparty/wintab, which tablet support needs
  -DFEATURE_tabletevent=OFF
  # Debian's cross-building patch would turn this on for every cross build
  -DFEATURE_androiddeployqt=OFF
)
# Each step only after the one before succeeded (set -e does not apply on the left of ||).
{
  cmake -S "$work/src" -B "$work/build" -G Ninja "${options[@]}" &&
    cmake --build "$work/build" -j "$jobs" &&
    cmake --install "$work/build"
} >"$log" 2>&1 || {
  tail -n 60 "$log" >&2
  echo "Building Qt for Windows failed; the whole log: $log" >&2
  exit 1
}
rm -rf "$work"
touch "$prefix/.complete"
echo "Qt $version for Windows built in $(($(now) - started)) s: $prefix" >&2
echo "$prefix"
