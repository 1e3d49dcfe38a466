// The file the zip writer writes through: its own buffer in place of stdio's.
//
// Design note: the zip library goes back to every entry's local header once the entry is
// written, to fill in its CRC and sizes, and with stdio each such seek flushes the buffer: a
// hundred thousand small entries cost half a million system calls on the one thread that
// writes the archive. Here the bytes not yet written out stay in a large buffer, a seek back
// into it costs nothing, and only a seek to bytes already written (an entry larger than the
// buffer) writes in place on disk. The archive's bytes are the same either way.
#pragma once

#include <minizip/ioapi.h>

namespace orvane::vault {

// Open, read, write, tell, seek, close and error functions over a buffered POSIX file, for
// the zip library's "64" open call. Files are created or truncated for writing; reading
// answers nothing (the writer never reads). A failure leaves errno set, as stdio's would.
zlib_filefunc64_def buffered_zip_file_functions();

}  // namespace orvane::vault
