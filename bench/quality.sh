#!/usr/bin/env bash
# Picture quality of colour reduction, side by side with the pipelines users have without it.
#   bench/quality.sh [--fresh] [pictures...]   (default: ../shared/images/*.png and a gradient)
# For N = 16, 64 and 256, in full colour and in 64-colour mode (--64), every picture is reduced by
#   quillpix   quillpix pic.png --colors=N [--64]
#   im         ImageMagick -colors N, saved as an uncompressed palette BMP, then quillpix [--64]
#   pngquant   pngquant N, saved as an uncompressed palette BMP, then quillpix [--64]
#   remap      (64-colour mode) ImageMagick -remap onto the 64 colours with Floyd-Steinberg
#              (and -colors N when N is below 64), then quillpix --64
#   gimp       GIMP's Image > Mode > Indexed, optimum palette of N colours, Floyd-Steinberg
#              (in 64-colour mode with N of 64 or more: a custom palette of the 64 colours), then
#              quillpix
#   gimp-lb    the same with Floyd-Steinberg "reduced colour bleeding"
# and measured by bench/quality against the original, four figures a cell (lower is better):
#   blurred  the mean OKLab distance x 100 after a Gaussian blur (sigma 1 pixel, linear light)
#   eye      the eye model (S-CIELAB, mean CIEDE2000, a 320-pixel-wide screen under 13 degrees)
#   noise    pixel-level noise at 17 pixels a degree, lightness far above chroma (RMS, L* units)
#   worst    the blurred distance over the worst 24 x 24 region
# A second table sets `--dither=ordered` beside GIMP's positioned dithering. Under each table,
# the rows where some peer does better than quillpix on some figure, and by how much. A peer
# whose tool is missing is skipped; nothing is installed. Peers' results are kept in
# bench/data/quality/ and reused by the next run (only quillpix is run again) unless --fresh is
# given.
set -euo pipefail
cd "$(dirname "$0")/.."

fresh=false
if [ "${1:-}" = --fresh ]; then
  fresh=true
  shift
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_BENCH=ON -DQUILLPIX_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j2 --target quillpix quillview quality >/dev/null
bin=$(pwd)/build-bench
out=bench/data/quality
$fresh && rm -rf "$out"
mkdir -p "$out"

have_im=false have_pq=false have_gimp=false
command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick && have_im=true
command -v pngquant >/dev/null 2>&1 && have_pq=true
command -v gimp >/dev/null 2>&1 && have_gimp=true

pictures=("$@")
if [ ${#pictures[@]} -eq 0 ]; then
  pictures=(../shared/images/*.png)
  "$bin/bench/quality" --gradient "$out/gradient.png"
  pictures+=("$out/gradient.png")
fi

# The 64 colours of the 64-colour limit (8-bit values that convert to levels 0, 8, 16, 24), as
# a GIMP palette and as a strip of pixels for -remap.
cp bench/palettes/limit64.gpl "$out/palette64.gpl"
if $have_im && [ ! -f "$out/palette64.png" ]; then
  colours=$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ { printf "xc:rgb(%d,%d,%d) ", $1, $2, $3 }' \
    bench/palettes/limit64.gpl)
  # shellcheck disable=SC2086
  convert $colours +append "$out/palette64.png"
fi

# GIMP starts slowly: each of its settings reduces every picture in one session.
# gimp_batch <tag suffix> <n> <mode> <dither>
gimp_batch() {
  local suffix=$1 n=$2 mode=$3 dither=$4 pairs=() source
  for picture in "${pictures[@]}"; do
    tag="$(basename "$picture" .png)-$n-$mode-$suffix"
    [ -f "$out/$tag.png" ] || pairs+=("$picture" "$out/$tag.png")
  done
  [ ${#pairs[@]} -eq 0 ] && return
  if [ "$mode" = 64 ] && [ "$n" -ge 64 ]; then
    source=(--palette "$out/palette64.gpl")
  else
    source=(--colors "$n")
  fi
  bench/gimp_reduce.sh "${pairs[@]}" "${source[@]}" --dither "$dither" || true
}
if $have_gimp; then
  for n in 16 64 256; do
    for mode in full 64; do
      gimp_batch gimp "$n" "$mode" fs
      gimp_batch gimp-lb "$n" "$mode" fs-lowbleed
      gimp_batch gimp-pos "$n" "$mode" positioned
    done
  done
fi

# measure <original.png> <name> [quillpix switches...]: converts $out/<name>.bmp or .png and
# prints bench/quality's figures, or "-" when the peer's file is missing.
measure() {
  local original=$1 name=$2
  shift 2
  local input
  input=$(ls "$out/$name".bmp "$out/$name".png 2>/dev/null | head -n 1 || true)
  if [ -z "$input" ] || ! "$bin/quillpix" "$input" "$@" >"$out/$name.txt"; then
    echo "-"
    return
  fi
  "$bin/bench/quality" "$original" "$out/$name.vkm"
}

# The four figures of a cell: blurred / eye / noise / worst.
cell() {
  read -r blurred _ eye noise worst _ <<<"$1"
  if [ "$blurred" = - ]; then echo "-"; else printf '%.3f / %.3f / %.2f / %.2f' "$blurred" "$eye" "$noise" "$worst"; fi
}

# behind <row label> <ours> <peer name> <peer figures> ...: the figures on which a peer does
# better than ours, each with the best peer and its figure, or nothing when none does.
behind() {
  local label=$1 ours=$2
  shift 2
  awk -v label="$label" -v ours="$ours" -v peers="$*" 'BEGIN {
    split(ours, o, " "); if (o[1] == "-") exit
    n = split(peers, p, " ")
    split("blurred - eye noise worst", names, " ")
    line = ""
    for (f = 1; f <= 5; f++) {
      if (f == 2) continue
      best = o[f]; who = ""
      for (i = 1; i <= n; ) {
        name = p[i++]
        if (p[i] == "-") { i++; continue }
        v = p[i + f - 1]; i += 6
        if (v + 0 < best + 0) { best = v; who = name }
      }
      if (who != "") line = line sprintf(" %s %s %.3f against %.3f;", names[f], who, best, o[f])
    }
    if (line != "") print "- " label ":" line
  }'
}

reduced=()
ordered=()
losses=()
ordered_losses=()
for picture in "${pictures[@]}"; do
  base=$(basename "$picture" .png)
  for n in 16 64 256; do
    for mode in full 64; do
      cut=()
      [ "$mode" = 64 ] && cut=(--64)
      tag="$base-$n-$mode"
      cp "$picture" "$out/$tag-ours.png"
      ours=$(measure "$picture" "$tag-ours" --colors="$n" "${cut[@]}")
      cp "$picture" "$out/$tag-ordered.png"
      ours_ordered=$(measure "$picture" "$tag-ordered" --colors="$n" --dither=ordered "${cut[@]}")
      if $have_im && [ ! -f "$out/$tag-im.bmp" ]; then
        convert "$picture" -alpha off -colors "$n" -type Palette -compress None \
          "BMP3:$out/$tag-im.bmp"
      fi
      if $have_pq && $have_im && [ ! -f "$out/$tag-pq.bmp" ]; then
        pngquant --force --output "$out/$tag-pq-quant.png" "$n" "$picture" 2>/dev/null || true
        if [ -f "$out/$tag-pq-quant.png" ]; then
          convert "$out/$tag-pq-quant.png" -alpha off -type Palette -compress None \
            "BMP3:$out/$tag-pq.bmp"
        fi
      fi
      if $have_im && [ "$mode" = 64 ] && [ ! -f "$out/$tag-remap.bmp" ]; then
        reduce=()
        [ "$n" -lt 64 ] && reduce=(-colors "$n")
        convert "$picture" -alpha off -dither FloydSteinberg -remap "$out/palette64.png" \
          "${reduce[@]}" -type Palette -compress None "BMP3:$out/$tag-remap.bmp"
      fi
      im=$(measure "$picture" "$tag-im" "${cut[@]}")
      pq=$(measure "$picture" "$tag-pq" "${cut[@]}")
      rm="-"
      [ "$mode" = 64 ] && rm=$(measure "$picture" "$tag-remap" "${cut[@]}")
      gimp=$(measure "$picture" "$tag-gimp" "${cut[@]}")
      gimp_lb=$(measure "$picture" "$tag-gimp-lb" "${cut[@]}")
      gimp_pos=$(measure "$picture" "$tag-gimp-pos" "${cut[@]}")
      losses+=("$(behind "$base $n $mode" "$ours" im "$im" pngquant "$pq" remap "$rm" \
        gimp "$gimp" gimp-lb "$gimp_lb")")
      ordered_losses+=("$(behind "$base $n $mode" "$ours_ordered" gimp-positioned "$gimp_pos")")
      reduced+=("$(printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |' "$base" "$n" "$mode" \
        "$(cell "$ours")" "$(cell "$im")" "$(cell "$pq")" "$(cell "$rm")" "$(cell "$gimp")" \
        "$(cell "$gimp_lb")")")
      ordered+=("$(printf '| %s | %s | %s | %s | %s |' "$base" "$n" "$mode" \
        "$(cell "$ours_ordered")" "$(cell "$gimp_pos")")")
    done
  done
done

echo "Error diffusion and the peers (blurred OKLab x 100 / eye model CIEDE2000 / noise / worst"
echo "region; lower is better):"
echo
echo '| picture | N | mode | quillpix | im | pngquant | remap | gimp | gimp-lb |'
echo '|---|---|---|---|---|---|---|---|---|'
printf '%s\n' "${reduced[@]}"
echo
echo "Where a peer does better:"
printf '%s\n' "${losses[@]}" | grep . || echo "nowhere"
echo
echo "Ordered dithering against GIMP's positioned dithering:"
echo
echo '| picture | N | mode | quillpix ordered | gimp positioned |'
echo '|---|---|---|---|---|'
printf '%s\n' "${ordered[@]}"
echo
echo "Where GIMP's positioned dithering does better:"
printf '%s\n' "${ordered_losses[@]}" | grep . || echo "nowhere"
echo
echo "Files are in $out/."
