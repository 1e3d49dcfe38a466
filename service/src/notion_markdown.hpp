// A Notion page's blocks as Markdown: the block types a page is made of (paragraphs,
// headings, lists, to-dos, quotes, callouts, code, dividers, toggles, images, bookmarks,
// equations, tables), nested children indented under list items. Counting every block, a
// page past kMostNotionBlocks (or past the size bound) is refused as too large.
#pragma once

#include <boost/json.hpp>
#include <functional>
#include <string>

#include "outcome.hpp"

namespace orvane::service {

inline constexpr size_t kMostNotionBlocks = 2000;

// Every child block of a block (or page), in order, however many pages of answers that takes.
using NotionChildren = std::function<Outcome<boost::json::array>(const std::string& block_id)>;

Outcome<std::string> notion_page_markdown(const std::string& page_id,
                                          const NotionChildren& children, size_t most_bytes);

// Rich text (an array of rich text objects) as Markdown inline text.
std::string notion_rich_text(const boost::json::value& rich_text);

// The page id (8-4-4-4-12) of a page link or a bare id, or "" when it names none.
std::string notion_page_id(const std::string& link);

}  // namespace orvane::service
