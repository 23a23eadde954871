#include "app/quillview_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <utility>
#include <variant>

#include "app/preview_files.h"
#include "app/version.h"
#include "base/file_replace.h"
#include "base/input_file.h"
#include "convert/report.h"
#include "png/png_codec.h"
#include "vkm/vkm_preview.h"

namespace quillpix {
namespace {

constexpr int kViewSuccess = 0;
constexpr int kViewFailure = 1;

// The largest valid VKM file: 65535 rows of 65536 bytes behind the header and a full palette.
constexpr uint64_t kMaxVkmLength = 16 + 512 + uint64_t{65535} * 65536;

bool endsWith(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = text[text.size() - suffix.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

// True when both names lead to the same existing file, or are the same name.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void printUsage(std::FILE* out) {
  std::fputs("Usage:     quillview <file.vkm> [output]\n", out);
  std::fputs("Output:\n", out);
  std::fputs("  none      write a PNG preview beside the input, named <file>.preview.png\n", out);
  std::fputs("  name.png  write the preview as a palette PNG\n", out);
  std::fputs("  name.bmp  write a palette BMP (4-bit for pixel format 1, 8-bit for 2)\n", out);
  std::fputs("  --help    show this text; --version  show the version\n", out);
}

// The text chunk that marks a PNG as a preview written under the default name: such a file may
// be replaced by the next preview, any other file there may not.
constexpr char kPreviewKeyword[] = "Software";
constexpr char kPreviewText[] = "quillview preview";

// True when the file at `name` can take the default preview: there is none, or it is a preview
// quillview wrote there.
bool defaultNameFree(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;
  const Result<FileImage, LoadError> loaded = loadFileImage(name);
  if (!loaded) return false;
  PngReader reader(loaded->image.span().first(static_cast<size_t>(loaded->length)));
  if (!reader.readFormat()) return false;
  const auto& text = reader.format().text;
  return std::find(text.begin(), text.end(),
                   std::pair<std::string, std::string>(kPreviewKeyword, kPreviewText)) !=
         text.end();
}

}  // namespace

std::string defaultPreviewName(const std::string& inputName) {
  const std::string stem =
      endsWith(inputName, ".vkm") ? inputName.substr(0, inputName.size() - 4) : inputName;
  return stem + ".preview.png";
}

namespace {

// The summary of a decoded file: its size, format, palette and the indices its pixels use, with
// a warning for what the converter cannot check.
void printSummary(const std::string& inputName, size_t fileLength, const VkmImage& image,
                  const PixelCensus& census, std::FILE* out) {
  const int colourCount = static_cast<int>(image.colours.size());
  std::fprintf(out, "VKM file: %s (%zu bytes)\n", inputName.c_str(), fileLength);
  std::fprintf(out, "  image size: %u x %u px\n", image.width, image.height);
  std::fprintf(out, "  pixel format: %u (%s)\n", image.pixelFormat,
               image.pixelFormat == 1 ? "4 bits per pixel" : "8 bits per pixel");
  std::fprintf(out, "  colors in palette: %d\n", colourCount);
  std::fprintf(out, "  background index: %u\n", image.backgroundIndex);
  std::fprintf(out, "  palette indices used: %d\n", census.distinctIndices);
  if (census.beyondPalette > 0) {
    std::fprintf(out,
                 "Warning: %llu pixels use indices beyond the palette; the first: pixel (%u, %u) "
                 "uses index %u, palette has %d colours. They show as #%02X%02X%02X, a colour "
                 "the palette lacks.\n",
                 static_cast<unsigned long long>(census.beyondPalette), census.firstX,
                 census.firstY, census.firstIndex, colourCount, kMissingColour.red,
                 kMissingColour.green, kMissingColour.blue);
  }
  if (image.backgroundIndex >= colourCount) {
    std::fprintf(out, "Warning: background index %u lies beyond the palette (%d colours).\n",
                 image.backgroundIndex, colourCount);
  }
}

// The preview's file: a palette BMP for a name ending in ".bmp", else a palette PNG, marked as
// a preview when it goes under the default name.
std::optional<std::vector<uint8_t>> encodePreview(const std::string& outputName, bool marked,
                                                  const VkmImage& image,
                                                  const std::vector<Rgb8>& palette) {
  if (endsWith(outputName, ".bmp")) return encodePreviewBmp(image, palette);
  return encodePreviewPng(
      image, palette,
      marked ? std::vector<std::pair<std::string, std::string>>{{kPreviewKeyword, kPreviewText}}
             : std::vector<std::pair<std::string, std::string>>{});
}

bool isSwitch(const char* argument) {
  return argument[0] == '-' && argument[1] == '-';
}

}  // namespace

namespace {

// The input and the preview's name, once the arguments are taken.
struct ViewRequest {
  std::string inputName;
  std::string outputName;
  bool named = false;  // the user named the preview
};

// The request, or the exit status of a run that ends with the arguments: the usage text, the
// version, or one error line.
std::variant<ViewRequest, int> takeArguments(std::span<const char* const> arguments,
                                             std::FILE* out) {
  for (const std::string_view argument : arguments) {
    if (argument == "--version") {
      printVersion(out);
      return kViewSuccess;
    }
    if (argument == "--help") {
      printUsage(out);
      return kViewSuccess;
    }
  }
  if (arguments.empty() || arguments[0][0] == '-') {
    printUsage(out);
    return kViewSuccess;
  }
  if (arguments.size() > 2) {
    std::fprintf(out, "Error: Unexpected argument - %s\n", arguments[2]);
    return kViewFailure;
  }
  ViewRequest request{arguments[0], "", arguments.size() == 2};
  request.outputName = request.named ? arguments[1] : defaultPreviewName(request.inputName);
  if (request.named && isSwitch(arguments[1])) {
    std::fprintf(out, "Error: Unknown switch %s.\n", arguments[1]);
    return kViewFailure;
  }
  const std::string& output = request.outputName;
  if (request.named && !endsWith(output, ".png") && !endsWith(output, ".bmp")) {
    std::fprintf(out, "Error: Output name must end in .png or .bmp - %s\n", output.c_str());
    return kViewFailure;
  }
  return request;
}

// False, after its error line, when the preview may not go where it was asked to.
bool outputAllowed(const ViewRequest& request, std::FILE* out) {
  if (sameFile(request.inputName, request.outputName)) {
    std::fprintf(out, "Error: The preview would replace its input - %s\n",
                 request.inputName.c_str());
    return false;
  }
  if (!request.named && !defaultNameFree(request.outputName)) {
    std::fprintf(out,
                 "Error: %s is not a preview and is kept; name the output, as in quillview %s "
                 "view.png\n",
                 request.outputName.c_str(), request.inputName.c_str());
    return false;
  }
  return true;
}

// Prints the summary and writes the preview.
int writePreview(const ViewRequest& request, size_t fileLength, const VkmImage& image,
                 std::FILE* out) {
  const PixelCensus census = takeCensus(image);
  printSummary(request.inputName, fileLength, image, census, out);
  const std::optional<std::vector<uint8_t>> preview =
      encodePreview(request.outputName, !request.named, image, previewPalette(image, census));
  if (!preview) {
    std::fprintf(out, "Error: Can't encode the PNG preview.\n");
    return kViewFailure;
  }
  const std::span<const uint8_t> parts[] = {*preview};
  if (!replaceFileContents(request.outputName, parts)) {
    std::fprintf(out, "Error: Can't write file: %s\n", request.outputName.c_str());
    return kViewFailure;
  }
  std::fprintf(out, "Preview written: %s\n", request.outputName.c_str());
  return kViewSuccess;
}

}  // namespace

int runQuillview(std::span<const char* const> arguments, std::FILE* out) {
  std::variant<ViewRequest, int> taken = takeArguments(arguments, out);
  if (const int* status = std::get_if<int>(&taken)) return *status;
  const ViewRequest& request = std::get<ViewRequest>(taken);
  const std::string& inputName = request.inputName;
  const Result<FileImage, LoadError> loaded = loadFileImage(inputName, kMaxVkmLength);
  // An empty file is read, and then refused as too short for a header.
  const bool empty = !loaded && loaded.error().kind == LoadErrorKind::kEmpty;
  if (!loaded && !empty) {
    std::fprintf(out, "Error: Can't read file - %s\n", inputName.c_str());
    return kViewFailure;
  }
  const size_t fileLength = empty ? 0 : static_cast<size_t>(loaded->length);
  const std::span<const uint8_t> bytes(empty ? nullptr : loaded->image.data(), fileLength);
  const Result<VkmImage, VkmError> decoded = decodeVkmFile(bytes);
  if (!decoded) {
    std::fprintf(out, "Error: Bad VKM file - %s: %s\n", inputName.c_str(),
                 vkmErrorText(decoded.error()).c_str());
    return kViewFailure;
  }
  if (!outputAllowed(request, out)) return kViewFailure;
  return writePreview(request, fileLength, *decoded, out);
}

}  // namespace quillpix
