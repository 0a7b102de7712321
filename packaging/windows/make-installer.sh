#!/usr/bin/env bash
# Makes the Windows installer from the folder the zip was made of (run by the build after
# make-zip.sh; see CMakeLists.txt beside it), with Debian's NSIS.
# Usage: make-installer.sh STAGE OUT.exe VERSION PRODUCT COMPANY COPYRIGHT URL ICON
set -euo pipefail
stage=$1 out=$2 version=$3 product=$4 company=$5 copyright=$6 url=$7 icon=$8
here=$(cd "$(dirname "$0")" && pwd)
command -v makensis >/dev/null || { echo "makensis is missing: apt-get install nsis" >&2; exit 1; }

# What the setup installs and its uninstaller removes, file by file: the zip's own files.
files=$(dirname "$stage")/installer-files.nsh
{
  echo '!macro KARVO_INSTALL_FILES'
  (cd "$stage" && find . -type d | sort) | while read -r dir; do
    dir=${dir#.}
    echo "  SetOutPath \"\$INSTDIR${dir//\//\\}\""
    (cd "$stage/$dir" && find . -maxdepth 1 -type f | sort) | while read -r file; do
      echo "  File \"$stage$dir/${file#./}\""
    done
  done
  echo '!macroend'
  echo '!macro KARVO_DELETE_FILES'
  (cd "$stage" && find . -type f | sort) | while read -r file; do
    file=${file#./}
    echo "  Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    dir=${dir#./}
    echo "  RMDir \"\$INSTDIR\\${dir//\//\\}\""
  done
  echo '!macroend'
} >"$files"

makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DPRODUCT="$product" \
  -DCOMPANY="$company" -DCOPYRIGHT="$copyright" -DURL="$url" -DSTAGE="$stage" \
  -DFILES="$files" -DICON="$icon" -DOUTFILE="$out" "$here/installer.nsi"
echo "Windows installer: $out ($(du -h "$out" | cut -f1))"
