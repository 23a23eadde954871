#include "convert/files.h"

#include <cinttypes>

#include "base/file_replace.h"
#include "base/input_file.h"
#include "convert/given_palette.h"
#include "convert/report.h"

namespace quillpix {
namespace {

// A file read whole, its extra 0 left on, or nothing when it cannot be: then `emptyLine` (an
// empty file), "Error: Not enough memory." or `unreadableLine` has been printed.
std::optional<ByteBuffer> loadOrReport(const std::string& fileName, const std::string& emptyLine,
                                       const std::string& unreadableLine, std::FILE* out) {
  Result<FileImage, LoadError> loaded = loadFileImage(fileName);
  if (loaded) return std::move(loaded->image);
  switch (loaded.error().kind) {
    case LoadErrorKind::kEmpty:
      std::fputs(emptyLine.c_str(), out);
      return std::nullopt;
    case LoadErrorKind::kNoMemory:
      std::fputs(kNotEnoughMemory, out);
      return std::nullopt;
    case LoadErrorKind::kCannotOpen:
    case LoadErrorKind::kNoLength:
    case LoadErrorKind::kTooLong:  // no limit was asked for
    case LoadErrorKind::kCannotRead:
      break;
  }
  std::fputs(unreadableLine.c_str(), out);
  return std::nullopt;
}

}  // namespace

std::optional<ByteBuffer> readInputFile(const std::string& fileName, std::FILE* out) {
  std::fprintf(out, "Work file: %s ", fileName.c_str());
  Result<FileImage, LoadError> loaded = loadFileImage(fileName);
  if (loaded) {
    std::fprintf(out, "(%" PRId64 " bytes)\n", loaded->length);
    return std::move(loaded->image);
  }
  switch (loaded.error().kind) {
    case LoadErrorKind::kCannotOpen:
      std::fprintf(out, "Error: Can't opening file -  %s\n", fileName.c_str());
      return std::nullopt;
    case LoadErrorKind::kEmpty:
      std::fprintf(out, "Error: Wrong size of file - %s\n", fileName.c_str());
      return std::nullopt;
    case LoadErrorKind::kNoMemory:
      // The length is known: the line that gives it comes first, as for any file read.
      std::fprintf(out, "(%" PRId64 " bytes)\n", loaded.error().length);
      std::fputs(kNotEnoughMemory, out);
      return std::nullopt;
    case LoadErrorKind::kCannotRead:
      std::fprintf(out, "(%" PRId64 " bytes)\n", loaded.error().length);
      break;
    case LoadErrorKind::kNoLength:
    case LoadErrorKind::kTooLong:  // no limit was asked for
      break;
  }
  std::fprintf(out, "Error: Can't read file - %s\n", fileName.c_str());
  return std::nullopt;
}

std::optional<GivenPalette> readPaletteFileNamed(const std::string& fileName, std::FILE* out) {
  const std::optional<ByteBuffer> image =
      loadOrReport(fileName, "Error: Palette file " + fileName + " holds no colors.\n",
                   "Error: Can't read palette file: " + fileName + "\n", out);
  if (!image) return std::nullopt;
  // The file image ends with the extra 0 that loading adds.
  Result<GivenPalette, GivenPaletteError> read =
      readGivenPalette(image->span().first(image->size() - 1));
  if (!read) {
    std::fputs(givenPaletteFailure(fileName, read.error()).c_str(), out);
    return std::nullopt;
  }
  return std::move(*read);
}

std::optional<RgbaPicture> readPictureFile(const std::string& fileName, std::FILE* out) {
  std::optional<ByteBuffer> image =
      loadOrReport(fileName, "Error: Wrong size of file - " + fileName + "\n",
                   "Error: Can't read file - " + fileName + "\n", out);
  if (!image) return std::nullopt;
  DecodedPicture decoded = decodePicture(std::move(*image));
  if (!decoded.picture) {
    ConversionSettings settings;
    settings.coloursGiven = true;
    std::fputs(failureText(decoded.conversion, {fileName, settings}).c_str(), out);
  }
  return std::move(decoded.picture);
}

bool writeOutputFile(const OutputName& name, const ConvertedImage& image, std::FILE* out,
                     const PaletteToSave* palette) {
  const VkmHeader header = makeVkmHeader(image.backgroundIndex, image.outputBits, image.width,
                                         image.block.rows(), image.palette.colourCount);
  if (!name.valid) {
    printWriteFailure(name.path, out);
    return false;
  }
  StagedFile vkm(name.path, vkmFileParts(header, image.palette, image.block));
  if (!vkm.written()) {
    printWriteFailure(name.path, out);
    return false;
  }
  std::optional<StagedFile> saved;
  if (palette != nullptr) {
    const std::span<const uint8_t> paletteBytes = palette->bytes;
    saved.emplace(palette->path, std::span<const std::span<const uint8_t>>(&paletteBytes, 1));
    if (!saved->written()) {
      printWriteFailure(palette->path, out);
      return false;
    }
  }
  if (!vkm.commit()) {
    printWriteFailure(name.path, out);
    return false;
  }
  if (saved && !saved->commit()) {
    printWriteFailure(palette->path, out);
    return false;
  }
  return true;
}

bool writePaletteFile(const std::string& path, PaletteKind kind, std::span<const Rgb8> colours,
                      std::optional<uint8_t> transparentIndex) {
  const std::optional<std::vector<uint8_t>> bytes =
      encodePaletteFile(kind, colours, transparentIndex, paletteNameFor(path));
  if (!bytes) return false;
  const std::span<const uint8_t> part = *bytes;
  return replaceFileContents(path, std::span<const std::span<const uint8_t>>(&part, 1));
}

}  // namespace quillpix
