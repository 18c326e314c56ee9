// Removal of stored files: the files in the root's "obj" folder, named by the base-58 text of
// their SHA-512 digest. A file goes only when no row of any table names it any more, so
// callers delete or replace their rows first. Shared by the commands and the sweep; any
// thread. A database failure throws (no file in use is removed on an error).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav {

// 1 when the file of the digest was removed; 0 when a row still names it, an upload claims
// it or there was no file to remove. Goes through the content store's removal step.
int remove_stored_file(std::string_view hash);
// Each digest's file as above: how many went.
int remove_stored_files(const std::vector<std::string>& digests);

} // namespace tav
