// Full-text search of one vault: a case-insensitive substring search over the titles and texts
// of its files, at most 50 hits in listing order, each with a snippet around its first match.
//
// Design note: the order of the answer is the listing's (newest first), which is known only
// once the whole vault has been walked; but most searches for a rare word read every file. So
// the files are read and matched while the walk is still finding them, on the walk's threads
// and through each folder's open descriptor (FolderFilesHook); a thread done with its own
// folder's files takes those of folders still being read, by path beneath the vault, before it
// goes back to the walk. When fewer than 50 files match, which this early reading has then
// established, the hits are put in listing order and the search is done. As soon as 50 hits turn up
// early, the needle is common: the early reading stops, and the files are read again in listing
// order by several threads, each taking small runs of files in turn; once the runs finished from
// the start of the list hold 50 hits, the later ones are abandoned. Both ways the answer is the one
// a file-by-file pass in listing order gives. Each file is matched by a TextMatcher
// (vault/search_text.hpp), whose lower-casing handles ASCII eight bytes at a time and reports
// offsets of the lower-cased text.
#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "vault/listing/listing_walk.hpp"

namespace orvane::vault {

struct SearchHit {
  std::string path;     // vault-relative, as in the listing
  std::string title;    // derived from the text (vault/search_text.hpp)
  std::string snippet;  // around the first match in the text; empty when the title matched
};

struct SearchSettings {
  WalkSettings walk;
  unsigned threads = 0;  // readers after the walk: 0 for one per core, at most kMaxWalkThreads
  bool read_while_walking = true;  // false: read only in listing order, after the walk
};

// Fails with "vault is not a directory: " + vault unless vault names a folder (links
// followed), and with the listing's own failure; files that cannot be read as UTF-8 text are
// passed over. A query that is empty once trimmed answers no hits without listing anything.
Result<std::vector<SearchHit>> search_vault(std::string_view vault, std::string_view query);
Result<std::vector<SearchHit>> search_vault(std::string_view vault, std::string_view query,
                                            const SearchSettings& settings);

// [{"path","title","snippet"}...]
boost::json::value to_json(const std::vector<SearchHit>& hits);

}  // namespace orvane::vault
