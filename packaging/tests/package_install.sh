#!/usr/bin/env bash
# Installs the Debian package into a scratch root and uses what it installed: the files are where
# the desktop and man look for them, Depends came from the shared libraries, the desktop entry,
# icons and AppStream metadata agree, the installed deftool dumps the sample table, and the
# installed editor shows its window "Karvo Editor" under Xvfb, as the desktop entry expects it.
# Usage: package_install.sh PACKAGE.deb SOURCE_DIR APP_ID
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb SOURCE_DIR APP_ID}")
src=$(realpath "$2")
app_id=$3
fail() {
  echo "package_install: $*" >&2
  exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
usr=$root/usr

# 1. Where things go, with the permissions a package should give them.
sizes="16 22 24 32 48 64 128 256"
for f in bin/KarvoEditor bin/deftool; do
  [ "$(stat -c %a "$usr/$f")" = 755 ] || fail "/usr/$f is missing or not mode 755"
done
files="share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml
  share/man/man1/deftool.1.gz share/man/man1/KarvoEditor.1.gz
  share/doc/karvo-editor/copyright share/doc/karvo-editor/changelog.Debian.gz"
for s in $sizes; do files="$files share/icons/hicolor/${s}x$s/apps/$app_id.png"; done
for f in $files; do
  [ "$(stat -c %a "$usr/$f")" = 644 ] || fail "/usr/$f is missing or not mode 644"
done
for s in $sizes; do
  file -b "$usr/share/icons/hicolor/${s}x$s/apps/$app_id.png" | grep -q "^PNG image data, $s x $s," ||
    fail "the ${s}x$s icon is not a $s x $s PNG"
done
# The window icon compiled into the editor is the desktop's 64 x 64 icon.
cmp "$src/assets/icon.png" "$usr/share/icons/hicolor/64x64/apps/$app_id.png" ||
  fail "the window icon differs from the installed 64 x 64 icon"
echo "package_install: files in place"

# 2. Depends worked out from the libraries the programs link, not a list kept by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libjpeg62-turbo; do
  grep -q "\(^\|, \)$lib " <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "package_install: Depends: $depends"

# 3. Desktop entry, icons and metadata as installed: appstream's check of the whole tree (the
#    launchable names an installed desktop entry); the entry starts an installed program and
#    names an icon installed at every size.
appstreamcli validate-tree --no-net --strict "$root" || fail "appstream finds fault with the tree"
entry=$usr/share/applications/$app_id.desktop
exec_name=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$usr/bin/$exec_name" ] || fail "the desktop entry starts \"$exec_name\", not installed"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
for s in $sizes; do
  [ -f "$usr/share/icons/hicolor/${s}x$s/apps/$icon_name.png" ] ||
    fail "no ${s}x$s icon named \"$icon_name\", as the desktop entry wants"
done

# 4. The compressed manual pages open.
for page in deftool KarvoEditor; do
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# 5. The installed deftool reads the sample table: its numbers, identifiers and texts are those
#    of the text the table was built from.
"$usr/bin/deftool" dump "$src/samples/sample.def" >"$root/dump.txt"
diff <(cut -f1,2,4 "$src/samples/sample.txt") <(cut -f1,2,4 "$root/dump.txt") ||
  fail "deftool dump of the sample differs from samples/sample.txt"
echo "package_install: deftool dumps the sample ($(wc -l <"$root/dump.txt") entries)"

# 6. The installed editor shows its window "Karvo Editor" (and closes on Escape), with the
#    system's Qt; its window class is the one the desktop entry names, so the desktop puts the
#    window under the entry's icon.
"$src/tests/smoke/editor_smoke.sh" "$usr/bin/KarvoEditor"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
# The server must not reset when its last client leaves, as Xvfb does by default: the check's
# own xdotool, connecting and leaving before the editor has connected, would make it reset just
# as the editor connects, most often on a busy machine (the editor then finds no display).
found=$(xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$src/packaging/tests/window_class.sh" \
  "$usr/bin/KarvoEditor")
[ "$found" = "$wm_class" ] ||
  fail "the editor's window class is \"$found\", the desktop entry says \"$wm_class\""
echo "package_install: window class $found"
