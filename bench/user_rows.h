// Rows of users who never connected, for the benchmarks that measure a fan-out beside a large
// user table: inserted by SQL in one statement on the in-process server's database.
#pragma once

#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"

#include <cstdint>
#include <string>

namespace tav::bench {

// Up to `wanted` rows in all (ids from 10,000,000 up), each with keys and hashes of its own
// that no seeded row uses; a call asking for no more than there are adds nothing. The server
// must be running.
inline void fill_user_rows(std::uint64_t wanted)
{
    static std::uint64_t rows = 0;
    if (wanted <= rows)
        return;
    sql_connection_proxy lease;
    lease->execute("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(rows + 1) + " UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < " + std::to_string(wanted) + ") INSERT INTO user(id, created, dilithium_public_key, "
                   "ed25519_public_key, hash, hash_base58, kyber_public_key, name) SELECT 10000000 + i, 1, 'rd' || i, "
                   "'re' || i, 'rh' || i, 'rH' || i, 'rk' || i, 'row ' || i FROM n");
    rows = wanted;
}

} // namespace tav::bench
