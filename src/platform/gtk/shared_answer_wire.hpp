// What the application and its page extension (a module loaded into each web process) say to
// each other when a large answer goes to a page through shared memory instead of the response
// body. WebKit carries a custom scheme's body to the page in 8 KiB pieces, one message and one
// main-loop turn each: a listing of a hundred thousand notes spent more time there than in the
// walk. A sealed memory file goes across in one message and is read where it lands.
//
// Plain C++ without the application's own libraries, so the extension stays small.
#pragma once

namespace orvane::shared_answer {

// The user message to the page: parameters kParameters, one file descriptor (a sealed memory
// file of exactly `bytes` bytes). The extension replies with kDeliveredReply once the page's
// bridge holds the answer; any other outcome (no extension, no bridge, another origin, a
// failure) is an error reply, and the answer then goes in the response body as usual.
inline constexpr const char* kMessageName = "orvane-shared-answer";
// (answer id, bytes, is text). The page receives a string for text that is valid UTF-8, an
// ArrayBuffer of the bytes otherwise; the response that follows names the id.
inline constexpr const char* kParameters = "(ttb)";
inline constexpr const char* kDeliveredReply = "orvane-shared-answer-delivered";
inline constexpr const char* kRefusedReply = "orvane-shared-answer-refused";

// The data handed to the extension when a web process starts: (app origin, entry symbol).
inline constexpr const char* kInitParameters = "(ss)";

// The extension's folder beside the executable, and the module in it.
inline constexpr const char* kExtensionFolder = "page-extension";

}  // namespace orvane::shared_answer
