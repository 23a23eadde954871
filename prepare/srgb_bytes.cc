#include "prepare/srgb_bytes.h"

#include <array>
#include <cmath>

#include "colour/colour_space.h"

namespace quillpix {
namespace {

// Buckets of linear light, each starting the search for its byte; a bucket spans less than two
// bytes even in the steep dark end, so the search takes a step or two.
constexpr int kBuckets = 4096;

uint8_t slowByte(float linear) {
  return static_cast<uint8_t>(linearToSrgb(linear) + 0.5f);
}

struct ByteTables {
  std::array<float, 256> lowest{};  // lowest[k]: the least linear value that gives byte k
  std::array<uint8_t, kBuckets + 1> start{};

  ByteTables() {
    for (int k = 1; k < 256; ++k) {
      float low = 0, high = 1;  // slowByte(low) < k <= slowByte(high)
      for (float middle = low + (high - low) / 2; middle > low && middle < high;
           middle = low + (high - low) / 2) {
        (slowByte(middle) >= k ? high : low) = middle;
      }
      lowest[k] = high;
    }
    for (int b = 0; b <= kBuckets; ++b) start[b] = slowByte(static_cast<float>(b) / kBuckets);
  }
};

}  // namespace

uint8_t linearToSrgbByte(float linear) {
  static const ByteTables tables;
  if (!(linear > 0)) return 0;
  if (linear >= 1) return 255;
  int byte = tables.start[static_cast<int>(linear * kBuckets)];
  while (byte < 255 && linear >= tables.lowest[byte + 1]) ++byte;
  return static_cast<uint8_t>(byte);
}

}  // namespace quillpix
