#!/usr/bin/env bash
# Draws the README's pictures of colour reduction from the files bench/quality.sh leaves in
# bench/data/quality/ (run it first): the same crop of the original and of each result, side by
# side, enlarged twice with square pixels.
#   bench/pictures.sh      writes docs/reduce-*.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=bench/data/quality
bin=build-bench
command -v convert >/dev/null || { echo "needs ImageMagick's convert" >&2; exit 1; }

# panel <picture> <crop WxH+X+Y> <target.png> <result>...: the original, then each result
# (a VKM file of $out, shown through quillview), cropped and enlarged.
panel() {
  local picture=$1 crop=$2 target=$3
  shift 3
  local parts=() tmp
  tmp=$(mktemp -d)
  convert "../shared/images/$picture.png" -background black -alpha remove -crop "$crop" +repage \
    -scale 200% "$tmp/0.png"
  parts+=("$tmp/0.png")
  local i=1
  for result in "$@"; do
    "$bin/quillview" "$out/$result.vkm" "$tmp/$i-full.png" >/dev/null
    convert "$tmp/$i-full.png" -crop "$crop" +repage -scale 200% "$tmp/$i.png"
    parts+=("$tmp/$i.png")
    i=$((i + 1))
  done
  convert "${parts[@]}" +append "$target"
  rm -rf "$tmp"
}

panel chelsea 220x160+60+80 docs/reduce-chelsea-16.png chelsea-16-full-ours chelsea-16-full-pq \
  chelsea-16-full-gimp
panel coffee 220x160+190+120 docs/reduce-coffee-64.png coffee-256-64-ours coffee-256-64-gimp
panel starfield 160x120+150+140 docs/reduce-starfield-16-64.png starfield-16-64-ours \
  starfield-16-64-gimp starfield-16-64-remap
echo "written: docs/reduce-chelsea-16.png docs/reduce-coffee-64.png docs/reduce-starfield-16-64.png"
