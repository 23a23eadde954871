// The in-memory conversion path with the invariants every input must keep, shared by the fuzz
// target and the regression tests that replay its findings.
#ifndef QUILLPIX_TESTS_FUZZ_CONVERSION_CHECK_H_
#define QUILLPIX_TESTS_FUZZ_CONVERSION_CHECK_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_order.h"
#include "base/input_file.h"
#include "bmp/bmp_headers.h"
#include "convert/conversion.h"
#include "convert/given_palette.h"
#include "convert/report.h"
#include "png/png_codec.h"
#include "prepare/preparation.h"
#include "reduce/search/shared_palette.h"
#include "tests/fuzz/decoder_checks.h"

namespace quillpix::fuzzing {

// Colour reduction searches its palette on a sample and maps every pixel with a palette search
// per pixel: it gets smaller pictures, so that each input still takes milliseconds.
inline constexpr uint64_t kMaxReducedPixels = 64;

struct CheckedRun {
  std::string report;
  bool skipped = false;  // the image claims more pixels than the fuzzer allows
  bool accepted = false;
  std::vector<uint8_t> file;
  std::string broken;  // empty when every invariant held
};

// Preparing resamples every input pixel: it gets pictures of at most this many.
inline constexpr uint64_t kMaxPreparedPixels = 4096;

// The byte `back` places before the end of `input`, or 0.
inline uint8_t byteFromEnd(std::span<const uint8_t> input, size_t back) {
  return input.size() >= back ? input[input.size() - back] : 0;
}

// How the picture is prepared, drawn from the fourth and fifth bytes from the end: a small
// output size (so that reduction stays cheap), each fit and filter, a crop that may not fit the
// picture (an error the report must give alone), a non-square pixel and the adjustments.
inline PrepareSettings prepareSettingsFor(std::span<const uint8_t> input) {
  const uint8_t shape = byteFromEnd(input, 4), look = byteFromEnd(input, 5);
  PrepareSettings prepare;
  SizeSettings& sizing = prepare.sizing;
  sizing.size = PixelSize{1u + shape % 8, 1u + shape / 8 % 8};
  sizing.fit = static_cast<Fit>(shape / 64 % 3);
  sizing.filter = static_cast<Filter>(look % 3);
  sizing.border = {look, 40, 200};
  if (look & 4) sizing.crop = PixelRect{look / 8u % 2, 0, 1u + look / 16u % 4, 2};
  if (look & 8) sizing.pixelAspect = {5, 6};
  if (look & 0x20) prepare.adjustments.brightness = -40;
  if (look & 0x40) prepare.adjustments.contrast = 35;
  if (look & 0x80) prepare.adjustments.saturation = 250, prepare.adjustments.gamma = 2.2;
  return prepare;
}

// The settings checkConversion draws from the last three bytes of `input`, and with the last
// byte's highest bit, the two before them.
inline ConversionSettings settingsFor(std::span<const uint8_t> input) {
  const uint8_t flags = input.empty() ? 0 : input.back();
  ConversionSettings settings;
  settings.debug = flags & 1;
  settings.reduction.fullColour = flags & 2;
  settings.backgroundGiven = flags & 4;
  settings.reduction.backgroundIndex = input.size() >= 2 ? input[input.size() - 2] : 0;
  if (flags & 8) {
    const uint8_t reduction = input.size() >= 3 ? input[input.size() - 3] : 0;
    settings.coloursGiven = true;
    settings.reduction.colours = 2 + reduction % 255;
    settings.reduction.dither = static_cast<Dither>((flags >> 4) % 3);
  }
  if (flags & 0x80) settings.prepare = prepareSettingsFor(input);
  return settings;
}

// The switches that prepare a picture as `prepare` says.
inline std::vector<std::string> prepareSwitchesFor(const PrepareSettings& prepare) {
  static const char* const kFits[] = {"cover", "contain", "stretch"};
  static const char* const kFilters[] = {"lanczos", "box", "nearest"};
  const SizeSettings& sizing = prepare.sizing;
  std::vector<std::string> switches;
  if (sizing.crop) {
    const PixelRect& crop = *sizing.crop;
    switches.push_back("--crop=" + std::to_string(crop.x) + "," + std::to_string(crop.y) + "," +
                       std::to_string(crop.width) + "," + std::to_string(crop.height));
  }
  if (sizing.size) {
    switches.push_back("--size=" + std::to_string(sizing.size->width) + "x" +
                       std::to_string(sizing.size->height));
  }
  switches.push_back(std::string("--fit=") + kFits[static_cast<int>(sizing.fit)]);
  switches.push_back(std::string("--filter=") + kFilters[static_cast<int>(sizing.filter)]);
  char border[24];
  std::snprintf(border, sizeof border, "--border=#%02X%02X%02X", sizing.border.red,
                sizing.border.green, sizing.border.blue);
  switches.push_back(border);
  switches.push_back("--pixel-aspect=" + std::to_string(sizing.pixelAspect.width) + ":" +
                     std::to_string(sizing.pixelAspect.height));
  const Adjustments& adjust = prepare.adjustments;
  switches.push_back("--brightness=" + std::to_string(adjust.brightness));
  switches.push_back("--contrast=" + std::to_string(adjust.contrast));
  switches.push_back("--saturation=" + std::to_string(adjust.saturation));
  char gamma[24];
  std::snprintf(gamma, sizeof gamma, "--gamma=%g", adjust.gamma);
  switches.push_back(gamma);
  return switches;
}

// The command line that gives the program the same settings.
inline std::vector<std::string> switchesFor(const ConversionSettings& settings) {
  std::vector<std::string> switches;
  if (settings.debug) switches.push_back("--debug");
  if (!settings.reduction.fullColour) switches.push_back("--64");
  if (settings.coloursGiven) {
    static const char* const kDithers[] = {"none", "ordered", "diffusion"};
    switches.push_back("--colors=" + std::to_string(settings.reduction.colours));
    switches.push_back(std::string("--dither=") +
                       kDithers[static_cast<int>(settings.reduction.dither)]);
  }
  if (!changesNothing(settings.prepare)) {
    for (std::string& argument : prepareSwitchesFor(settings.prepare)) {
      switches.push_back(std::move(argument));
    }
  }
  // Last: the number after --bg ends the scan of switches.
  if (settings.backgroundGiven) {
    switches.push_back("--bg");
    switches.push_back(std::to_string(settings.reduction.backgroundIndex));
  }
  return switches;
}

// Converts `input` with the settings drawn from its last three bytes (debug, full colour,
// whether and which background index is given, and whether, to how many colours and with which
// dithering the colours are reduced), and checks what came out.
inline CheckedRun checkConversion(std::span<const uint8_t> input) {
  const ConversionSettings settings = settingsFor(input);

  CheckedRun run;
  const uint64_t claimed = claimedPixels(input);
  const bool prepared = !changesNothing(settings.prepare);
  const uint64_t reduced = prepared ? uint64_t{settings.prepare.sizing.size->width} *
                                          settings.prepare.sizing.size->height
                                    : claimed;
  if (claimed > kMaxClaimedPixels || (prepared && claimed > kMaxPreparedPixels) ||
      (settings.coloursGiven && reduced > kMaxReducedPixels)) {
    run.skipped = true;
    return run;
  }
  char* text = nullptr;
  size_t textSize = 0;
  std::FILE* out = ::open_memstream(&text, &textSize);
  std::optional<ByteBuffer> buffer = makeFileImage(input);
  if (!buffer) std::abort();
  Conversion conversion = decodeConversion(std::move(*buffer), settings);
  const std::string name = "fuzz.bmp";
  std::optional<ConvertedImage> image;
  if (printConversion(conversion, {name, settings}, out)) image = std::move(conversion.image);
  std::fclose(out);
  run.report.assign(text, textSize);
  std::free(text);

  size_t errorLines = 0;
  for (size_t at = run.report.find("Error: "); at != std::string::npos;
       at = run.report.find("Error: ", at + 1)) {
    if (at == 0 || run.report[at - 1] == '\n' || run.report[at - 1] == ' ') ++errorLines;
  }
  if (!image) {
    // The one message ends the report: nothing is printed after a failure.
    const size_t lastLineStart = run.report.rfind('\n', run.report.size() - 2) + 1;
    if (errorLines != 1) {
      run.broken = "a refused input printed " + std::to_string(errorLines) + " error messages";
    } else if (!run.report.ends_with("\n") ||
               run.report.find("Error: ", lastLineStart) == std::string::npos) {
      run.broken = "the error message is not the last line";
    }
    return run;
  }

  run.accepted = true;
  run.file = encodeVkmFile(*image);
  const std::vector<uint8_t>& file = run.file;
  const int colourCount = image->palette.colourCount;
  const uint32_t rows = image->block.rows();
  const uint32_t rowLength = image->block.rowLength();
  const uint32_t width = image->width;
  const uint32_t expectedWorkWidth = image->outputBits == 4 ? (width + 1) / 2 : width;
  const size_t expectedLength = 16 + 2 * size_t(colourCount) + size_t(rows) * rowLength;
  if (errorLines != 0)
    run.broken = "an accepted input printed an error message";
  else if (file.size() != expectedLength)
    run.broken = "the file length does not add up";
  else if (file[0] != 0x7F || file[1] != 'V' || file[2] != 'K' || file[3] != 'M')
    run.broken = "magic";
  else if (file[4] != 3 || file[6] != 0)
    run.broken = "version bytes";
  else if (settings.backgroundGiven && file[5] != settings.reduction.backgroundIndex)
    run.broken = "background index";
  else if (file[7] != (image->outputBits == 4 ? 1 : 2))
    run.broken = "pixel format";
  else if (readLe16(file, 8) != width || width == 0 || width > 65535)
    run.broken = "width";
  else if (prepared && (width != settings.prepare.sizing.size->width ||
                        rows != settings.prepare.sizing.size->height))
    run.broken = "a prepared picture of another size than --size";
  else if (readLe16(file, 10) != rows || rows == 0)
    run.broken = "rows";
  else if (readLe16(file, 12) != 2 || readLe16(file, 14) != 2 * colourCount || colourCount < 1 ||
           colourCount > 256)
    run.broken = "offsets";
  else if (image->block.workWidth() != expectedWorkWidth || rowLength % 2 != 0)
    run.broken = "row length";
  else if (settings.coloursGiven && colourCount > settings.reduction.colours)
    run.broken = "more colours than --colors allows";
  else if (settings.coloursGiven && (image->outputBits == 4) != (settings.reduction.colours <= 16))
    run.broken = "pixel format of a reduced picture";
  if (!run.broken.empty() || !settings.coloursGiven) return run;
  // Every pixel of a reduced picture uses an entry of its palette.
  for (uint32_t y = 0; y < rows && run.broken.empty(); ++y) {
    const uint8_t* row = image->block.row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const int index = image->outputBits == 8 ? row[x] : nibbleAt(row, x);
      if (index >= colourCount) {
        run.broken = "a pixel of a reduced picture lies beyond its palette";
        break;
      }
    }
  }
  return run;
}

// The palettes the fuzzer maps pictures onto: a few colours, one of them twice, and an
// index for transparent pixels.
inline GivenPalette fuzzPalette(uint8_t choice) {
  GivenPalette palette;
  palette.kind = PaletteKind::kGimp;
  const size_t count = 1 + choice % 19;  // up to 19: both pixel formats
  for (size_t i = 0; i < count; ++i) {
    palette.colours.push_back({static_cast<uint8_t>(i * 53), static_cast<uint8_t>(255 - i * 29),
                               static_cast<uint8_t>(i % 3 * 120)});
  }
  if (count > 2) palette.colours[count - 1] = palette.colours[1];
  if (choice & 0x20) palette.transparentIndex = static_cast<uint8_t>(choice % 7);
  return palette;
}

// Reads `input` as a palette file and, when it is one, maps a small picture with transparent
// pixels onto it; then maps `input` itself, when it is a picture, onto a palette of the
// fuzzer's. Returns what went wrong, or nothing.
inline std::string checkGivenPalettes(std::span<const uint8_t> input) {
  if (claimedPixels(input) > kMaxClaimedPixels) return "";
  const Result<GivenPalette, GivenPaletteError> read = readGivenPalette(input);
  const uint8_t flags = input.empty() ? 0 : input.back();
  auto check = [&](std::span<const uint8_t> picture, const GivenPalette& palette,
                   std::optional<int> colours) -> std::string {
    ConversionSettings settings;
    settings.paletteFile = "fuzz.gpl";
    // Dithering onto large palettes is slow under the fuzzer's instrumentation, and reduction
    // already takes it through every engine.
    settings.reduction.dither =
        palette.colours.size() > 64 ? Dither::kNone : static_cast<Dither>(flags % 3);
    settings.reduction.fullColour = flags & 8;
    if (colours) {
      settings.coloursGiven = true;
      settings.reduction.colours = *colours;
    }
    std::optional<ByteBuffer> image = makeFileImage(picture);
    if (!image) std::abort();
    const Conversion conversion = decodeConversion(std::move(*image), settings, &palette);
    if (conversion.failure) return "";
    const ConvertedImage& converted = conversion.image;
    const size_t entries = static_cast<size_t>(converted.palette.colourCount);
    if (colours ? entries < palette.colours.size() || entries > size_t(*colours)
                : entries != palette.colours.size()) {
      return "a given palette's entries were not kept";
    }
    for (size_t i = 0; i < palette.colours.size(); ++i) {
      ColourLevels levels = levelsOf(palette.colours[i]);
      if (!settings.reduction.fullColour) levels = cutLevels(levels);
      if (colourLevels(converted.palette.word(static_cast<int>(i))) != levels) {
        return "a given palette's entry changed";
      }
    }
    const bool nibbles = colours ? *colours <= 16 : entries <= 16;
    if ((converted.outputBits == 4) != nibbles) return "pixel format of a given palette";
    for (uint32_t y = 0; y < converted.block.rows(); ++y) {
      const uint8_t* row = converted.block.row(y);
      for (uint32_t x = 0; x < converted.width; ++x) {
        if ((nibbles ? nibbleAt(row, x) : row[x]) >= entries) {
          return "a pixel lies beyond the given palette";
        }
      }
    }
    return "";
  };
  if (read) {
    if (read->colours.empty() || read->colours.size() > 256) {
      return "a palette of " + std::to_string(read->colours.size()) + " colours";
    }
    static const std::vector<uint8_t> kSprite = [] {
      PngFormat format;
      format.width = 7, format.height = 5;
      format.colourType = PngColourType::kRgba;
      return *encodePng(format, [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 7; ++x) {
          uint8_t* p = row + 4 * x;
          p[0] = static_cast<uint8_t>(x * 40), p[1] = static_cast<uint8_t>(y * 60), p[2] = 99;
          p[3] = (x + y) % 4 == 0 ? 0 : 255;
        }
      });
    }();
    std::string broken = check(kSprite, *read, std::nullopt);
    if (broken.empty() && read->colours.size() < 256) {
      const int colours = static_cast<int>(read->colours.size()) + 1 + flags % 5;
      broken = check(kSprite, *read, std::min(colours, 256));
    }
    if (!broken.empty()) return broken;
  }
  if (claimedPixels(input) > kMaxReducedPixels) return "";
  return check(input, fuzzPalette(input.size() >= 4 ? input[input.size() - 4] : 0),
               flags & 0x40 ? std::optional<int>(24) : std::nullopt);
}

// Reads `input` as a picture, as quillpal reads each of a set, and builds one palette for it and
// a small sprite with transparent pixels. Returns what went wrong, or nothing.
inline std::string checkSharedPalette(std::span<const uint8_t> input) {
  if (claimedPixels(input) > kMaxReducedPixels) return "";
  std::optional<ByteBuffer> image = makeFileImage(input);
  if (!image) std::abort();
  DecodedPicture decoded = decodePicture(std::move(*image));
  if (decoded.picture.has_value() == decoded.conversion.failure.has_value()) {
    return "a picture both read and refused";
  }
  if (!decoded.picture) return "";
  std::optional<RgbaPicture> sprite = RgbaPicture::allocate(5, 3);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      uint8_t* p = sprite->row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x * 60), p[1] = static_cast<uint8_t>(y * 90), p[2] = 200;
      p[3] = x == y ? 0 : 255;
    }
  }
  const uint8_t flags = input.back();
  std::vector<SetPicture> pictures;
  for (const RgbaPicture* picture : {&*decoded.picture, &*sprite}) {
    std::optional<SetPicture> kept = makeSetPicture(*picture, 2);
    if (!kept) std::abort();
    pictures.push_back(std::move(*kept));
  }
  ReductionSettings settings;
  settings.colours = 2 + (input.size() >= 3 ? input[input.size() - 3] : 0) % 40;
  settings.fullColour = flags & 2;
  settings.dither = static_cast<Dither>((flags >> 4) % 3);
  settings.backgroundIndex = input.size() >= 2 ? input[input.size() - 2] % 8 : 0;
  std::vector<ColourLevels> fixed;
  if (flags & 0x80) fixed = {{24, 0, 0}, {0, 0, 0}};
  if (static_cast<size_t>(settings.colours) <= fixed.size()) settings.colours += 2;
  const Result<SharedPalette, ReductionError> built = buildSharedPalette(pictures, fixed, settings);
  if (!built) {
    return settings.backgroundIndex >= settings.colours ? "" : "a background index refused wrongly";
  }
  const SharedPalette& shared = *built;
  const std::vector<ColourLevels>& palette = shared.palette;
  if (palette.empty() || palette.size() > static_cast<size_t>(settings.colours)) {
    return "a shared palette of " + std::to_string(palette.size()) + " colours";
  }
  for (size_t i = 0; i < fixed.size(); ++i) {
    if (!(shared.transparent && i == settings.backgroundIndex) && palette[i] != fixed[i]) {
      return "a fixed entry moved";
    }
  }
  for (const ColourLevels& levels : palette) {
    if (!settings.fullColour && !isCutColour(levels)) return "a colour beyond the 64";
  }
  if (!shared.transparent) return "the sprite's transparent pixels were not seen";
  if (shared.exact) {
    for (const SetPicture& picture : pictures) {
      for (const LevelHistogram::Cell& cell : picture.histogram.cells()) {
        if (std::find(palette.begin(), palette.end(), cell.levels) == palette.end()) {
          return "an exact shared palette lacks a colour";
        }
      }
    }
  }
  return "";
}

}  // namespace quillpix::fuzzing

#endif  // QUILLPIX_TESTS_FUZZ_CONVERSION_CHECK_H_
