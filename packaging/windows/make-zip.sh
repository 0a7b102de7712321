#!/usr/bin/env bash
# Makes the Windows zip and its relinking kit (run by the build; see CMakeLists.txt beside it).
# Usage: make-zip.sh BUILD NAME VERSION QT_PREFIX JPEG_PREFIX KarvoEditor.exe deftool.exe
#
# Qt is linked into KarvoEditor.exe statically. Qt is under the LGPL version 3, which then asks
# that the user can relink the program with a Qt of their own: the kit holds the program's own
# object files and libraries and the command that links them, with Qt's and libjpeg's paths
# left for the user to give. The zip itself holds the licences and says where every source is.
set -euo pipefail
build=$1 name=$2 version=$3 qt_prefix=$4 jpeg_prefix=$5 editor=$6 deftool=$7
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
strip=x86_64-w64-mingw32-strip
# Windows' own line ends in the texts a Windows user reads.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
jpeg_version=$(dpkg-query -W -f='${Version}' libjpeg62-turbo 2>/dev/null || echo "?")
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
gcc_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)
commit=$(git -C "$repo" rev-parse HEAD 2>/dev/null || echo "unknown")

stage=$build/zip-stage
rm -rf "$stage"
mkdir -p "$stage/$name/licenses" "$stage/$name-relink"
pkg=$stage/$name

# --- The programs and their documents ------------------------------------------------------
$strip -o "$pkg/KarvoEditor.exe" "$editor"
$strip -o "$pkg/deftool.exe" "$deftool"
sed -e "s/@VERSION@/$version/g" -e "s/@QT_VERSION@/$qt_version/g" \
  -e "s/@JPEG_VERSION@/$jpeg_version/g" -e "s/@MINGW_VERSION@/$mingw_version/g" \
  -e "s/@GCC_VERSION@/$gcc_version/g" -e "s/@COMMIT@/$commit/g" -e "s/@NAME@/$name/g" \
  "$here/README.txt" >"$stage/README.txt"
crlf "$stage/README.txt" "$pkg/README.txt"
# The licences: Qt's (the LGPL, and the GPL it builds on), and the copyright notices of
# everything built into the programs as Debian, whose sources they were built from, lists them.
crlf /usr/share/common-licenses/LGPL-3 "$pkg/licenses/LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 "$pkg/licenses/GPL-3.txt"
crlf /usr/share/doc/libqt6core6/copyright "$pkg/licenses/Qt-qt6-base.txt"
crlf /usr/share/doc/libjpeg62-turbo/copyright "$pkg/licenses/libjpeg-turbo.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$pkg/licenses/mingw-w64-runtime.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$pkg/licenses/gcc-runtime.txt"
crlf "$repo/packaging/copyright" "$pkg/licenses/KarvoEditor.txt"

# --- The relinking kit ----------------------------------------------------------------------
kit=$stage/$name-relink
cd "$build"
# The editor's link command as the build ran it, its objects and libraries copied into the kit
# and the prefixes of Qt and libjpeg made variables.
link=$(ninja -t commands src/KarvoEditor/KarvoEditor.exe | tail -n 1 | sed 's/^: && //; s/ && :$//')
mkdir -p "$kit/objects"
args=()
for word in $link; do
  case $word in
    "$qt_prefix"/*) args+=("\"\$QT\"${word#"$qt_prefix"}") ;;
    "$jpeg_prefix"/*) args+=("\"\$JPEG\"${word#"$jpeg_prefix"}") ;;
    -o) args+=("$word") ;;
    src/KarvoEditor/KarvoEditor.exe) args+=(KarvoEditor.exe) ;;
    -Wl,--out-implib,*) ;;
    *.obj | *.res | *.a)
      flat=objects/$(echo "$word" | tr '/' '_')
      cp "$word" "$kit/$flat"
      args+=("$flat")
      ;;
    *) args+=("$word") ;;
  esac
done
{
  echo '#!/bin/sh'
  echo '# Links KarvoEditor.exe again from its objects, with the Qt and libjpeg for Windows that'
  echo '# QT and JPEG name (their install prefixes). See README-relink.txt.'
  echo 'set -eu'
  echo 'cd "$(dirname "$0")"'
  echo ': "${QT:?give the prefix of your Qt for Windows: QT=/path/to/qt}"'
  echo ': "${JPEG:?give the prefix of libjpeg for Windows: JPEG=/path/to/libjpeg}"'
  echo "${args[*]}"
} >"$kit/relink.sh"
chmod +x "$kit/relink.sh"
sed -e "s/@VERSION@/$version/g" -e "s/@QT_VERSION@/$qt_version/g" -e "s/@COMMIT@/$commit/g" \
  "$here/README-relink.txt" >"$kit/README-relink.txt"
cp "$pkg/licenses/LGPL-3.txt" "$pkg/licenses/GPL-3.txt" "$kit/"

# --- The zips -------------------------------------------------------------------------------
rm -f "$build/$name.zip" "$build/$name-relink.zip"
(cd "$stage" && zip -q -X -r "$build/$name.zip" "$name" && zip -q -X -r "$build/$name-relink.zip" "$name-relink")
echo "Windows zip: $build/$name.zip ($(du -h "$build/$name.zip" | cut -f1)), relinking kit: $build/$name-relink.zip"
