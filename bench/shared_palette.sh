#!/usr/bin/env bash
# One palette for a set of pictures: quillpal beside what users do without it.
#   bench/shared_palette.sh [runs]     (default 3 timing runs)
# Sets from ../shared/images: the pixel-art pictures together; the photos together; one photo
# cut into six tiles. For N = 16 and 256, in full colour and in 64-colour mode, each set gets one
# palette by
#   quillpal   quillpal --colors=N [--64] -o set.gpl PICTURES, then quillpix PICTURE --palette=set.gpl
#   im         ImageMagick: the set stitched with +append, -colors N -unique-colors for the
#              palette, each picture -remap'ed onto it with Floyd-Steinberg, then quillpix [--64]
#   pngquant   the same, the stitched picture reduced by pngquant N instead
# and every picture is measured by bench/quality against its original: blurred OKLab x 100 and
# the eye model (CIEDE2000), each as the mean over the set's pictures and the worst picture.
# A second table times whole jobs: 100 sprites of 64 x 64 (tiles of howto.png) and 10 pictures
# of 640 x 480 (the photos, scaled and cropped), quillpal and quillpix against ImageMagick's
# +append, -colors -unique-colors and -remap of each. Installs nothing; skips missing peers.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_BENCH=ON -DQUILLPIX_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j --target quillpix quillpal quality >/dev/null
bin=$(pwd)/build-bench
out=bench/data/shared
mkdir -p "$out"
images=../shared/images
[ -d "$images" ] || { echo "no pictures at $images"; exit 1; }
have_im=false have_pq=false
command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick && have_im=true
command -v pngquant >/dev/null 2>&1 && have_pq=true
$have_im || { echo "ImageMagick is needed to cut the tiles and for the peers"; exit 1; }

# The sets: name and pictures.
mkdir -p "$out/tiles"
[ -f "$out/tiles/coffee-5.png" ] ||
  convert "$images/coffee.png" -crop 3x2@ +repage "$out/tiles/coffee-%d.png"
declare -A sets
sets[pixel-art]="$images/awards.png $images/captain_dialog.png $images/howto.png"
sets[photos]="$images/coffee.png $images/chelsea.png $images/retina.png $images/ihc.png"
sets[tiles]=$(ls "$out"/tiles/coffee-*.png | tr '\n' ' ')

# measure <original> <vkm>: "blurred eye"
measure() { "$bin/bench/quality" "$1" "$2" | awk '{ print $1, $3 }'; }

# summary <file of "blurred eye" lines>: mean and worst of each
summary() {
  awk '{ b += $1; e += $2; if ($1 > wb) wb = $1; if ($2 > we) we = $2; n++ }
       END { printf "%.3f | %.3f | %.3f | %.3f", b / n, wb, e / n, we }' "$1"
}

# peer_palette <set> <n> <tool> <palette.png>: the stitched set reduced to n colours.
peer_palette() {
  local set=$1 n=$2 tool=$3 palette=$4 stitched="$out/$1-stitched.png"
  # shellcheck disable=SC2086
  [ -f "$stitched" ] || convert ${sets[$set]} -background none +append "$stitched"
  if [ "$tool" = im ]; then
    convert "$stitched" -colors "$n" -unique-colors "$palette"
  else
    pngquant --force --output "$out/pq-quant.png" "$n" "$stitched" 2>/dev/null || return 1
    convert "$out/pq-quant.png" -unique-colors "$palette"
  fi
}

echo "One palette for a set (blurred OKLab x 100 and eye model CIEDE2000, mean over the set's"
echo "pictures and worst picture; lower is better):"
echo
echo '| set | N | mode | pipeline | blurred mean | blurred worst | eye mean | eye worst |'
echo '|---|---|---|---|---|---|---|---|'
for set in pixel-art photos tiles; do
  for n in 16 256; do
    for mode in full 64; do
      cut=()
      [ "$mode" = 64 ] && cut=(--64)
      pipelines=(quillpal im)
      $have_pq && pipelines+=(pngquant)
      for pipeline in "${pipelines[@]}"; do
        work="$out/$set-$n-$mode-$pipeline"
        rm -rf "$work"
        mkdir -p "$work"
        scores="$work/scores.txt"
        : >"$scores"
        if [ "$pipeline" = quillpal ]; then
          # shellcheck disable=SC2086
          "$bin/quillpal" --colors="$n" "${cut[@]}" -o "$work/set.gpl" ${sets[$set]} >"$work/quillpal.txt"
        else
          peer_palette "$set" "$n" "$pipeline" "$work/palette.png" || continue
        fi
        for picture in ${sets[$set]}; do
          base=$(basename "$picture" .png)
          if [ "$pipeline" = quillpal ]; then
            cp "$picture" "$work/$base.png"
            "$bin/quillpix" "$work/$base.png" --palette="$work/set.gpl" "${cut[@]}" >/dev/null
          else
            convert "$picture" -dither FloydSteinberg -remap "$work/palette.png" "PNG8:$work/$base.png"
            "$bin/quillpix" "$work/$base.png" "${cut[@]}" >/dev/null
          fi
          measure "$picture" "$work/$base.vkm" >>"$scores"
        done
        echo "| $set | $n | $mode | $pipeline | $(summary "$scores") |"
      done
    done
  done
done
echo

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e9 }'; }
mkdir -p "$out/sprites" "$out/screens"
[ -f "$out/sprites/s-099.png" ] ||
  convert "$images/howto.png" -crop 64x64 +repage "$out/sprites/s-%03d.png"
sprites=$(ls "$out"/sprites/s-*.png | head -n 100)
if [ ! -f "$out/screens/p-9.png" ]; then
  i=0
  for picture in coffee chelsea retina ihc starfield; do
    for gravity in NorthWest SouthEast; do
      convert "$images/$picture.png" -resize 800x600^ -gravity "$gravity" -extent 640x480 \
        "$out/screens/p-$i.png"
      i=$((i + 1))
    done
  done
fi
screens=$(ls "$out"/screens/p-*.png)

# ours <n> <pictures...> / theirs <n> <pictures...>: the whole job, palette and every picture.
ours() {
  local n=$1
  shift
  "$bin/quillpal" --colors="$n" -o "$out/job.gpl" "$@" >/dev/null
  for picture in "$@"; do "$bin/quillpix" "$picture" --palette="$out/job.gpl" >/dev/null; done
}
theirs() {
  local n=$1
  shift
  convert "$@" -background none +append -colors "$n" -unique-colors "$out/job-palette.png"
  for picture in "$@"; do
    convert "$picture" -dither FloydSteinberg -remap "$out/job-palette.png" "PNG8:$out/job-out.png"
  done
}
echo "Whole jobs, palette and every picture mapped (median of $runs runs, alternating):"
echo
echo '| job | N | quillpal + quillpix s | ImageMagick s | ratio |'
echo '|---|---|---|---|---|'
for job in sprites screens; do
  [ "$job" = sprites ] && files=$sprites || files=$screens
  for n in 16 256; do
    a=() b=()
    for ((r = 0; r < runs; r++)); do
      # shellcheck disable=SC2086
      start=$(now_ns); ours "$n" $files; a+=($(($(now_ns) - start)))
      # shellcheck disable=SC2086
      start=$(now_ns); theirs "$n" $files; b+=($(($(now_ns) - start)))
    done
    ma=$(printf '%s\n' "${a[@]}" | median)
    mb=$(printf '%s\n' "${b[@]}" | median)
    count=$(echo $files | wc -w)
    label="$count sprites 64x64"
    [ "$job" = screens ] && label="$count pictures 640x480"
    printf '| %s | %s | %s | %s | %s |\n' "$label" "$n" "$(seconds "$ma")" "$(seconds "$mb")" \
      "$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", a / b }')"
  done
done
echo
echo "quillpal alone on the sprites (the palette, without mapping):"
for n in 16 256; do
  # shellcheck disable=SC2086
  start=$(now_ns); "$bin/quillpal" --colors="$n" -o "$out/job.gpl" $sprites >/dev/null
  echo "  N = $n: $(seconds $(($(now_ns) - start))) s"
done
echo
echo "Files are in $out/."
