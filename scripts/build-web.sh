#!/bin/sh
# Builds quillpix studio, the page that runs the engine compiled to WebAssembly:
#   scripts/build-web.sh [--tests] [FOLDER]
# writes FOLDER/quillpix-studio.html (FOLDER is build-web by default), the whole page in one file
# that works opened straight from disk. --tests also builds the engine's tests for Node
# (FOLDER/engine/web/quillpix_engine_tests.js). Needs what scripts/install-deps.sh --web installs;
# nothing is downloaded.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tests=OFF
if [ "${1:-}" = "--tests" ]; then
  tests=ON
  shift
fi
case "${1:-}" in
  -*) echo "usage: $0 [--tests] [FOLDER]" >&2; exit 2 ;;
esac
out=${1:-$root/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${QUILLPIX_WEB_JOBS:-2}

fail() {
  echo "$0: $1" >&2
  exit 1
}
command -v emcmake >/dev/null 2>&1 ||
  fail "emcmake not found: scripts/install-deps.sh --web installs Emscripten"
command -v node >/dev/null 2>&1 || fail "node not found: scripts/install-deps.sh --web installs it"
for header in zlib/zlib.h libpng/png.h; do
  [ -f "$root/web/third_party/$header" ] ||
    fail "web/third_party/$header is missing: scripts/install-deps.sh --web unpacks it"
done
# Debian's Emscripten runs its JavaScript tools with the node on the PATH; a node that is not
# Debian's finds their modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# Configure output is kept out of the way unless it fails.
quietly() {
  log="$out/last-configure.log"
  "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}

echo "== zlib and libpng for WebAssembly"
quietly emcmake cmake -S "$root/web/deps" -B "$out/deps" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$out/deps/prefix"
cmake --build "$out/deps" -j"$jobs"
quietly cmake --install "$out/deps"

echo "== the engine"
prefix="$out/deps/prefix"
quietly emcmake cmake -S "$root" -B "$out/engine" -DCMAKE_BUILD_TYPE=Release \
  -DQUILLPIX_TESTS=OFF -DQUILLPIX_ENGINE_TESTS="$tests" \
  -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
targets="quillpix_engine"
[ "$tests" = ON ] && targets="$targets quillpix_engine_tests"
# shellcheck disable=SC2086  # one word a target
cmake --build "$out/engine" -j"$jobs" --target $targets

echo "== the page"
node "$root/web/assemble.mjs" "$out/engine/web/quillpix_engine.js" "$out/quillpix-studio.html"
echo "Built $out/quillpix-studio.html"
