#!/usr/bin/env bash
# Runs two builds of the programs on the same cases and shows every output that differs:
#   bench/compare_runs.sh OLD_BIN_DIR NEW_BIN_DIR [--quick]
# Each directory holds built quillpix, quillview and quillpal, for instance Release trees of two
# commits:
#   mkdir ../old && git archive <commit> | tar -x -C ../old
#   cmake -S ../old -B ../old/build-rel -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_TESTS=OFF
#   cmake --build ../old/build-rel -j2
# A case copies its inputs into a fresh folder for each side and runs the same commands there
# with the same relative arguments, so reports that name files match. A run is identical when
# its standard output, standard error, exit status and the folder after it (every name, kind,
# mode and byte) are. Cases: every file of ../shared/corpus, every picture of ../shared/images
# and the seeded pictures of bench/random_pictures, each with a spread of switches; quillpal on
# sets of them and on palette files; quillview on the VKM files made; error cases.
# --quick takes a subset (about two minutes on 2 cores). Generated inputs, the case list and
# the folders of differing cases are kept under bench/data/compare/ (every case's folders with
# COMPARE_KEEP=1). Exit status: 0 when every run is identical, 1 when some differ, 2 when the
# comparison could not be made.
set -euo pipefail
trap 'exit 2' ERR
cd "$(dirname "$0")/.."
export LC_ALL=C

usage() {
  echo "usage: bench/compare_runs.sh OLD_BIN_DIR NEW_BIN_DIR [--quick]" >&2
  exit 2
}
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi
quick=false
if [ $# = 3 ]; then
  [ "$3" = --quick ] || usage
  quick=true
fi
for dir in "$1" "$2"; do
  for program in quillpix quillview quillpal; do
    [ -x "$dir/$program" ] || { echo "no $program in $dir" >&2; exit 2; }
  done
done
OLD_BIN=$(realpath "$1")
NEW_BIN=$(realpath "$2")
SHARED=../shared
if [ ! -d "$SHARED/corpus" ] || [ ! -d "$SHARED/images" ]; then
  echo "needs $SHARED/corpus and $SHARED/images" >&2
  exit 2
fi

DATA=bench/data/compare
mkdir -p bench/data
exec 9>bench/data/compare.lock
flock -n 9 || { echo "another bench/compare_runs.sh is running here" >&2; exit 2; }
RUNS=$(pwd)/$DATA/runs
PICTURES=$DATA/pictures
PALETTES=$DATA/palettes
CASES=$DATA/cases.tsv
export OLD_BIN NEW_BIN RUNS
started=$(date +%s)
step() { echo "== $* (at $(($(date +%s) - started)) s)"; }

step "building the picture generator in build-compare/"
cmake -S . -B build-compare -DCMAKE_BUILD_TYPE=Release -DQUILLPIX_BENCH=ON -DQUILLPIX_TESTS=OFF \
  >/dev/null
cmake --build build-compare -j2 --target random_pictures >/dev/null
rm -rf "$DATA"
mkdir -p "$RUNS" "$PICTURES" "$PALETTES"
random_count=300
if $quick; then random_count=60; fi
build-compare/bench/random_pictures "$PICTURES" "$PALETTES" "$random_count" 25

# ---- the cases

step "making the cases"
# One line a case, tab-separated: its id; its inputs, space-separated (a path, copied under its
# own name; path=name; @empty=name; @dir=name; - for none); then one command a field.
case_count=0
add() {
  case_count=$((case_count + 1))
  local words joined
  read -r -a words <<<"$1"  # split and joined again: no stray spaces
  joined="${words[*]}"
  shift
  local IFS=$'\t'
  printf 'c%05d\t%s\t%s\n' "$case_count" "${joined:--}" "$*" >>"$CASES"
}

# Where each palette that a --palette= names comes from.
declare -A palette_path
for file in "$PALETTES"/* "$SHARED"/corpus/palettes/gimp/*.gpl bench/palettes/*.gpl; do
  palette_path[$(basename "$file")]=$file
done

# The palette files that SWITCHES name, as inputs.
palette_inputs() {
  local word name
  for word in $1; do
    name=${word#--palette=}
    if [ "$name" != "$word" ] && [ -n "$name" ] && [ -n "${palette_path[$name]:-}" ]; then
      printf ' %s' "${palette_path[$name]}"
    fi
  done
}

# quillpix on one picture with SWITCHES; with "view", quillview then shows the VKM file made,
# as a PNG beside it and as a BMP.
convert_case() {
  local path=$1 switches=$2 view=${3:-}
  local name=${path##*/}
  local stem=${name#"${name%%[!.]*}"}
  stem=${stem%%.*}
  local commands=("quillpix $name${switches:+ $switches}")
  if [ "$view" = view ]; then
    commands+=("quillview $stem.vkm" "quillview $stem.vkm view.bmp")
  fi
  add "$path $(palette_inputs "$switches")" "${commands[@]}"
}

# The I-th of the other arguments, cycling.
pick() {
  local i=$1
  shift
  local list=("$@")
  printf '%s' "${list[$((i % ${#list[@]}))]}"
}

given_palettes=(jasc16.pal hex8.hex adobe12-clear3.act swatch12-clear2.png table40.bmp
  words16.vkm general16.gpl Default.gpl Ega.gpl gimp5.gpl hex64.hex adobe-plain.act
  colours-rgba.png words40.vkm)
# For each, a number of colours above its size, for --palette=P --colors=N.
declare -A above=([jasc16.pal]=32 [hex8.hex]=16 [adobe12-clear3.act]=20
  [swatch12-clear2.png]=16 [table40.bmp]=64 [words16.vkm]=24 [general16.gpl]=32
  [Default.gpl]=40 [Ega.gpl]=256 [gimp5.gpl]=8 [hex64.hex]=100 [adobe-plain.act]=256
  [colours-rgba.png]=48 [words40.vkm]=256)
formats=(gpl pal hex act png)

# Every corpus file (--quick: every ninth, fewer switches).
mapfile -t corpus < <(find "$SHARED/corpus" -type f | sort)
i=0
for path in "${corpus[@]}"; do
  i=$((i + 1))
  if $quick; then
    [ $((i % 9)) = 0 ] || continue
    convert_case "$path" "" view
    convert_case "$path" "--colors=16"
    convert_case "$path" "--64 --bg 5 --save-palette=p.$(pick $i "${formats[@]}")"
    palette=$(pick $((i / 9)) "${given_palettes[@]}")
    convert_case "$path" "--palette=$palette --colors=${above[$palette]}"
    continue
  fi
  convert_case "$path" "" view
  for switches in --64 --debug "--bg 5" --colors=2 --colors=256 "--colors=16 --64"; do
    convert_case "$path" "$switches"
  done
  convert_case "$path" "--colors=16" view
  if [ $((i % 4)) = 0 ]; then
    for switches in "--colors=2 --dither=none" "--colors=16 --dither=ordered" \
      "--colors=16 --dither=none" "--colors=256 --dither=ordered"; do
      convert_case "$path" "$switches"
    done
  fi
  for format in "${formats[@]}"; do convert_case "$path" "--save-palette=p.$format"; done
  format=$(pick $((i / 5)) "${formats[@]}")
  convert_case "$path" "--colors=$(pick $i 3 16 256) --save-palette=p.$format"
  palette=$(pick $i "${given_palettes[@]}")
  convert_case "$path" "--palette=$palette"
  palette=$(pick $((i + 5)) "${given_palettes[@]}")
  convert_case "$path" "--palette=$palette --colors=${above[$palette]}"
done

# Palette files: listed and converted by quillpal, given to quillpix.
mapfile -t palette_files < <(printf '%s\n' "$SHARED"/corpus/palettes/gimp/*.gpl "$PALETTES"/* \
  bench/palettes/*.gpl)
i=0
for path in "${palette_files[@]}"; do
  i=$((i + 1))
  if $quick && [ $((i % 6)) != 0 ]; then continue; fi
  name=${path##*/}
  add "$path" "quillpal $name" "quillpal $name -o x.gpl" "quillpal $name -o x.act" \
    "quillpal $name -o x.png" "quillpal $name --64 -o x.$(pick $((i + i / 6)) pal hex gpl)"
  for picture in "$SHARED/corpus/pngsuite/basn2c08.png" "$SHARED/corpus/bmpsuite/g/pal8.bmp"; do
    add "$picture $path" "quillpix ${picture##*/} --palette=$name" \
      "quillpix ${picture##*/} --palette=$name --dither=$(pick $i none ordered diffusion)"
  done
  if ! $quick; then
    add "$SHARED/images/awards.png $path" "quillpix awards.png --palette=$name --colors=256 --bg 0"
  fi
done

# The pictures of ../shared/images (--quick: the pixel art and one photo, a few switches each).
for path in "$SHARED"/images/*.png; do
  if $quick; then
    case ${path##*/} in
      awards.png)
        convert_case "$path" "--colors=16" view
        convert_case "$path" "--colors=256 --64 --dither=ordered"
        convert_case "$path" "--palette=swatch12-clear2.png --save-palette=p.pal" view
        ;;
      captain_dialog.png)
        convert_case "$path" "--colors=8 --dither=none --save-palette=p.png" view
        convert_case "$path" "--palette=words16.vkm --colors=24"
        ;;
      coffee.png)
        convert_case "$path" "--colors=256" view
        convert_case "$path" "--palette=general16.gpl --save-palette=p.act"
        ;;
    esac
    continue
  fi
  for switches in --colors=2 --colors=16 --colors=64 --colors=256 "--colors=16 --64" \
    "--colors=256 --64"; do
    convert_case "$path" "$switches" view
  done
  convert_case "$path" "--64"
  for colours in 16 256; do
    for dither in none ordered diffusion; do
      convert_case "$path" "--colors=$colours --dither=$dither"
    done
  done
  j=0
  for palette in "${given_palettes[@]}"; do
    j=$((j + 1))
    if $quick && [ $((j % 3)) != 0 ]; then continue; fi
    convert_case "$path" "--palette=$palette" view
  done
  convert_case "$path" "--palette=general16.gpl --colors=48"
  convert_case "$path" "--palette=hex8.hex --dither=ordered --64"
  j=0
  for format in "${formats[@]}"; do
    j=$((j + 1))
    convert_case "$path" "--colors=$(pick $j 256 16 64 32 8) --save-palette=p.$format --bg 0"
  done
  convert_case "$path" "--palette=jasc40.pal --save-palette=p.gpl"
done

# The random pictures: each plain, then with three of these in turn (--quick: two).
random_switches=(--colors=2 --colors=16 --colors=256 "--colors=5 --dither=none"
  "--colors=16 --dither=ordered" "--colors=64 --64" --64 "--bg 3" "--colors=16 --bg 0"
  "--colors=256 --dither=ordered --64" "--debug --colors=8" --palette=jasc16.pal
  --palette=adobe12-clear3.act "--palette=swatch12-clear2.png --colors=32"
  "--palette=hex8.hex --dither=ordered" "--palette=words16.vkm --dither=none"
  --palette=gimp256.gpl "--palette=table40.bmp --colors=64 --bg 1"
  "--colors=16 --save-palette=p.act" --save-palette=p.gpl "--colors=32 --save-palette=p.png"
  "--palette=gimp5.gpl --save-palette=p.pal" "--colors=3 --save-palette=p.hex --bg 2"
  "--palette=colours-rgba.png --64" "--colors=200 --debug")
mapfile -t randoms < <(find "$PICTURES" -type f | sort)
sets=3
if $quick; then sets=2; fi
i=0
for path in "${randoms[@]}"; do
  convert_case "$path" "" view
  for ((k = 0; k < sets; k++)); do
    convert_case "$path" "$(pick $((i * 7 + k * 11)) "${random_switches[@]}")"
  done
  i=$((i + 1))
done

# quillpal on a set of pictures with SWITCHES, writing OUT; the first three pictures then put
# onto that palette by quillpix.
set_case() {
  local switches=$1 out=$2
  shift 2
  local names=() commands path name
  for path in "$@"; do names+=("${path##*/}"); done
  commands=("quillpal $switches -o $out ${names[*]}")
  for name in "${names[@]:0:3}"; do commands+=("quillpix $name --palette=$out"); done
  add "$* $(palette_inputs "$switches")" "${commands[@]}"
}
sprites=("$SHARED"/images/{awards,captain_dialog,howto}.png)
mapfile -t clear_randoms < <(printf '%s\n' "${randoms[@]}" | grep -- '-t-' | head -n 12)
mapfile -t small_randoms < <(printf '%s\n' "${randoms[@]}" |
  grep -E -- '-([0-9]|1[0-9]|3[13])x' | head -n 20)
pngsuite_set=("$SHARED"/corpus/pngsuite/{basn3p01,basn3p02,basn3p04,basn3p08,tbrn2c08}.png)
tools_set=("$SHARED"/corpus/tools/im-bmp-palette-{grad16,pic208,rle-two2c}.bmp)
set_switches=(--colors=16 --colors=256 "--colors=16 --64" "--colors=32 --palette=jasc16.pal"
  "--colors=16 --bg 3" "--colors=8 --dither=ordered" "--colors=16 --dither=none"
  "--colors=64 --palette=adobe12-clear3.act" "--colors=4")
for ((k = 0; k < ${#set_switches[@]}; k++)); do
  if $quick && [ $((k % 3)) != 0 ]; then continue; fi
  switches=${set_switches[$k]}
  set_case "$switches" "set.$(pick $k "${formats[@]}")" "${sprites[@]}"
  set_case "$switches" "set.$(pick $((k + 1)) "${formats[@]}")" "${clear_randoms[@]}"
  set_case "$switches" "set.$(pick $((k + 2)) "${formats[@]}")" "${pngsuite_set[@]}"
  if $quick; then continue; fi
  set_case "$switches" "set.$(pick $((k + 3)) "${formats[@]}")" "${small_randoms[@]}"
  set_case "$switches" "set.$(pick $((k + 4)) "${formats[@]}")" "${tools_set[@]}"
done
if ! $quick; then
  set_case --colors=16 set.gpl "$SHARED/images/coffee.png" "$SHARED/images/chelsea.png"
fi
for format in "${formats[@]}"; do add "" "quillpal --64 -o limit.$format"; done

# Errors: missing, empty and folder inputs, bad switches, files that cannot be written.
pic=$SHARED/corpus/pngsuite/basn3p04.png
photo=$SHARED/corpus/pngsuite/basn2c08.png
for switches in "" --colors=16 --palette=hex8.hex; do
  palettes=$(palette_inputs "$switches")
  add "$palettes" "quillpix missing.png${switches:+ $switches}"
  add "@empty=empty.png $palettes" "quillpix empty.png${switches:+ $switches}"
  add "@empty=empty.bmp $palettes" "quillpix empty.bmp${switches:+ $switches}"
  add "@dir=folder.png $palettes" "quillpix folder.png${switches:+ $switches}"
done
add "" "quillpix"
add "$pic" "quillpix --64 basn3p04.png"
for switches in --colors=0 --colors=1 --colors=257 --colors=abc --colors= --colors=+16 \
  --colors=016 --dither=foo "--colors=16 --dither=Ordered" --bg "--bg x" "--bg -1" "--bg 300" \
  "--bg 5 5" "--colors=4 --bg 5" --palette=missing.gpl --palette= --save-palette=p.txt \
  --save-palette=basn3p04.png --save-palette=nowhere/p.gpl --save-palette= --foo "--64 --64" \
  "--palette=gimp5.gpl --bg 9" "--palette=jasc16.pal --colors=16" --palette=bad-line.gpl \
  --palette=bad-digit.hex --palette=too-many.hex --palette=short.act --palette=empty.gpl \
  "--debug --debug --colors=2"; do
  add "$pic $(palette_inputs "$switches")" "quillpix basn3p04.png $switches"
  if ! $quick; then add "$photo $(palette_inputs "$switches")" "quillpix basn2c08.png $switches"; fi
done
add "$pic @dir=basn3p04.vkm" "quillpix basn3p04.png"
add "$pic $pic=pic.vkm" "quillpix pic.vkm" "quillpix basn3p04.png --save-palette=basn3p04.vkm"
add "" "quillview" "quillview missing.vkm"
add "@empty=empty.vkm @dir=folder.vkm" "quillview empty.vkm" "quillview folder.vkm"
add "$pic" "quillview basn3p04.png"
add "$pic" "quillpix basn3p04.png" "quillview basn3p04.vkm basn3p04.vkm" \
  "quillview basn3p04.vkm v.txt" "quillview basn3p04.vkm nowhere/v.png" \
  "quillview basn3p04.vkm basn3p04.png"
add "$PALETTES/words16.vkm $PALETTES/words40.vkm" "quillview words16.vkm" \
  "quillview words40.vkm w.bmp"
add "" "quillpal" "quillpal missing.gpl" "quillpal --colors=16" "quillpal --colors=16 -o x.gpl"
add "$pic $photo" "quillpal --colors=16 basn3p04.png" \
  "quillpal --colors=16 -o x.txt basn3p04.png" \
  "quillpal --colors=16 -o basn3p04.png basn2c08.png basn3p04.png" \
  "quillpal --colors=0 -o x.gpl basn3p04.png" "quillpal --colors=300 -o x.gpl basn3p04.png" \
  "quillpal --colors=16 --bg 20 -o x.gpl basn3p04.png" \
  "quillpal --colors=16 -o x.gpl basn3p04.png missing.png" \
  "quillpal --colors=16 -o nowhere/x.gpl basn3p04.png" \
  "quillpal --colors=16 --dither=foo -o x.gpl basn3p04.png" \
  "quillpal --colors=16 -o x.gpl --bogus basn3p04.png"
add "$pic ${palette_path[jasc16.pal]} @empty=empty.png @dir=folder.png" \
  "quillpal --colors=16 --palette=jasc16.pal -o x.gpl basn3p04.png" \
  "quillpal --colors=8 --palette=missing.gpl -o x.gpl basn3p04.png" \
  "quillpal --colors=16 -o x.gpl empty.png" "quillpal --colors=16 -o x.gpl folder.png" \
  "quillpal empty.png" "quillpal folder.png" "quillpal jasc16.pal -o x.txt" \
  "quillpal jasc16.pal -o jasc16.pal"

# ---- running them

# Where files OLD and NEW first differ, and their lengths.
first_difference() {
  local at sizes
  at=$(cmp "$1" "$2" 2>&1 | sed -En 's/.* differ: (byte|char) ([0-9]+).*/\2/p
    s/.*EOF on .* after (byte|char) ([0-9]+).*/\2/p')
  sizes="old $(stat -c %s "$1") bytes, new $(stat -c %s "$2")"
  if cmp "$1" "$2" 2>&1 | grep -q EOF; then
    echo "the same up to the end of the shorter ($sizes)"
  else
    echo "first difference at byte ${at:-?} ($sizes)"
  fi
}

# What differs in run N of the case in DIR, a line each; nothing when the run is identical. A
# file is named for the run after which it first differs (or differs in another way).
compare_run() {
  local dir=$1 n=$2 old=$1/old/$2 new=$1/new/$2 before=/dev/null file a b
  if ! cmp -s "$old.status" "$new.status"; then
    echo "    exit status: old $(cat "$old.status"), new $(cat "$new.status")"
  fi
  if ! cmp -s "$old.out" "$new.out"; then
    echo "    standard output: $(first_difference "$old.out" "$new.out")"
    diff "$old.out" "$new.out" | head -n 8 | sed 's/^/      /'
  fi
  if ! cmp -s "$old.err" "$new.err"; then
    echo "    standard error: $(first_difference "$old.err" "$new.err")"
    diff "$old.err" "$new.err" | head -n 6 | sed 's/^/      /'
  fi
  diff "$old.files" "$new.files" | grep '^[<>]' >"$dir/$n.filediff" || true
  [ -s "$dir/$n.filediff" ] || return 0
  if [ "$n" != 0 ]; then before=$dir/$((n - 1)).filediff; fi
  while read -r file; do
    a=$dir/old/work/$file
    b=$dir/new/work/$file
    if [ -e "$a" ] && [ -e "$b" ]; then
      if [ "$(stat -c '%F %a' "$a")" != "$(stat -c '%F %a' "$b")" ]; then
        echo "    $file: old $(stat -c '%F %a' "$a"), new $(stat -c '%F %a' "$b")"
      elif [ -f "$a" ] && ! cmp -s "$a" "$b"; then
        echo "    file $file: $(first_difference "$a" "$b")"
      else
        echo "    file $file: differed after this run, not at the end of the case"
      fi
    elif [ -e "$a" ] || [ -e "$b" ]; then
      echo "    $file: only in $([ -e "$a" ] && echo old || echo new)"
    else
      echo "    $file: in one folder after this run, in neither at the end of the case"
    fi
  done < <(grep -vxF -f "$before" "$dir/$n.filediff" | sed -n 's|^[<>] [^ ]* [^ ]* \./||p' |
    sort -u)
}

# Runs the commands of a case line in a fresh folder for SIDE (old or new).
run_side() {
  local side=$1 inputs=$2 dir=$3 bin item n=0 command argv status
  shift 3
  if [ "$side" = old ]; then bin=$OLD_BIN; else bin=$NEW_BIN; fi
  mkdir -p "$dir/$side/work"
  for item in $inputs; do
    case $item in
      -) ;;
      @empty=*) : >"$dir/$side/work/${item#@empty=}" ;;
      @dir=*) mkdir -p "$dir/$side/work/${item#@dir=}" ;;
      *=*) cp --no-preserve=mode "${item%%=*}" "$dir/$side/work/${item#*=}" ;;
      *) cp --no-preserve=mode "$item" "$dir/$side/work/" ;;
    esac
  done
  pushd "$dir/$side/work" >/dev/null
  for command in "$@"; do
    read -r -a argv <<<"$command"
    status=0
    timeout 600 "$bin/${argv[0]}" "${argv[@]:1}" >"../$n.out" 2>"../$n.err" || status=$?
    echo "$status" >"../$n.status"
    # The folder after the run: kind, mode and name of each entry, a checksum of each file.
    find . -mindepth 1 -printf '%y %m %p\n' -type f -exec cksum {} + | sort >"../$n.files"
    n=$((n + 1))
  done
  popd >/dev/null
}

# Milliseconds since START, an $EPOCHREALTIME.
elapsed_ms() {
  local now=$EPOCHREALTIME
  echo $(((${now/./} - ${1/./}) / 1000))
}

# One case: both sides, then the comparison. Leaves RUNS/ID.result: "runs N ms M", a "what"
# line naming what differed for each differing run, then the report of the differences. The
# folders of a differing case are kept.
run_case() {
  local fields id inputs dir start=$EPOCHREALTIME report="" run_report tally="" n shown
  IFS=$'\t' read -r -a fields <<<"$1"
  id=${fields[0]}
  inputs=${fields[1]}
  dir=$RUNS/$id
  run_side old "$inputs" "$dir" "${fields[@]:2}"
  run_side new "$inputs" "$dir" "${fields[@]:2}"
  # Most cases are identical: one look at both folders settles them.
  if diff -rq "$dir/old" "$dir/new" >/dev/null 2>&1; then
    echo "runs $((${#fields[@]} - 2)) ms $(elapsed_ms "$start")" >"$dir.result"
    [ -n "${COMPARE_KEEP:-}" ] || rm -rf "$dir"
    return
  fi
  for ((n = 0; n < ${#fields[@]} - 2; n++)); do
    run_report=$(compare_run "$dir" "$n")
    [ -n "$run_report" ] || continue
    report+="  run $((n + 1)): ${fields[$((n + 2))]}"$'\n'"$run_report"$'\n'
    tally+="what"
    if grep -q '^    exit status' <<<"$run_report"; then tally+=" status"; fi
    if grep -q '^    standard output' <<<"$run_report"; then tally+=" stdout"; fi
    if grep -q '^    standard error' <<<"$run_report"; then tally+=" stderr"; fi
    if grep -qv -e '^    exit status' -e '^    standard' -e '^      ' <<<"$run_report"; then
      tally+=" files"
    fi
    tally+=$'\n'
  done
  read -r -a shown <<<"$inputs"
  if [ ${#shown[@]} -gt 3 ]; then shown=("${shown[@]:0:3}" "and $((${#shown[@]} - 3)) more"); fi
  {
    echo "runs $((${#fields[@]} - 2)) ms $(elapsed_ms "$start")"
    printf '%s' "$tally"
    if [ -n "$report" ]; then
      echo "case $id (inputs: ${shown[*]}), kept in ${dir#"$PWD"/}"
      printf '%s' "$report"
    fi
  } >"$dir.result"
  [ -n "$report" ] || [ -n "${COMPARE_KEEP:-}" ] || rm -rf "$dir"
}
export -f first_difference compare_run run_side elapsed_ms run_case

step "running $case_count cases, two at a time"
run_started=$(date +%s)
xargs -d '\n' -P 2 -n 8 bash -c 'for line; do run_case "$line"; done' _ <"$CASES"
finished=$(date +%s)

# ---- the summary

RESULTS=$DATA/results.txt
find "$RUNS" -name '*.result' | sort | xargs cat >"$RESULTS"
runs=$(awk '/^runs / { sum += $2 } END { print sum }' "$RESULTS")
DIFFERENCES=$DATA/differences.txt
grep -v -e '^runs ' -e '^what' "$RESULTS" >"$DIFFERENCES" || true
differing=$(grep -c '^  run ' "$DIFFERENCES" || true)
differing_cases=$(grep -c '^case ' "$DIFFERENCES" || true)
if [ "$differing" -gt 0 ]; then
  echo
  echo "Differences:"
  head -n 300 "$DIFFERENCES"
  lines=$(wc -l <"$DIFFERENCES")
  if [ "$lines" -gt 300 ]; then echo "... $((lines - 300)) more lines in $DIFFERENCES"; fi
  echo
  awk '/^what/ { for (i = 2; i <= NF; i++) count[$i]++ }
    END { printf "Differing runs by what differed: exit status %d, standard output %d, " \
            "standard error %d, files %d\n",
            count["status"], count["stdout"], count["stderr"], count["files"] }' "$RESULTS"
fi
echo
awk -F '\t' '{ for (i = 3; i <= NF; i++) { split($i, word, " "); count[word[1]]++ } }
  END { printf "Cases: %d; runs compared: %d (quillpix %d, quillview %d, quillpal %d)\n",
          NR, runs, count["quillpix"], count["quillview"], count["quillpal"] }' \
  runs="$runs" "$CASES"
echo "Identical: $((runs - differing)) of $runs runs;" \
  "$differing runs in $differing_cases cases differ"
echo "Time: $((finished - run_started)) s running the cases, $((finished - started)) s in all"
if [ "$differing" = 0 ]; then exit 0; else exit 1; fi
