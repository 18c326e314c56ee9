// Readers that turn the current row of a query into a record, shared by the table units
// whose statements select the same columns in the same order. They read by column index,
// never by name; a NULL column reads as 0, false or empty. Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class channel_data;
class role_data;
class sql_query;
class user_data;

// Columns 0-13: id, active, avatar, created, dilithium_public_key, ed25519_public_key, hash,
// image_hash, image_height, image_size, image_width, kyber_public_key, modified, name. The
// owner flag marks the viewer's own record (never a record with id 0). The columns after 13
// are the caller's.
std::shared_ptr<user_data> user_from_row(sql_query* query, std::uint64_t viewer_id);

// Columns 0-8: id, owner_id, color, created, modified, name, permissions, rank, visible; with
// limits also 9-14: attachment_size, private_attachment_size, public_attachment_size,
// attachments, file_size, message_size. The owner flag marks a role owned by user_id (never
// one without owner); the built-in bit marks role 1.
std::shared_ptr<role_data> role_from_row(sql_query* query, std::uint64_t user_id, bool limits);

// Columns 0-14: id, owner_id, category, created, description, glyph, image_hash,
// image_height, image_size, image_width, modified, name, rank, secret, muted.
std::shared_ptr<channel_data> channel_from_row(sql_query* query);

// Steps a query that has been run through all its rows, one record per row. Room for 16
// records is reserved once a first row exists.
template <typename Query, typename Read>
auto read_rows(Query* query, Read&& read) -> std::vector<decltype(read(query))>
{
    std::vector<decltype(read(query))> records;
    if (!query->next())
        return records;
    records.reserve(16);
    do
        records.push_back(read(query));
    while (query->next());
    return records;
}

// As read_rows for records that know their packed bound, but stops stepping once the bounds
// pass `max_bytes`: the record that passes it is the last one read, and the rows after it
// are never turned into records.
template <typename Query, typename Read>
auto read_rows_within(Query* query, Read&& read, std::uint64_t max_bytes) -> std::vector<decltype(read(query))>
{
    std::vector<decltype(read(query))> records;
    std::uint64_t bytes = 0;
    while (bytes <= max_bytes && query->next()) {
        records.push_back(read(query));
        bytes += records.back() ? records.back()->packed_size() : 1;
    }
    return records;
}

} // namespace tav
