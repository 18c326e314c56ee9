#include "db/sqlite/sqlite_cipher.h"

#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

#include <string>

namespace tav {

void sqlite_select_cipher(sqlite3* handle)
{
    int index = sqlite3mc_cipher_index("sqlcipher");
    int answer = sqlite3mc_config(handle, "default:cipher", index);
    // A build without the scheme answers -1 to both; that must not pass as a match.
    if (answer != index || index <= 0)
        throw sqlite_exception(0, "Invalid SQLite cipher index: " + std::to_string(answer));
}

} // namespace tav
