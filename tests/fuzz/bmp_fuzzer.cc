// libFuzzer target: any bytes through the BMP floor alone: headers, colour table, stored,
// run-length and true-colour rows (checkBmpDecoding). Build with -DQUILLPIX_FUZZ=ON and clang;
// tests/fuzz/run.sh runs it.
#include "tests/fuzz/decoder_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillpix::fuzzing::abortIfBroken(
      quillpix::fuzzing::checkBmpDecoding(std::span<const uint8_t>(data, size)));
  return 0;
}
