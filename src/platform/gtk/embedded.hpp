// What the executable carries besides its code, compiled in at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::embedded {

// The bridge script compiled from web/bridge.
std::span<const std::uint8_t> bridge_bundle_bytes();
inline std::string_view bridge_bundle() {
  auto bytes = bridge_bundle_bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The default window icon, icons/128x128.png.
std::span<const std::uint8_t> window_icon_png();

}  // namespace orvane::embedded
