/*
 * Resets a row, its key included, by assigning a fresh one.
 */
#include "db/redis/session_row.h"

namespace tav {

void session_row::clear()
{
    *this = session_row();
}

} // namespace tav
