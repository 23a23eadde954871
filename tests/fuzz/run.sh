#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them one after the other for the given number
# of seconds in all (default 60): the end-to-end conversion target a third of the time, the four
# decoder targets (BMP, PNG, VKM, palette files) a sixth each. Each starts from the seeds of its
# kinds that make_seeds writes and the examples; the decoder targets, which run thousands of
# inputs a second, also from the files of ../shared/corpus where present (the end-to-end target,
# at about a dozen a second, would spend its whole share reading them).
# Every target runs even when one before it found something; the script then exits non-zero.
# Findings are kept in build-fuzz/findings/<target>/, what each target learnt in
# build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-60}"

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLPIX_FUZZ=ON -DQUILLPIX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target quillpix_fuzzer quillpix_bmp_fuzzer quillpix_png_fuzzer \
  quillpix_vkm_fuzzer quillpix_palette_fuzzer quillpix_fuzz_seeds >/dev/null

seeds=build-fuzz/seeds
rm -rf "$seeds"
./build-fuzz/quillpix_fuzz_seeds "$seeds"
cp examples/*.bmp "$seeds/bmp/"
# Copies the shared corpus's files whose names match $1 into the seed folder shared-$2.
copy_corpus() {
  mkdir -p "$seeds/shared-$2"
  [ -d ../shared/corpus ] || return 0
  find ../shared/corpus -type f -iname "$1" -print0 | while IFS= read -r -d '' file; do
    cp "$file" "$seeds/shared-$2/$(echo "$file" | tr '/' '_')"
  done
}
copy_corpus '*.bmp' bmp
copy_corpus '*.png' png
copy_corpus '*.vkm' vkm
for extension in gpl pal hex act; do copy_corpus "*.$extension" palette; done

# Each target: its executable and the seed folders it starts from. The palette target reads
# pictures and VKM files too, as --palette does.
targets=(conversion bmp png vkm palette)
declare -A executable=(
  [conversion]=quillpix_fuzzer [bmp]=quillpix_bmp_fuzzer [png]=quillpix_png_fuzzer
  [vkm]=quillpix_vkm_fuzzer [palette]=quillpix_palette_fuzzer
)
declare -A seedsOf=(
  [conversion]="bmp png palette vkm"
  [bmp]="bmp shared-bmp" [png]="png shared-png" [vkm]="vkm shared-vkm"
  [palette]="palette shared-palette png shared-png bmp shared-bmp vkm shared-vkm"
)
share_of() {
  local share
  if [ "$1" = conversion ]; then share=$((seconds / 3)); else share=$(((seconds - seconds / 3) / 4)); fi
  echo $((share > 0 ? share : 1))
}

summary=()
failed=()
for target in "${targets[@]}"; do
  share=$(share_of "$target")
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  folders=()
  for kind in ${seedsOf[$target]}; do folders+=("$seeds/$kind"); done
  log="build-fuzz/$target.log"
  echo "== fuzzing $target for $share seconds"
  status=0
  ASAN_OPTIONS=allocator_may_return_null=1 "./build-fuzz/${executable[$target]}" \
    -max_total_time="$share" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/findings/$target/" -print_final_stats=1 \
    "build-fuzz/corpus/$target" "${folders[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  summary+=("$(printf '%-10s %9s runs in %3s s, %6s a second' "$target" "${runs:-?}" "$share" \
    "${rate:-?}")")
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    failed+=("$target")
  fi
done

printf '%s\n' "${summary[@]}"
if [ "${#failed[@]}" -ne 0 ]; then
  for target in "${failed[@]}"; do
    echo "fuzzing $target found a fault: see build-fuzz/$target.log and build-fuzz/findings/$target/" >&2
  done
  exit 1
fi
