// The content type of a page-server answer: first from the bytes' signature, then from the
// requested path's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::config {

// The type of a well-known binary or markup format whose signature the bytes begin with.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// From the text after the path's last "." (compared without regard to ASCII case); an
// extension the table lacks gives text/html, a path without any "." application/octet-stream.
std::string_view content_type_from_extension(std::string_view path);

// The signature wins, except for ".svg" paths (an SVG would sniff as XML) and where no
// signature matches; path is the request path as received, without its leading "/".
std::string_view page_content_type(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace orvane::config
