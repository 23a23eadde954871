#!/usr/bin/env bash
# Photos mapped onto a palette the user gives, side by side with the tools users have for it:
#   bench/given_palette.sh [--fresh] [runs] [photos...]
#     (default: 5 timing runs; the photos of ../shared/images)
# Two palettes: bench/palettes/general16.gpl (16 colours for all kinds of pictures) and the 64
# colours of the 64-colour limit. Each photo is mapped onto each by
#   quillpix   quillpix photo.png --palette=P
#   remap      ImageMagick -dither FloydSteinberg -remap P, saved as a palette BMP, then quillpix
#   gimp       GIMP's Image > Mode > Indexed with the custom palette P, Floyd-Steinberg, then
#              quillpix
#   gimp-lb    the same with Floyd-Steinberg "reduced colour bleeding"
# and measured by bench/quality against the photo: blurred OKLab x 100 / eye model CIEDE2000,
# lower is better. A second table times quillpix against convert -remap on the photo, as it is
# and scaled to 2048 x 2048 (median of the runs, the two commands alternating). A peer whose
# tool is missing is skipped; nothing is installed. Peers' results are kept in
# bench/data/given/ and reused unless --fresh is given.
set -euo pipefail
cd "$(dirname "$0")/.."

fresh=false
if [ "${1:-}" = --fresh ]; then
  fresh=true
  shift
fi
runs=5
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_BENCH=ON -DQUILLPIX_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j --target quillpix quality >/dev/null
bin=$(pwd)/build-bench
out=bench/data/given
$fresh && rm -rf "$out"
mkdir -p "$out"

have_im=false have_gimp=false
command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick && have_im=true
command -v gimp >/dev/null 2>&1 && have_gimp=true

photos=("$@")
if [ ${#photos[@]} -eq 0 ]; then
  for name in coffee chelsea retina ihc; do
    [ -f "../shared/images/$name.png" ] && photos+=("../shared/images/$name.png")
  done
fi
[ ${#photos[@]} -gt 0 ] || { echo "no photos given and none in ../shared/images"; exit 1; }

# The palettes as GIMP palettes (quillpix and GIMP read them) and as a strip of pixels
# (ImageMagick's -remap reads a picture).
cp bench/palettes/general16.gpl bench/palettes/limit64.gpl "$out/"
palettes=(general16 limit64)
if $have_im; then
  for palette in "${palettes[@]}"; do
    colours=$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ { printf "xc:rgb(%d,%d,%d) ", $1, $2, $3 }' \
      "$out/$palette.gpl")
    # shellcheck disable=SC2086
    convert $colours +append "$out/$palette.png"
  done
fi

# GIMP starts slowly: each palette and dithering maps every photo in one session.
if $have_gimp; then
  for palette in "${palettes[@]}"; do
    for peer in gimp gimp-lb; do
      dither=fs
      [ $peer = gimp-lb ] && dither=fs-lowbleed
      pairs=()
      for photo in "${photos[@]}"; do
        tag="$(basename "$photo" .png)-$palette-$peer"
        [ -f "$out/$tag.png" ] || pairs+=("$photo" "$out/$tag.png")
      done
      [ ${#pairs[@]} -eq 0 ] && continue
      bench/gimp_reduce.sh "${pairs[@]}" --palette "$out/$palette.gpl" --dither "$dither" || true
    done
  done
fi

# measure <photo> <name> [quillpix switches...]: converts $out/<name>.bmp or .png and prints
# "blurred / eye", or "-" when the peer's file is missing.
measure() {
  local photo=$1 name=$2
  shift 2
  local input
  input=$(ls "$out/$name".bmp "$out/$name".png 2>/dev/null | head -n 1 || true)
  if [ -z "$input" ] || ! "$bin/quillpix" "$input" "$@" >"$out/$name.txt"; then
    echo "-"
    return
  fi
  "$bin/bench/quality" "$photo" "$out/$name.vkm" | awk '{ print $1 " / " $3 }'
}

echo "Photos mapped onto a given palette (blurred OKLab x 100 / eye model CIEDE2000; lower is"
echo "better):"
echo
echo '| photo | palette | quillpix | remap | gimp | gimp-lb |'
echo '|---|---|---|---|---|---|'
for photo in "${photos[@]}"; do
  base=$(basename "$photo" .png)
  for palette in "${palettes[@]}"; do
    tag="$base-$palette"
    cp "$photo" "$out/$tag-ours.png"
    ours=$(measure "$photo" "$tag-ours" --palette="$out/$palette.gpl")
    if $have_im && [ ! -f "$out/$tag-remap.bmp" ]; then
      convert "$photo" -alpha off -dither FloydSteinberg -remap "$out/$palette.png" \
        -type Palette -compress None "BMP3:$out/$tag-remap.bmp"
    fi
    printf '| %s | %s | %s | %s | %s | %s |\n' "$base" "$palette" "$ours" \
      "$(measure "$photo" "$tag-remap")" "$(measure "$photo" "$tag-gimp")" \
      "$(measure "$photo" "$tag-gimp-lb")"
  done
done
echo

$have_im || { echo "ImageMagick is missing: no timing."; exit 0; }
now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
large="$out/photo-2048.png"
[ -f "$large" ] || "$bin/bench/quality" --scale "${photos[0]}" 2048 2048 "$large"
echo "Time to map onto the palette (median of $runs runs; remap writes a PNG):"
echo
echo '| picture | palette | quillpix s | convert -remap s | ratio |'
echo '|---|---|---|---|---|'
for picture in "${photos[0]}" "$large"; do
  cp "$picture" "$out/timed.png"
  size=$(identify -format '%wx%h' "$picture")
  for palette in "${palettes[@]}"; do
    ours=() theirs=()
    for ((i = 0; i < runs; i++)); do
      start=$(now_ns); "$bin/quillpix" "$out/timed.png" --palette="$out/$palette.gpl" >/dev/null
      ours+=($(($(now_ns) - start)))
      start=$(now_ns)
      convert "$picture" -dither FloydSteinberg -remap "$out/$palette.png" "$out/timed-remap.png"
      theirs+=($(($(now_ns) - start)))
    done
    a=$(printf '%s\n' "${ours[@]}" | median)
    b=$(printf '%s\n' "${theirs[@]}" | median)
    printf '| %s %s | %s | %s | %s | %s |\n' "$(basename "$picture" .png)" "$size" "$palette" \
      "$(seconds "$a")" "$(seconds "$b")" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
  done
done
echo
echo "Files are in $out/."
