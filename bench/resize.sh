#!/usr/bin/env bash
# Sizing pictures with Lanczos-3 in linear light, side by side with ImageMagick in the same run.
#   bench/resize.sh [runs]      (default 5 timed runs of each command, alternating)
# Quality: every picture in ../shared/images and a 4096 x 4096 photo (coffee.png enlarged by
# ImageMagick, made once) are sized to 320 x 240, 256 x 192 and 640 x 480 on the crop that
# --fit=cover shows, rounded to whole pixels, by
#   quillpix     bench/resize <in> <out> --size=WxH --fit=stretch --crop=X,Y,W,H
#   ImageMagick  convert <in> -crop WxH+X+Y +repage -colorspace RGB -filter Lanczos \
#                  -resize WxH! -colorspace sRGB <out>
# and compared by `bench/resize --compare`: the mean and largest difference over 8-bit
# components (colour weighted by alpha, and alpha); the targets are a mean of at most 1 and a
# largest difference of at most 12.
# Speed: the 4096 x 4096 photo to 320 x 240, each whole command (reading and writing the PNGs
# included) timed in alternation, medians; quillpix's sizing alone as it reports it; peak
# resident memory from /usr/bin/time -v. Needs ImageMagick and /usr/bin/time; installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

command -v convert >/dev/null 2>&1 && convert -version 2>/dev/null | grep -q ImageMagick ||
  { echo "ImageMagick's convert is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_BENCH=ON -DQUILLPIX_TESTS=OFF \
  >/dev/null
cmake --build build-bench -j2 --target resize >/dev/null
resize=build-bench/bench/resize
out=bench/data/resize
mkdir -p "$out"
large="$out/photo-4096.png"
[ -f "$large" ] || convert ../shared/images/coffee.png -filter Lanczos -resize '4096x4096!' "$large"

# imagemagick <in> <crop X,Y,W,H> <WxH> <out>
imagemagick() {
  local x y w h
  IFS=, read -r x y w h <<<"$2"
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -colorspace RGB -filter Lanczos \
    -resize "$3!" -colorspace sRGB "$4"
}

printf '| %-15s | %-7s | %-16s | %9s | %7s |\n' picture size crop mean largest
printf '|%s|%s|%s|%s|%s|\n' ----------------- --------- ------------------ ----------- ---------
worst_mean=0 worst_largest=0
for picture in ../shared/images/*.png "$large"; do
  name=$(basename "$picture" .png)
  for size in 320x240 256x192 640x480; do
    crop=$("$resize" --cover-crop "$picture" "$size")
    "$resize" "$picture" "$out/ours.png" --size="$size" --fit=stretch --crop="$crop" >/dev/null
    imagemagick "$picture" "$crop" "$size" "$out/im.png"
    read -r mean largest _ < <("$resize" --compare "$out/ours.png" "$out/im.png")
    printf '| %-15s | %-7s | %-16s | %9s | %7s |\n' "$name" "$size" "$crop" "$mean" "$largest"
    worst_mean=$(awk -v a="$worst_mean" -v b="$mean" 'BEGIN { print (b > a ? b : a) }')
    worst_largest=$(awk -v a="$worst_largest" -v b="$largest" 'BEGIN { print (b > a ? b : a) }')
  done
done
echo "Worst mean $worst_mean (target <= 1), worst largest $worst_largest (target <= 12)."
echo

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_mb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { printf "%.1f", $2 / 1024 }'; }

crop=$("$resize" --cover-crop "$large" 320x240)
ours=() theirs=() sizing=()
for ((i = 0; i < runs; i++)); do
  start=$(now_ns)
  sizing+=("$("$resize" "$large" "$out/ours.png" --size=320x240 --fit=stretch --crop="$crop")")
  ours+=($(($(now_ns) - start)))
  start=$(now_ns)
  imagemagick "$large" "$crop" 320x240 "$out/im.png"
  theirs+=($(($(now_ns) - start)))
done
q=$(printf '%s\n' "${ours[@]}" | median)
p=$(printf '%s\n' "${theirs[@]}" | median)
s=$(printf '%s\n' "${sizing[@]}" | median)
ourPeak=$(peak_mb "$resize" "$large" "$out/ours.png" --size=320x240 --fit=stretch --crop="$crop")
IFS=, read -r x y w h <<<"$crop"
theirPeak=$(peak_mb convert "$large" -crop "${w}x${h}+${x}+${y}" +repage -colorspace RGB \
  -filter Lanczos -resize '320x240!' -colorspace sRGB "$out/im.png")
printf '| %-34s | %9s | %11s | %7s | %14s |\n' "4096 x 4096 to 320 x 240" quillpix ImageMagick ratio "peak MB (q/IM)"
printf '|%s|%s|%s|%s|%s|\n' ------------------------------------ ----------- ------------- --------- ----------------
printf '| %-34s | %9.3f | %11.3f | %7.2f | %14s |\n' "whole command, median of $runs (s)" \
  "$(awk -v n="$q" 'BEGIN { print n / 1e9 }')" "$(awk -v n="$p" 'BEGIN { print n / 1e9 }')" \
  "$(awk -v q="$q" -v p="$p" 'BEGIN { print q / p }')" "$ourPeak / $theirPeak"
printf '| %-34s | %9.3f | %11s | %7s | %14s |\n' "quillpix's sizing alone (s)" "$s" - - -
echo "Whole commands read the 4096 x 4096 PNG and write the result; the input alone is 64 MB"
echo "as 8-bit RGBA. Alternating runs; ratio = quillpix / ImageMagick."
