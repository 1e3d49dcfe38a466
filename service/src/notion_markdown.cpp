/*
 * Renders a Notion page as Markdown by walking its block tree through the supplied children
 * callback. Writer::write fetches one level of children, renders each block with line_of, hands
 * tables to table, and recurses into blocks that have children, indenting two spaces under list
 * items. All text builds up in Writer::out, and every fetched block counts toward
 * kMostNotionBlocks across the whole recursion; passing that count or most_bytes stops the walk
 * with a 413 error. notion_rich_text renders inline text with its annotations and links, and
 * notion_page_id pulls a normalised page id out of a link or a bare id.
 */
#include "notion_markdown.hpp"

#include <cctype>

namespace orvane::service {

namespace json = boost::json;

namespace {

constexpr const char* kTooLarge = "This page is too large to preview as one note";

// Follows the keys through nested objects. A non-object on the way, a missing key, or a non-string
// at the end gives "", so callers treat "" as absent.
std::string text_at(const json::value& value, std::initializer_list<const char*> keys) {
  const json::value* at = &value;
  for (const char* key : keys) {
    if (!at->is_object()) return {};
    at = at->as_object().if_contains(key);
    if (!at) return {};
  }
  return at->is_string() ? std::string(at->as_string()) : std::string();
}

// Consecutive siblings of these types are written without blank lines between them, and their
// children are indented two more spaces.
bool is_list(const std::string& type) {
  return type == "bulleted_list_item" || type == "numbered_list_item" || type == "to_do" ||
         type == "toggle";
}

// blocks is the running count over every level fetched so far, not just the current one.
struct Writer {
  const NotionChildren& children;
  size_t most_bytes;
  size_t blocks = 0;
  std::string out;

  Outcome<Done> too_large() { return api_error(413, "page_too_large", kTooLarge); }

  // One block's own line(s), without its children.
  std::string line_of(const json::object& block, const std::string& type, const std::string& indent,
                      int number) {
    // A missing body becomes a null value, so every later lookup on it answers empty.
    const json::value& body = block.contains(type) ? block.at(type) : json::value();
    std::string text = body.is_object() && body.as_object().contains("rich_text")
                           ? notion_rich_text(body.at("rich_text"))
                           : std::string();
    if (type == "paragraph") return indent + text;
    // Headings ignore indent, so a heading nested under a list item still starts at column zero.
    if (type == "heading_1") return "# " + text;
    if (type == "heading_2") return "## " + text;
    if (type == "heading_3") return "### " + text;
    if (type == "bulleted_list_item" || type == "toggle") return indent + "- " + text;
    // number comes from write, e.g. three numbered items in a row render as "1. ", "2. ", "3. ".
    if (type == "numbered_list_item") return indent + std::to_string(number) + ". " + text;
    if (type == "to_do") {
      bool checked = body.is_object() && body.as_object().contains("checked") &&
                     body.at("checked").is_bool() && body.at("checked").as_bool();
      return indent + (checked ? "- [x] " : "- [ ] ") + text;
    }
    if (type == "quote" || type == "callout") return indent + "> " + text;
    if (type == "code") {
      return indent + "```" + text_at(body, {"language"}) + "\n" + indent + text + "\n" + indent +
             "```";
    }
    if (type == "divider") return indent + "---";
    if (type == "equation") return indent + "$$" + text_at(body, {"expression"}) + "$$";
    if (type == "child_page") return indent + text_at(body, {"title"});
    if (type == "image") {
      std::string url = text_at(body, {"external", "url"});
      if (url.empty()) url = text_at(body, {"file", "url"});
      std::string caption = body.is_object() && body.as_object().contains("caption")
                                ? notion_rich_text(body.at("caption"))
                                : std::string();
      // An image with neither an external nor a file url renders as "", which write skips unless
      // the block has children.
      return url.empty() ? std::string() : indent + "![" + caption + "](" + url + ")";
    }
    if (type == "bookmark" || type == "embed" || type == "link_preview") {
      std::string url = text_at(body, {"url"});
      return url.empty() ? std::string() : indent + "<" + url + ">";
    }
    return {};  // a block we cannot show (a database, a file, ...) leaves nothing
  }

  // Rows are the table block's children and count toward the same block bound. The first row is
  // treated as the header: after it comes a separator with one " --- |" per cell of that row, e.g.
  // cells a and b give "| a | b |" then "| --- | --- |".
  Outcome<Done> table(const std::string& id, const std::string& indent) {
    auto rows = children(id);
    if (!rows) return rows.error();
    blocks += rows->size();
    if (blocks > kMostNotionBlocks) return too_large();
    bool first = true;
    for (const auto& row : *rows) {
      std::string line = indent + "|";
      size_t cells = 0;
      if (row.is_object() && row.as_object().contains("table_row")) {
        const auto& list = row.at("table_row").as_object();
        if (list.contains("cells") && list.at("cells").is_array()) {
          for (const auto& cell : list.at("cells").as_array()) {
            line += " " + notion_rich_text(cell) + " |";
            ++cells;
          }
        }
      }
      // A row without table_row cells still writes a bare "|" line.
      out += line + "\n";
      if (first) {
        out += indent + "|";
        for (size_t i = 0; i < cells; ++i) out += " --- |";
        out += "\n";
        first = false;
      }
    }
    return Done{};
  }

  // `previous` is the type of the block before the first child: "^list" inside a list item,
  // whose first child follows it line by line.
  Outcome<Done> write(const std::string& parent, const std::string& indent, std::string previous) {
    auto list = children(parent);
    if (!list) return list.error();
    blocks += list->size();
    // The bound is checked as soon as a level is fetched, before any of its blocks are written.
    if (blocks > kMostNotionBlocks) return too_large();
    int number = 0;
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      const auto& block = item.as_object();
      std::string type = text_at(item, {"type"});
      // Numbering restarts at 1 unless the previous rendered block was also numbered, e.g.
      // numbered, numbered, paragraph, numbered gives 1, 2, 0, 1. Skipped blocks do not update
      // previous, so they do not break a count.
      number = type == "numbered_list_item" ? (previous == type ? number + 1 : 1) : 0;
      bool is_table = type == "table";
      std::string line = is_table ? std::string() : line_of(block, type, indent, number);
      // A child_page shows only its title; its subpage is never fetched.
      bool nested = !is_table && type != "child_page" && block.contains("has_children") &&
                    block.at("has_children").is_bool() && block.at("has_children").as_bool();
      // A table always goes on, even with no rows; an empty line with children still descends.
      if (!is_table && line.empty() && !nested) continue;  // nothing we can show
      // Items of one list follow each other line by line; everything else is a paragraph
      // apart.
      bool tight = is_list(type) && (previous == type || previous == "^list");
      // tight example: two bullets give "- a\n- b\n", but a paragraph then a bullet gets a blank
      // line between them. With "^list", the first child of a list item follows its parent line
      // directly.
      if (!out.empty() && !tight) out += "\n";
      if (is_table) {
        if (auto done = table(text_at(item, {"id"}), indent); !done) return done;
      } else {
        if (!line.empty()) out += line + "\n";
        if (nested) {
          bool list_item = is_list(type);
          // Children of a list item get two more spaces and start tight. Other parents keep the
          // indent and pass their own type as previous.
          if (auto done = write(text_at(item, {"id"}), list_item ? indent + "  " : indent,
                                list_item ? "^list" : type);
              !done) {
            return done;
          }
        }
      }
      // Checked after each block and its whole subtree, so out can pass most_bytes by up to one
      // block's output before the refusal.
      if (out.size() > most_bytes) return too_large();
      previous = type;
    }
    return Done{};
  }
};

}  // namespace

// Parts with empty plain_text are dropped. Marks wrap from the inside out: code, bold, italic,
// strikethrough, then the link. For example, bold and italic "x" with href h becomes
// "[***x***](h)".
std::string notion_rich_text(const json::value& rich_text) {
  if (!rich_text.is_array()) return {};
  std::string out;
  for (const auto& part : rich_text.as_array()) {
    std::string text = text_at(part, {"plain_text"});
    if (text.empty()) continue;
    auto flag = [&](const char* name) {
      const json::value* a =
          part.is_object() ? part.as_object().if_contains("annotations") : nullptr;
      if (!a || !a->is_object()) return false;
      const json::value* v = a->as_object().if_contains(name);
      return v && v->is_bool() && v->as_bool();
    };
    if (flag("code")) text = "`" + text + "`";
    if (flag("bold")) text = "**" + text + "**";
    if (flag("italic")) text = "*" + text + "*";
    if (flag("strikethrough")) text = "~~" + text + "~~";
    std::string href = text_at(part, {"href"});
    if (!href.empty()) text = "[" + text + "](" + href + ")";
    out += text;
  }
  return out;
}

Outcome<std::string> notion_page_markdown(const std::string& page_id,
                                          const NotionChildren& children, size_t most_bytes) {
  Writer writer{children, most_bytes, 0, {}};
  // The page id is the root; empty indent and previous mean nothing at the top level starts out
  // tight.
  if (auto done = writer.write(page_id, "", ""); !done) return done.error();
  return writer.out;
}

// A link (anything containing "://") must be https on a Notion host. Its id is taken from the last
// path segment, without query, fragment or trailing slashes. A bare id must be exactly 32 or 36
// characters.
std::string notion_page_id(const std::string& link) {
  std::string text = link;
  size_t scheme = text.find("://");
  if (scheme != std::string::npos) {
    std::string host_and_path = text.substr(scheme + 3);
    // The host ends at the first '/', or is the whole rest when there is none. A port or user part
    // makes it match no Notion host.
    std::string host = host_and_path.substr(0, host_and_path.find('/'));
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool notion_host = host == "notion.so" || host == "www.notion.so" ||
                       host.ends_with(".notion.site") || host == "notion.site";
    if (!notion_host || !text.starts_with("https://")) return {};
    // Lowercasing keeps the host's length, so this cuts exactly the original host off the path.
    text = host_and_path.substr(host.size());
    text = text.substr(0, text.find_first_of("?#"));
    while (!text.empty() && text.back() == '/') text.pop_back();
    // When there is no '/', rfind gives npos and npos + 1 wraps to 0, keeping the whole text.
    text = text.substr(text.rfind('/') + 1);
  }
  std::string hex;
  for (char c : text) {
    if (c != '-') hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Dashes are dropped and the last 32 characters taken, e.g. a segment "Plan-" followed by 32 hex
  // becomes "plan" plus 32 hex, and the trailing 32 are the id.
  if (hex.size() < 32) return {};
  hex = hex.substr(hex.size() - 32);
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  }
  // A bare id must be the id alone, not a title with one at its end.
  if (scheme == std::string::npos && text.size() != 32 && text.size() != 36) return {};
  // Regroups the 32 hex digits as 8-4-4-4-12 with dashes, in lowercase.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace orvane::service
