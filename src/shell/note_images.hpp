// The images a converted note shows, decided here and not by the converter.
//
// Design note: pandoc reads every image a document names (any absolute path, any file it can
// reach) and embeds it in a Word file, so a note from anywhere could carry a user's files off in
// an export. The conversion therefore goes through pandoc's document tree: each image is looked
// up here, and only one inside the note's own folder root, read through the vault's confined
// access, goes back into the tree, as a data address holding its bytes. Every other image
// (remote, elsewhere on disk, missing, not an image) becomes its description as text. pandoc then
// runs sandboxed, reading nothing but the files on its command line and fetching nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::shell {

// What the tree rewrite answers when pandoc's tree is not JSON of the expected shape.
inline constexpr const char* kUnreadableTreeLead = "the converter's document could not be read: ";

// The note a conversion comes from, when it is a file of a folder root.
struct NoteLocation {
  std::string vault;  // the folder root, as the pages send it to every vault command
  std::string path;   // the note's vault-relative path
};

// The vault-relative path an image address of the note names, when it names a file inside the
// note's folder root: relative to the note's folder, or absolute below the vault folder (also as
// a file: URL); percent-decoded, query and fragment cut, "." and ".." resolved. Nothing for a
// remote or other address, or a path that leaves the root.
std::optional<std::string> image_vault_path(std::string_view address, const NoteLocation& note);

// The media type of an image the converter can embed, told by its first bytes (PNG, JPEG, GIF,
// WebP or SVG); nothing for any other file.
std::optional<std::string_view> image_media_type(std::string_view bytes);

// "data:<type>;base64,<bytes in base64>"
std::string data_address(std::string_view media_type, std::string_view bytes);

// Answers the data address to embed for an image address, or nothing to keep it as text.
using ImageLookup = std::function<std::optional<std::string>(std::string_view address)>;

// Rewrites pandoc's JSON document tree: an image the lookup answers gets that address; any
// other becomes a span of its description (its address when it has none).
Result<std::string> embed_images(std::string_view tree_json, const ImageLookup& lookup);

// The lookup over the note's folder root: the file named, read through the vault's confined
// access, when it is an image. Without a note every image stays text.
ImageLookup folder_image_lookup(const std::optional<NoteLocation>& note);

}  // namespace orvane::shell
