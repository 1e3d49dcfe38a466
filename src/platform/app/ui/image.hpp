// An image as the framework takes it for window and tray icons.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

// 4 bytes per pixel (red, green, blue, alpha), rows top to bottom, no padding.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  bool operator==(const RgbaImage&) const = default;
};

}  // namespace orvane
