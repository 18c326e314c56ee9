// The console's "Purge Cache": empties the temporary folder and deletes every stored file
// that no row names, leaving alone any file that a writer has claimed (an upload in
// progress). Finds the folders through the program-wide owner entity and asks the database
// on one leased connection. Runs on the console's thread while the workers serve clients.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

// Writes "<n> file(s) purged", then a flushed line end, and answers n: the files actually
// removed (a removal that fails is logged by remove_file and not counted). A failure on the
// way (a folder that cannot be listed, a database error) is logged at error level and ends
// the purge without the count line; what was removed before it stays removed. Never throws
// but allocation.
std::uint64_t purge_cache(std::ostream& out);

} // namespace tav
