#!/bin/sh
# Draws the program's artwork with ImageMagick (convert) and the DejaVu fonts (fonts-dejavu).
# Run from anywhere: ./assets/make_assets.sh  -- writes the pictures next to this script.
#
# Button glyphs are drawn on a 128 x 128 canvas and scaled down, which gives them smooth edges.
# One palette for all of them: dark outline, flat fills, and a light edge around the outline so
# that the shapes stay readable on the dark button faces of dark themes (on light faces the
# edge all but vanishes).
set -eu

cd "$(dirname "$0")"

FONT_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$FONT_BOLD" "$FONT"; do
  [ -f "$f" ] || { echo "missing font $f (install fonts-dejavu-core)" >&2; exit 1; }
done

# Shared colours.
INK='#2b3a4a'      # outlines
BLUE='#3b7dd8'
BLUE_LIGHT='#8fb8ee'
GREEN='#2e9d4f'
RED='#d8433b'
AMBER='#f2b33d'
AMBER_DARK='#d99a22'
PAPER='#fbfbf8'
GREY='#9aa3ad'
HALO='#f4f6f8'     # the light edge: HALO_WIDTH canvas pixels (about 1.7 pixels at 32 x 32)
HALO_WIDTH=7

# PNG output without time stamps, so re-running the script gives the same bytes.
PNG_OPTS="-strip -define png:exclude-chunks=date,time"

# glyph NAME SIZE DRAW-ARGUMENTS...  (drawn on 128 x 128, scaled to SIZE x SIZE)
# The light edge is the drawing's shape grown by HALO_WIDTH, laid under it.
glyph() {
  name=$1
  size=$2
  shift 2
  convert -size 128x128 xc:none -strokewidth 7 -stroke "$INK" "$@" \
    \( +clone -alpha extract -morphology Dilate "Disk:$HALO_WIDTH" \
    -background "$HALO" -alpha shape \) +swap -compose Over -composite \
    -filter Lanczos -resize "${size}x${size}" $PNG_OPTS "PNG32:$name"
}

# --- Pieces drawn more than once ---------------------------------------------------------
magnifier() { # lens centred at (54,54)
  echo "-fill $BLUE_LIGHT -draw circle_54,54_54,18 \
        -fill none -strokewidth 12 -draw circle_54,54_54,20 \
        -stroke $INK -strokewidth 20 -draw line_81,81_112,112"
}
check_mark() { # $1 = stroke width
  echo "-fill none -stroke $GREEN -strokewidth $1 -draw polyline_22,68_52,98_106,32"
}
cross() { # $1 = stroke width
  echo "-fill none -stroke $RED -strokewidth $1 -draw line_30,30_98,98 -draw line_98,30_30,98"
}
# Strokes of the glyphs end and join round.
ROUND='stroke-linecap round stroke-linejoin round'
# Turns the "draw" helpers' underscores back into the spaces ImageMagick expects.
draw_args() {
  for a in "$@"; do
    case $a in
      path_*)
        printf '%s\n' "-draw"
        printf "$ROUND path '%s'\n" "$(printf '%s' "${a#path_}" | sed 's/_/ /g')"
        ;;
      circle_* | line_* | polyline_* | polygon_* | roundrectangle_* | rectangle_* | ellipse_* | arc_* | point_*)
        printf '%s\n' "-draw"
        printf '%s %s\n' "$ROUND" "$a" | sed 's/_/ /g'
        ;;
      -draw) ;;
      *) printf '%s\n' "$a" ;;
    esac
  done
}
# glyph2 NAME SIZE WORDS: like glyph, with the helpers' underscored draw primitives.
glyph2() {
  name=$1
  size=$2
  shift 2
  # shellcheck disable=SC2046
  set -- $(echo "$@")
  args_file=$(mktemp)
  draw_args "$@" >"$args_file"
  # Read the arguments back line by line, keeping spaces inside primitives.
  set --
  while IFS= read -r line; do set -- "$@" "$line"; done <"$args_file"
  rm -f "$args_file"
  glyph "$name" "$size" "$@"
}

# --- Main window buttons (32 x 32) ---------------------------------------------------------

# Open: a folder.
glyph2 open.png 32 \
  -fill $AMBER_DARK "polygon_10,30_48,30_58,42_118,42_118,108_10,108" \
  -fill $AMBER "polygon_22,56_124,56_112,108_10,108"

# Save: a floppy disk.
glyph2 save.png 32 \
  -fill $BLUE "polygon_12,12_102,12_116,26_116,116_12,116" \
  -fill $PAPER "rectangle_30,12_92,50" \
  -fill $INK -stroke none "rectangle_74,20_86,44" \
  -stroke $INK -fill $PAPER "rectangle_28,72_100,116" \
  -stroke $BLUE_LIGHT -strokewidth 5 "line_40,86_88,86" "line_40,100_88,100"

# Import: a table with an arrow going into it.
glyph2 import.png 32 \
  -fill $PAPER "rectangle_48,14_120,114" \
  -fill $BLUE "rectangle_48,14_120,36" \
  -strokewidth 5 "line_48,60_120,60" "line_48,86_120,86" "line_84,36_84,114" \
  -stroke none -fill $GREEN "polygon_6,54_40,54_40,38_72,68_40,98_40,82_6,82" \
  -stroke $INK -strokewidth 6 -fill none "polygon_6,54_40,54_40,38_72,68_40,98_40,82_6,82"

# Search: a magnifying glass.
glyph2 search.png 32 $(magnifier)

# Undo: an arrow pointing left whose tail bends round and back down.
UNDO_PATH="path_M_50,44_L_78,44_C_102,44_116,62_116,80_C_116,98_102,112_78,112_L_40,112"
glyph2 undo.png 32 \
  -fill none -stroke $INK -strokewidth 28 "$UNDO_PATH" \
  -stroke $BLUE -strokewidth 14 "$UNDO_PATH" \
  -stroke $INK -strokewidth 7 -fill $BLUE "polygon_8,44_52,12_52,76"

# About: an "i" in a circle.
glyph2 about.png 32 \
  -fill $BLUE "circle_64,64_64,8" \
  -stroke none -fill $PAPER "circle_64,36_64,26" "roundrectangle_55,52_73,100_4,4"

# Exit: a door with an arrow leaving through it.
glyph2 exit.png 32 \
  -fill '#a86b3c' "rectangle_14,10_70,118" \
  -fill $AMBER -stroke none "circle_58,66_58,60" \
  -stroke none -fill $RED "polygon_50,52_90,52_90,34_124,64_90,94_90,76_50,76" \
  -stroke $INK -strokewidth 6 -fill none "polygon_50,52_90,52_90,34_124,64_90,94_90,76_50,76"

# Validate: a check mark with an outline.
glyph2 validate.png 32 \
  -fill none -stroke $INK -strokewidth 30 "polyline_20,66_52,98_108,30" \
  $(check_mark 18)

# --- Search window buttons (24 x 24) -------------------------------------------------------

# Search!: the magnifier with a small green "go" triangle.
glyph2 search_go.png 24 $(magnifier) \
  -stroke $INK -strokewidth 6 -fill $GREEN "polygon_94,6_124,26_94,46"

# New Search: a blank page with a star for "new".
glyph2 search_new.png 24 \
  -fill $PAPER "polygon_22,8_80,8_106,34_106,120_22,120" \
  -fill none "polyline_80,8_80,34_106,34" \
  -strokewidth 5 -stroke $GREY "line_38,60_90,60" "line_38,78_90,78" "line_38,96_74,96" \
  -stroke $INK -strokewidth 5 -fill $AMBER \
  "polygon_100,64_108,86_126,86_112,100_118,122_100,108_82,122_88,100_74,86_92,86"

# Exit: a red cross.
glyph2 search_exit.png 24 \
  -fill none -stroke $INK -strokewidth 32 "line_30,30_98,98" "line_98,30_30,98" \
  $(cross 20)

# --- Import window buttons (24 x 24) -------------------------------------------------------

glyph2 import_ok.png 24 \
  -fill none -stroke $INK -strokewidth 30 "polyline_20,66_52,98_108,30" \
  $(check_mark 18)

glyph2 import_cancel.png 24 \
  -fill none -stroke $INK -strokewidth 32 "line_30,30_98,98" "line_98,30_30,98" \
  $(cross 20)

# --- Splash close button (16 x 16): normal and disabled ------------------------------------

convert -size 64x64 xc:none \
  -fill '#c9463d' -stroke '#7a1f19' -strokewidth 3 -draw "roundrectangle 4,4 59,59 10,10" \
  -stroke white -strokewidth 8 -draw "line 20,20 43,43" -draw "line 43,20 20,43" \
  -filter Lanczos -resize 16x16 $PNG_OPTS PNG32:close_normal.png
convert close_normal.png -colorspace Gray -fill '#b0b0b0' -colorize 35% \
  -channel A -evaluate multiply 0.7 +channel $PNG_OPTS PNG32:close_disabled.png

# --- Program icon: a table sheet with a "K" badge -----------------------------------------
# One drawing on 256 x 256 for every size: the window icon (icon.png, 64 x 64) and the desktop's
# hicolor icons in icons/, of which icon_64.png is the window icon's twin.

# program_icon SIZE OUT
program_icon() {
  convert -size 256x256 xc:none \
    -fill $PAPER -stroke $INK -strokewidth 10 -draw "roundrectangle 28,20 228,236 18,18" \
    -stroke none -fill $BLUE -draw "roundrectangle 33,25 223,76 14,14" \
    -draw "rectangle 33,60 223,76" \
    -stroke $GREY -strokewidth 8 \
    -draw "line 48,110 208,110" -draw "line 48,146 208,146" -draw "line 48,182 150,182" \
    -stroke $INK -strokewidth 10 -fill $AMBER -draw "circle 182,190 182,132" \
    -stroke none -fill $INK -font "$FONT_BOLD" -pointsize 84 -gravity center \
    -annotate +54+62 "K" \
    -filter Lanczos -resize "${1}x${1}" $PNG_OPTS "PNG32:$2"
}
program_icon 64 icon.png
mkdir -p icons
for size in 16 22 24 32 48 64 128 256; do
  program_icon "$size" "icons/icon_$size.png"
done
# The Windows program's icon (the .exe's resource): the same drawings in one .ico.
convert icons/icon_16.png icons/icon_24.png icons/icon_32.png icons/icon_48.png \
  icons/icon_64.png icons/icon_128.png icons/icon_256.png icon.ico

# --- Logo (GIF89a, 217 x 78, 64-colour palette, one frame, not interlaced) -----------------

convert -size 217x78 gradient:'#ffffff-#dfe9f7' \
  -fill $BLUE -stroke $INK -strokewidth 2 -draw "roundrectangle 8,11 63,66 10,10" \
  -stroke none -fill $PAPER -draw "rectangle 17,30 54,57" \
  -stroke $BLUE_LIGHT -strokewidth 2 -draw "line 17,39 54,39" -draw "line 17,48 54,48" \
  -draw "line 30,30 30,57" \
  -stroke none -fill $PAPER -font "$FONT_BOLD" -pointsize 13 -annotate +18+25 "DEF" \
  \( -size 217x78 gradient:"$BLUE-$INK" \) \
  \( -size 217x78 xc:black -font "$FONT_BOLD" -pointsize 30 -fill white -annotate +75+39 "Karvo" \) \
  -compose Over -composite \
  -fill '#5a6b7c' -font "$FONT" -pointsize 17 -annotate +77+63 "Editor" \
  -fill $AMBER -stroke none -draw "rectangle 141,55 205,58" \
  -strip -dither None -colors 64 -interlace none GIF:logo.gif.tmp
if [ ! -s logo.gif.tmp ]; then
  echo "logo: drawing failed" >&2
  exit 1
fi
mv logo.gif.tmp logo.gif

# --- Splash (baseline JPEG, 531 x 378) -----------------------------------------------------

convert -size 531x378 gradient:'#173a66-#0b1a2e' \
  \( -size 700x700 radial-gradient:'#3d7fc9-none' -channel A -evaluate multiply 0.55 +channel \) \
  -geometry -210-260 -composite \
  -stroke none -fill '#ffffff14' \
  -draw "circle 470,330 470,200" -draw "circle 500,40 500,-40" \
  -fill $AMBER -draw "rectangle 0,298 531,306" \
  -fill '#e8eef7' -stroke $INK -strokewidth 2 -draw "roundrectangle 40,48 150,158 12,12" \
  -stroke none -fill $BLUE -draw "roundrectangle 41,49 149,78 11,11" -draw "rectangle 41,66 149,78" \
  -stroke '#9aa9bb' -strokewidth 3 \
  -draw "line 52,98 138,98" -draw "line 52,118 138,118" -draw "line 52,138 110,138" \
  -stroke none -fill $AMBER -draw "circle 136,150 136,124" \
  -fill $INK -font "$FONT_BOLD" -pointsize 30 -annotate +124+161 "K" \
  -fill white -font "$FONT_BOLD" -pointsize 44 -annotate +180+108 "Karvo Editor" \
  -fill '#9fc3ee' -font "$FONT" -pointsize 18 -annotate +182+140 "String table editor for .def files" \
  -fill $AMBER -font "$FONT_BOLD" -pointsize 26 -annotate +40+260 "v2.0" \
  -fill '#c5d3e4' -font "$FONT" -pointsize 13 -annotate +40+290 "Open, edit, search and import game strings" \
  -strip -interlace none -sampling-factor 1x1 -quality 92 JPEG:splash.jpg

echo "artwork written to $(pwd)"
