// The picture prepared before its colours (crop, size, adjustments), for pictures read as colours
// and for palette pictures whose indices are kept.
#include <span>

#include "convert/input.h"
#include "prepare/placement.h"
#include "prepare/preparation.h"

namespace quillpix {
namespace {

// A border pixel takes no picture's own index: one no palette of fewer than 256 entries has, so
// that it is mapped by its colour.
constexpr uint8_t kNoSourceIndex = 255;

// The plan for a picture of the given size; nothing, the failure recorded, when the crop does
// not fit it.
std::optional<SizePlan> planFor(Conversion& conversion, uint32_t width, uint32_t height,
                                const PrepareSettings& prepare) {
  const std::optional<PixelRect>& crop = prepare.sizing.crop;
  if (crop && !cropFits(*crop, width, height)) {
    conversion.preparation = PreparationSummary{width, height, {}};
    conversion.layout.reset();
    fail(conversion, ConversionError::kCropOutside, ReportStage::kAfterHeader);
    return std::nullopt;
  }
  const SizePlan plan = planSize(width, height, prepare.sizing);
  conversion.preparation = PreparationSummary{width, height, plan};
  return plan;
}

void resizeLayout(Conversion& conversion, const PixelSize& output, bool nibbles) {
  RowLayout& layout = *conversion.layout;
  layout.width = output.width;
  layout.rows = output.height;
  layout.workWidth = workWidthFor(output.width, nibbles);
}

// The first entry of `palette` with the border's levels; nothing when there is none.
std::optional<uint8_t> borderEntry(const std::vector<Rgb8>& palette, const Rgb8& border) {
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    if (levelsOf(palette[i]) == levelsOf(border)) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

bool hasBorders(const SizePlan& plan) {
  return plan.placement.width != plan.output.width || plan.placement.height != plan.output.height;
}

}  // namespace

bool prepareColours(Conversion& conversion, RgbaPicture& picture, ByteBuffer& indices,
                    const ConversionSettings& settings, const GivenPalette* given) {
  const PrepareSettings& prepare = settings.prepare;
  if (changesNothing(prepare)) return true;
  const uint32_t width = picture.width(), height = picture.height();
  const std::optional<SizePlan> plan = planFor(conversion, width, height, prepare);
  if (!plan) return false;
  if (indices.size() > 0) {
    std::optional<ByteBuffer> sized;
    if (keepsIndices(prepare)) {
      sized = sizeIndices(std::span<const uint8_t>(indices.data(), uint64_t{width} * height), width,
                          *plan, kNoSourceIndex);
    }
    indices = sized ? std::move(*sized) : ByteBuffer{};
  }
  std::optional<RgbaPicture> prepared = preparePicture(std::move(picture), prepare);
  if (!prepared) {
    conversion.layout.reset();
    fail(conversion, ConversionError::kNoMemory, ReportStage::kAfterHeader);
    return false;
  }
  picture = std::move(*prepared);
  const RowLayout output =
      mappedLayout(settings, given, picture.width(), picture.height(), conversion.layout->rowSize);
  conversion.layout = output;
  return true;
}

bool prepareIndices(Conversion& conversion, PixelBlock& block, bool nibbles,
                    const std::vector<Rgb8>& palette, const ConversionSettings& settings) {
  const PrepareSettings& prepare = settings.prepare;
  if (changesNothing(prepare)) return true;
  const uint32_t width = conversion.layout->width, height = block.rows();
  const std::optional<SizePlan> plan = planFor(conversion, width, height, prepare);
  if (!plan) return false;
  auto refuse = [&](ConversionError error) {
    conversion.preparation.reset();
    conversion.layout.reset();
    fail(conversion, error, ReportStage::kAfterHeader);
    return false;
  };
  if (!keepsIndices(prepare)) return refuse(ConversionError::kKeptPaletteChanged);
  const std::optional<uint8_t> border = borderEntry(palette, prepare.sizing.border);
  if (hasBorders(*plan) && !border) return refuse(ConversionError::kBorderNotInPalette);
  const std::optional<ByteBuffer> indices = indicesOf(block, width, nibbles);
  if (!indices) return refuse(ConversionError::kNoMemory);
  std::optional<ByteBuffer> sized =
      sizeIndices(std::span<const uint8_t>(indices->data(), uint64_t{width} * height), width, *plan,
                  border.value_or(0));
  std::optional<IndexPlane> plane = IndexPlane::allocate(plan->output.width, plan->output.height);
  if (!sized || !plane) return refuse(ConversionError::kNoMemory);
  std::copy_n(sized->data(), uint64_t{plan->output.width} * plan->output.height, plane->data());
  std::optional<PixelBlock> packed = packIndices(*plane, nibbles);
  if (!packed) return refuse(ConversionError::kNoMemory);
  block = std::move(*packed);
  resizeLayout(conversion, plan->output, nibbles);
  return true;
}

}  // namespace quillpix
