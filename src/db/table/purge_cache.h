// The console's "Purge Cache": empties the temporary folder and deletes every stored file
// that no row names, leaving alone any file that a writer has claimed (an upload in
// progress). Finds the folders through the program-wide owner entity and asks the database
// on one leased connection. Runs on the console's thread while the workers serve clients.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

// Writes "<n> file(s) purged", then "<m> file(s) could not be removed" when removals failed,
// then a flushed line end, and answers n: the files actually removed. Each removal that fails
// is logged by remove_file, a bounded number of lines a period however many fail, and counted
// in m. A failure on the way ends the purge there, writing nothing, and throws what says why:
// tav::exception "Could not read <folder> (<reason>)" for a folder that cannot be listed, the
// database's exception for a database error. What was removed before it stays removed.
std::uint64_t purge_cache(std::ostream& out);

} // namespace tav
