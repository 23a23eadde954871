// libFuzzer target: any bytes through the palette-file readers and writers and the reader of
// palettes from any file (checkPaletteReading). Build with -DQUILLPIX_FUZZ=ON and clang;
// tests/fuzz/run.sh runs it.
#include "tests/fuzz/decoder_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillpix::fuzzing::abortIfBroken(
      quillpix::fuzzing::checkPaletteReading(std::span<const uint8_t>(data, size)));
  return 0;
}
