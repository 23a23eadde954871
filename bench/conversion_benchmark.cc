// In-process throughput of palette conversion and pixel row conversion.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "base/input_file.h"
#include "bmp/bmp_headers.h"
#include "bmp/bmp_rows.h"
#include "bmp/colour_table.h"
#include "convert/report.h"
#include "tests/bmp_builder.h"
#include "vkm/colour_word.h"

namespace {

quillpix::BmpImage makeImage(uint16_t bitCount, uint32_t width, int32_t height) {
  quillpix::testing::BmpBuilder bmp;
  bmp.bitCount = bitCount;
  bmp.width = width;
  bmp.height = height;
  bmp.colours = quillpix::testing::greyRamp(bitCount == 4 ? 16 : 256);
  bmp.fillByte = 0xA5;
  const std::vector<uint8_t> file = bmp.build();
  return std::move(quillpix::decodeBmpHeaders(std::move(*quillpix::makeFileImage(file))).value());
}

// The palette step: the colour table read, packed into colour words and reported.
void paletteConversion(benchmark::State& state) {
  const quillpix::BmpImage image = makeImage(8, 4, 4);
  const bool debug = state.range(0) != 0;
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    const std::optional<std::vector<quillpix::Rgb8>> colours = quillpix::readColourTable(image);
    benchmark::DoNotOptimize(quillpix::makePaletteTable(*colours, true));
    quillpix::printPaletteSection(*colours, "", debug, true, sink);
  }
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * 4);
}
BENCHMARK(paletteConversion)->Arg(0)->Arg(1);

// The bitmap step: the rows decoded and, in debug mode, dumped.
void pixelRowConversion(benchmark::State& state) {
  const uint32_t width = static_cast<uint32_t>(state.range(0));
  const bool debug = state.range(1) != 0;
  const quillpix::BmpImage image = makeImage(8, width, 2048);
  const quillpix::RowLayout layout = quillpix::computeRowLayout(image);
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    const quillpix::Result<quillpix::PixelBlock, quillpix::RowsError> rows =
        quillpix::decodeIndexRows(image, layout, 0);
    quillpix::printRowLayout(layout, sink);
    if (debug) quillpix::printRowDump(*rows, sink);
    benchmark::DoNotOptimize(rows->row(0));
  }
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * 2048);
}
BENCHMARK(pixelRowConversion)
    ->Args({4096, 0})
    ->Args({4095, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
