// Removal of stored files: the files in the root's "obj" folder, named by the base-58 text of
// their SHA-512 digest. A file goes only when no row of any table names it any more, so
// callers delete or replace their rows first. Shared by the commands and the sweep; any
// thread, the server strand included: the digests are handed to the content store's removal,
// which asks the rows on a worker of the event loop (a database failure there is logged and
// leaves the files).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav {

// Hands the digest's file to the content store's removal; an empty digest is nothing.
void remove_stored_file(std::string_view hash);
// Each digest's file as above, in one hand-over.
void remove_stored_files(std::vector<std::string> digests);

} // namespace tav
