/*
 * Turns the single config row into a server record and writes edits back to it. Both selects
 * behind server_get deliver the same 17 columns, with or without a user's state, so one row reader
 * serves both. The start time and the version come from the running process, not from the row. An
 * edit becomes a list of columns that starts with `modified`, grows by the fields the request
 * names and goes out as one update. Of a picture, the row receives the digest and the measures,
 * not the bytes.
 */
#include "db/table/server_table.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/version.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_statement.h"
#include "db/sql_write.h"
#include "db/table/config_component.h"
#include "message/atomic_bits.h"
#include "message/server/server_data.h"
#include "message/server/server_edit_request.h"

namespace tav {
namespace {

// The schema creates the one config row with this id.
constexpr std::uint64_t server_row_id = 1;

// The user is bound first because its placeholder stands in the join, ahead of WHERE. The left
// join keeps the server row for a user who has no state row and leaves muted NULL.
constexpr std::string_view server_user_sql =
    "SELECT c.created, c.description, c.dsa, c.icon_hash, c.icon_height, c.icon_size, c.icon_width, c.image_hash, "
    "c.image_height, c.image_size, c.image_width, c.kem, c.modified, c.motd, c.name, c.secret, uss.muted FROM config "
    "AS c LEFT JOIN user_server_state AS uss ON uss.owner_id = ? WHERE c.id = ?";
// The literal 0 fills column 16, where the other select has muted, so the row reader needs no
// second variant.
constexpr std::string_view server_sql =
    "SELECT created, description, dsa, icon_hash, icon_height, icon_size, icon_width, image_hash, image_height, "
    "image_size, image_width, kem, modified, motd, name, secret, 0 FROM config WHERE id = ?";

constexpr std::string_view server_pictures_sql = "SELECT icon_hash, image_hash FROM config WHERE id = ?";

// The numbers follow both select lists above; a column added or moved there must be changed in
// both lists and here.
std::shared_ptr<server_data> server_from_row(sql_query* query)
{
    auto server = std::make_shared<server_data>();
    server->created = query->get_uint64(0);
    server->set_description(query->get_string_view(1));
    server->dsa = query->get_uint8(2);
    server->set_icon_hash(query->get_string_view(3));
    server->icon_height = query->get_uint32(4);
    server->icon_size = query->get_uint32(5);
    server->icon_width = query->get_uint32(6);
    server->set_image_hash(query->get_string_view(7));
    server->image_height = query->get_uint32(8);
    server->image_size = query->get_uint32(9);
    server->image_width = query->get_uint32(10);
    server->kem = query->get_uint8(11);
    server->modified = query->get_uint64(12);
    server->set_motd(query->get_string_view(13));
    server->set_name(query->get_string_view(14));
    set_bits(server->bits, server_data::bit_secret, query->get_bool(15));
    // The entity or its config component may be absent; `started` then keeps the value a new
    // record has.
    if (global_entity)
        if (const auto config = global_entity->get<config_component>())
            server->started = config->started;
    server->version = program_version.get();
    set_bits(server->bits, server_data::bit_muted, query->get_bool(16));
    return server;
}

// Expects the placeholders to be bound already and reads the first row only.
std::shared_ptr<server_data> read_server(sql_statement* statement)
{
    statement->run();
    return statement->next() ? server_from_row(statement) : nullptr;
}

} // namespace

std::shared_ptr<server_data> server_get(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, server_user_sql);
    statement->bind(user_id);
    statement->bind(server_row_id);
    return read_server(statement.get());
}

std::shared_ptr<server_data> server_get(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* connection) { return server_get(connection, user_id); });
}

std::shared_ptr<server_data> server_get(sql_connection* connection)
{
    const auto statement = sql_prepare_statement(connection, server_sql);
    statement->bind(server_row_id);
    return read_server(statement.get());
}

std::shared_ptr<server_data> server_get()
{
    return sql_pooled([](sql_connection* connection) { return server_get(connection); });
}

std::uint32_t server_update_edit(sql_connection* connection, const server_edit_request& edit, std::uint64_t modified)
{
    auto text_or_null = [](const std::string& text) { return text.empty() ? sql_variant(nullptr) : sql_variant(text); };
    // Tests the picture's bytes but stores `keep`, the digest. An edit without bytes therefore
    // clears the digest even when the request still carries one.
    auto blob_or_null = [](const std::string& bytes, const std::string& keep) {
        return bytes.empty() ? sql_variant(nullptr) : sql_variant(keep, true);
    };
    // Height and width depend on the same test as the digest, so clearing a picture sets its four
    // columns to NULL together.
    auto size_or_null = [](const std::string& bytes, std::uint32_t value) {
        return bytes.empty() ? sql_variant(nullptr) : sql_variant(value);
    };
    // The length the picture really has, never the one the client declared: the picture read
    // trusts it to fit both pictures in one answer.
    auto length_or_null = [](const std::string& bytes) {
        return bytes.empty() ? sql_variant(nullptr) : sql_variant(static_cast<std::uint32_t>(bytes.size()));
    };
    // `modified` is in the list from the start, so the update has something to set even when the
    // request names no field.
    sql_column_values columns{{modified, "modified"}};
    // Presence decides whether a column is touched at all: a field the request does not name keeps
    // its stored value.
    if (edit.has_description())
        columns.push_back({text_or_null(edit.description), "description"});
    if (edit.has_image()) {
        columns.push_back({blob_or_null(edit.image, edit.image_hash), "image_hash"});
        columns.push_back({size_or_null(edit.image, edit.image_height), "image_height"});
        // An image of 3000 bytes stores 3000 here, even if the request declares 10.
        columns.push_back({length_or_null(edit.image), "image_size"});
        columns.push_back({size_or_null(edit.image, edit.image_width), "image_width"});
    }
    // Unlike the description, the name is written as it comes, so an empty one is stored as an
    // empty string and not as NULL. The same goes for motd below.
    if (edit.has_name())
        columns.push_back({edit.name, "name"});
    if (edit.has_secret())
        columns.push_back({edit.secret(), "secret"});
    if (edit.has_dsa())
        columns.push_back({edit.dsa, "dsa"});
    if (edit.has_kem())
        columns.push_back({edit.kem, "kem"});
    if (edit.has_icon()) {
        columns.push_back({blob_or_null(edit.icon, edit.icon_hash), "icon_hash"});
        columns.push_back({size_or_null(edit.icon, edit.icon_height), "icon_height"});
        columns.push_back({length_or_null(edit.icon), "icon_size"});
        columns.push_back({size_or_null(edit.icon, edit.icon_width), "icon_width"});
    }
    if (edit.has_motd())
        columns.push_back({edit.motd, "motd"});
    // No condition is given because config holds one row; a second row would be changed along with
    // it.
    return static_cast<std::uint32_t>(sql_update(connection, "config", columns));
}

std::pair<std::string, std::string> server_get_picture_hashes(sql_connection* connection)
{
    const auto statement = sql_prepare_statement(connection, server_pictures_sql);
    statement->bind(server_row_id);
    statement->run();
    if (!statement->next())
        return {};
    // The digests are copied into strings because the views depend on the statement, which ends
    // with this function.
    return {std::string(statement->get_string_view(0)), std::string(statement->get_string_view(1))};
}

} // namespace tav
