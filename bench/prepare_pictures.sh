#!/usr/bin/env bash
# Draws the README's before/after pictures of preparing a picture: a photo sized to 320 x 240
# (cover), the same with contrast and saturation raised, and a round picture sized for a 320 x 200
# mode of 5:6 pixels with --pixel-aspect=5:6 against 1:1, both shown as that screen shows them
# (each pixel 6/5 as tall as wide). Every result is converted to 256 colours and shown through
# quillview.
#   bench/prepare_pictures.sh [BUILD]   (BUILD holds quillpix and quillview; default build-bench)
# writes docs/prepare-cover.png and docs/prepare-pixel-shape.png
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build-bench}
command -v convert >/dev/null || { echo "needs ImageMagick's convert" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shown <picture> <name> <switch>...: the picture converted with the switches, as quillview
# renders the VKM file, in $tmp/<name>.png.
shown() {
  local picture=$1 name=$2
  shift 2
  "$bin/quillpix" "../shared/images/$picture.png" --colors=256 --output="$tmp/$name.vkm" "$@" \
    >/dev/null
  "$bin/quillview" "$tmp/$name.vkm" "$tmp/$name.png" >/dev/null
}

# The original scaled to the same height beside the two results.
convert ../shared/images/coffee.png -resize x240 "$tmp/coffee-original.png"
shown coffee cover --size=320x240
shown coffee punchy --size=320x240 --contrast=15 --saturation=130
convert "$tmp/coffee-original.png" "$tmp/cover.png" "$tmp/punchy.png" -bordercolor white \
  -border 4 +append docs/prepare-cover.png

# On a screen of 5:6 pixels a 320 x 200 picture fills a 4:3 screen: shown at 320 x 240.
shown retina square --size=320x200 --fit=contain
shown retina aspect --size=320x200 --fit=contain --pixel-aspect=5:6
for name in square aspect; do
  convert "$tmp/$name.png" -filter point -resize '320x240!' "$tmp/$name-screen.png"
done
convert "$tmp/square-screen.png" "$tmp/aspect-screen.png" -bordercolor white -border 4 +append \
  docs/prepare-pixel-shape.png
echo "written: docs/prepare-cover.png docs/prepare-pixel-shape.png"
