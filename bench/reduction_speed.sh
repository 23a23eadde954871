#!/usr/bin/env bash
# Time of colour reduction against the peers, whole processes, paired in one run:
#   --colors=N     against pngquant N (its default speed and dithering) on the same picture
#   --palette=P    against ImageMagick `convert in.png -dither FloydSteinberg -remap P out.png`
# Usage:
#   bench/reduction_speed.sh [--runs R] [--colors "2 16 ..."] [--sizes "320x240 ..."]
#                            [--dithers "diffusion ..."] [photo.png]
# Defaults: 5 runs, N of 2 3 4 6 8 12 16 24 32 33 48 64 96 128 192 256, sizes 320x240,
# 512x512 and 2048x2048, every dither, ../shared/images/coffee.png. Each row runs the two
# commands in turn, R times, and gives the median wall time of each and their ratio; "holds" is
# yes when quillpix takes at most half the peer's time. Needs pngquant and ImageMagick (a
# missing peer's rows are skipped); installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
colours="2 3 4 6 8 12 16 24 32 33 48 64 96 128 192 256"
sizes="320x240 512x512 2048x2048"
dithers="diffusion ordered none"
photo=../shared/images/coffee.png
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --colors) colours=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --dithers) dithers=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) photo=$1; shift ;;
  esac
done
[ -f "$photo" ] || { echo "no picture at $photo"; exit 1; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_BENCH=ON -DQUILLPIX_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j2 --target quillpix quality >/dev/null
bin=build-bench
out=bench/data/speed
mkdir -p "$out"
have_pq=false have_im=false
command -v pngquant >/dev/null 2>&1 && have_pq=true
command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick && have_im=true

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# paired <ours command...> -- <peer command...>: runs the two in turn $runs times and prints
# "ours peer ratio holds".
paired() {
  local ours=() peer=() a=() b=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  for ((i = 0; i < runs; i++)); do
    local start
    start=$(now_ns); "${ours[@]}" >/dev/null 2>&1; a+=($(($(now_ns) - start)))
    start=$(now_ns); "${peer[@]}" >/dev/null 2>&1; b+=($(($(now_ns) - start)))
  done
  local x y
  x=$(printf '%s\n' "${a[@]}" | median)
  y=$(printf '%s\n' "${b[@]}" | median)
  awk -v x="$x" -v y="$y" 'BEGIN {
    printf "%.3f s | %.3f s | %.2f | %s", x / 1e9, y / 1e9, x / y, (x <= y / 2 ? "yes" : "no") }'
}

name=$(basename "$photo" .png)
if $have_pq; then
  echo "--colors=N against pngquant N (median of $runs alternating runs of each):"
  echo
  echo '| picture | N | dither | quillpix | pngquant | ratio | holds |'
  echo '|---|---|---|---|---|---|---|'
  for size in $sizes; do
    picture="$out/$name-$size.png"
    [ -f "$picture" ] || "$bin/bench/quality" --scale "$photo" "${size%x*}" "${size#*x}" "$picture"
    for n in $colours; do
      for dither in $dithers; do
        printf '| %s %s | %s | %s | %s |\n' "$name" "$size" "$n" "$dither" \
          "$(paired "$bin/quillpix" "$picture" --colors="$n" --dither="$dither" -- \
            pngquant --force --output "$out/pq.png" "$n" "$picture")"
      done
    done
  done
  echo
fi

if $have_im; then
  # The 16 colours of bench/palettes/general16.gpl and the 64 of the 64-colour limit, as GIMP
  # palettes for quillpix and as a strip of pixels for -remap.
  cp bench/palettes/general16.gpl bench/palettes/limit64.gpl "$out/"
  for palette in general16 limit64; do
    colours=$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ { printf "xc:rgb(%d,%d,%d) ", $1, $2, $3 }' \
      "$out/$palette.gpl")
    # shellcheck disable=SC2086
    convert $colours +append "$out/$palette.png"
  done
  picture="$out/$name-320x240.png"
  [ -f "$picture" ] || "$bin/bench/quality" --scale "$photo" 320 240 "$picture"
  echo "--palette=P against convert -dither FloydSteinberg -remap P (median of $runs runs):"
  echo
  echo '| picture | palette | dither | quillpix | convert -remap | ratio | holds |'
  echo '|---|---|---|---|---|---|---|'
  for palette in general16 limit64; do
    for dither in $dithers; do
      printf '| %s 320x240 | %s | %s | %s |\n' "$name" "$palette" "$dither" \
        "$(paired "$bin/quillpix" "$picture" --palette="$out/$palette.gpl" --dither="$dither" -- \
          convert "$picture" -dither FloydSteinberg -remap "$out/$palette.png" "$out/remap.png")"
    done
  done
  echo
fi
echo "Wall time of whole processes on this machine; ratio = quillpix / peer."
