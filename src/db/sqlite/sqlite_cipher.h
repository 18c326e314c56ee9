// Makes "sqlcipher" the cipher scheme of a connection before a key is applied or changed.
// Throws sqlite_exception "Invalid SQLite cipher index: N" (code 0) when the library does not
// confirm the scheme.
#pragma once

struct sqlite3;

namespace tav {

void sqlite_select_cipher(sqlite3* handle);

} // namespace tav
