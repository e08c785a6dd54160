#!/usr/bin/env bash
# Draws the program's artwork from shapes and text: the window banner and the
# application icon at every size the desktop asks for.
#
# The outputs under assets/ are committed; the build never runs this. Re-run it
# by hand after changing the art, look at the results, and commit both.
#
# The art it draws (assets/banner*.bmp, assets/icons/) is this project's own work, under the
# project's licence, the GNU General Public License version 3 or later (LICENSE). The Noto CJK
# face its text is set in puts no terms on pictures made with it (SIL Open Font License 1.1).
#
# Needs (Debian 12):
#   apt-get install -y --no-install-recommends imagemagick librsvg2-bin fonts-noto-cjk icoutils
#
# The icon is authored once, as SVG, and every PNG size is rasterised from that
# one file so the sizes cannot drift apart.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
assets=$root/assets
icons=$assets/icons

# Palette shared with the style sheet; keep the two in step.
paper=F6F1E4      # window background, ivory paper
paper_hi=F9F5EA   # light end of the banner gradient
paper_lo=EEE7D5   # shaded end of the banner gradient
wash=D3E2D1       # pale celadon wash behind the sprig
green=3F6E52      # accent green
green_hi=4F8566   # icon ground, top
green_lo=2E5941   # icon ground, bottom
green_edge=244838 # icon rim
leaf_a=4A7B5C     # sprig leaves, three tones so they read as separate leaves
leaf_b=5E8A69
leaf_c=6E9776
stem=56795E
ink=2B3D33        # title text
ink_soft=5E594C   # subtitle text
rule=C8BEA4       # hairline under the title
rule_green=B9C9B5 # light line above the bottom band
seal=A4402F       # seal red, used once, sparingly

serif="Noto Serif CJK SC"

need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "make-art: '$1' is missing; install: $2" >&2
        exit 1
    }
}
need rsvg-convert librsvg2-bin
need convert imagemagick
need identify imagemagick
need icotool icoutils
need fc-list fontconfig
# Without the face, text would silently fall back to another font and the
# banner would change look from machine to machine.
if ! fc-list ":family=$serif" family | grep -q .; then
    echo "make-art: font '$serif' is missing; install: fonts-noto-cjk" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$icons"

# ---------------------------------------------------------------- icon ---
# A leaf on a rounded green square. The leaf is large and the veins thick so
# the mark still reads as a leaf at 16 px.
cat >"$icons/verdanth.svg" <<EOF
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="ground" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#$green_hi"/>
      <stop offset="1" stop-color="#$green_lo"/>
    </linearGradient>
  </defs>
  <rect x="8" y="8" width="240" height="240" rx="54" fill="url(#ground)" stroke="#$green_edge" stroke-width="4"/>
  <rect x="24" y="24" width="208" height="208" rx="40" fill="none" stroke="#$paper" stroke-opacity="0.22" stroke-width="4"/>
  <g transform="rotate(40 128 128)">
    <path d="M130 28 C 198 76 190 168 126 206 C 62 166 68 82 130 28 Z" fill="#$paper"/>
    <path d="M129 56 C 136 110 134 160 126 206 C 124 216 122 226 118 236" fill="none" stroke="#$green" stroke-width="11" stroke-linecap="round"/>
    <path d="M133 106 Q 150 96 164 80 M133 146 Q 152 136 168 118 M132 118 Q 112 108 98 92 M130 158 Q 110 150 94 134" fill="none" stroke="#$green" stroke-width="7" stroke-linecap="round"/>
  </g>
</svg>
EOF

for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/verdanth.svg" -o "$work/icon-$size.png"
    # -strip and no date chunks: a re-run gives the same bytes, so git only
    # sees a change when the art changed.
    convert "$work/icon-$size.png" -strip -define png:exclude-chunks=date,time \
        "PNG32:$icons/verdanth-$size.png"
done

# -------------------------------------------------------------- banner ---
# Fixed 543 x 130, the width of the window it heads (1086 x 260 for 200 %). A herb sprig on the left,
# the name in a Song-style serif, and a subtitle that says plainly the
# prescriptions shown are sample data.
cat >"$work/banner.svg" <<EOF
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="543" height="130" viewBox="0 0 543 130">
  <defs>
    <linearGradient id="paper" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#$paper_hi"/>
      <stop offset="1" stop-color="#$paper_lo"/>
    </linearGradient>
    <radialGradient id="wash" cx="66" cy="72" r="120" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#$wash" stop-opacity="0.85"/>
      <stop offset="1" stop-color="#$wash" stop-opacity="0"/>
    </radialGradient>
    <g id="leaf">
      <path d="M0 0 C -17 -14 -19 -42 0 -62 C 19 -42 17 -14 0 0 Z"/>
      <path d="M0 -3 L0 -52" fill="none" stroke="#$paper" stroke-opacity="0.45" stroke-width="1.6"/>
    </g>
  </defs>
  <rect width="543" height="130" fill="url(#paper)"/>
  <rect width="543" height="130" fill="url(#wash)"/>
  <path d="M40 131 C 46 104 56 78 70 58 C 80 44 90 36 100 30" fill="none" stroke="#$stem" stroke-width="2.4" stroke-linecap="round"/>
  <!-- each leaf sits at a point on the stem curve above -->
  <use xlink:href="#leaf" fill="#$leaf_c" transform="translate(46.5 106.8) rotate(62) scale(0.58)"/>
  <use xlink:href="#leaf" fill="#$leaf_a" transform="translate(53.5 88.1) rotate(-58) scale(0.62)"/>
  <use xlink:href="#leaf" fill="#$green" transform="translate(62.1 70.7) rotate(58) scale(0.56)"/>
  <use xlink:href="#leaf" fill="#$leaf_b" transform="translate(80.5 45.3) rotate(-40) scale(0.50)"/>
  <use xlink:href="#leaf" fill="#$green" transform="translate(91.0 36.0) rotate(78) scale(0.42)"/>
  <use xlink:href="#leaf" fill="#$leaf_a" transform="translate(100 30) rotate(36) scale(0.40)"/>
  <text x="128" y="66" font-family="$serif" font-weight="700" font-size="40" fill="#$ink">Verdanth查询</text>
  <line x1="130" y1="82" x2="440" y2="82" stroke="#$rule" stroke-width="1"/>
  <text x="130" y="108" font-family="$serif" font-size="16" letter-spacing="2" fill="#$ink_soft">中医方剂检索 · <tspan fill="#$green">示例数据</tspan></text>
  <g transform="translate(474 44)">
    <rect x="0" y="0" width="40" height="40" rx="4" fill="#$seal"/>
    <rect x="3.5" y="3.5" width="33" height="33" rx="2" fill="none" stroke="#$paper" stroke-width="1.2"/>
    <text x="20" y="30" text-anchor="middle" font-family="$serif" font-weight="700" font-size="25" fill="#$paper">方</text>
  </g>
  <rect x="0" y="125" width="543" height="1" fill="#$rule_green"/>
  <rect x="0" y="127" width="543" height="3" fill="#$green"/>
</svg>
EOF

rsvg-convert "$work/banner.svg" -o "$work/banner.png"
# The same drawing at twice the pixels, for screens at 200 %: rendered from the SVG, not scaled
# from the 1x bitmap, so its text and edges are as sharp as the 1x ones.
rsvg-convert --zoom 2 "$work/banner.svg" -o "$work/banner@2x.png"
# Uncompressed bitmaps: Qt reads one itself with no work to speak of, where a JPEG makes every
# start-up load an image plugin and its library and a PNG costs twice the instructions to decode.
# They sit in the executable uncompressed too (see app/assets.qrc); the program reads the @2x
# one only on a screen of device pixel ratio above 1, in place of the other.
for name in banner banner@2x; do
    convert "$work/$name.png" -background "#$paper" -alpha remove -alpha off \
        -strip -type TrueColor "BMP3:$assets/$name.bmp"
done

# ------------------------------------------------------- combo box arrow ---
# The theme styles the category box's drop-down button; a style sheet can draw the arrow only
# from an image.
convert -size 7x4 xc:none -fill "#3F6E52" -draw "polygon 0,0 6,0 3,3" \
    -strip -define png:exclude-chunks=date,time "PNG32:$icons/arrow-down.png"

# -------------------------------------------------------- Windows icons ---
# The executable's own icon is one 32 px image in 16 colours; the window's has 32 px in 16 and in
# 256 colours and 48 px in 256 colours, which Windows picks from by the screen's depth and size.
# Palette images carry one-bit transparency only: the edge is cut at half alpha.
# shellcheck disable=SC2086 # the dither option is two words
palette() { # <png> <colours> <out> [dither]
    convert "$1" -channel A -threshold 50% +channel ${4:-+dither} -colors "$2" -strip "PNG8:$3"
}
palette "$icons/verdanth-32.png" 16 "$work/icon-32-16.png"
palette "$icons/verdanth-32.png" 256 "$work/icon-32-256.png" "-dither FloydSteinberg"
palette "$icons/verdanth-48.png" 256 "$work/icon-48-256.png" "-dither FloydSteinberg"
icotool -c -b 4 "$work/icon-32-16.png" -o "$icons/verdanth.ico"
icotool -c -b 4 "$work/icon-32-16.png" -b 8 "$work/icon-32-256.png" -b 8 "$work/icon-48-256.png" \
    -o "$icons/verdanth-window.ico"

# ---------------------------------------------------------------- check ---
check() {
    local got
    got=$(identify -format '%m %wx%h' "$1")
    if [ "$got" != "$2" ]; then
        echo "make-art: $1 is '$got', expected '$2'" >&2
        exit 1
    fi
}
check "$assets/banner.bmp" "BMP3 543x130"
check "$assets/banner@2x.bmp" "BMP3 1086x260"
check "$icons/arrow-down.png" "PNG 7x4"
for size in 16 32 48 64 128 256; do
    check "$icons/verdanth-$size.png" "PNG ${size}x${size}"
done
[ "$(icotool -l "$icons/verdanth.ico")" = "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16" ] ||
    { echo "make-art: verdanth.ico is not one 32 px image in 16 colours" >&2; exit 1; }
[ "$(icotool -l "$icons/verdanth-window.ico" | wc -l)" = 3 ] || { echo "make-art: verdanth-window.ico lacks an image" >&2; exit 1; }
echo "make-art: wrote assets/banner.bmp, assets/banner@2x.bmp and assets/icons/ (svg + 6 sizes; 2 Windows icons)"
