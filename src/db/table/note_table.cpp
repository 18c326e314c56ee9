#include "db/table/note_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/table/file_row.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/file_data.h"
#include "message/note_data.h"

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM note WHERE id = ? AND owner_id = ?";
constexpr std::string_view is_ciphered_or_social_sql =
    "SELECT 1 FROM note WHERE id = ? AND (cipher_text IS NOT NULL OR social_id IS NOT NULL)";
constexpr std::string_view note_sql =
    "SELECT n.id, n.social_id, n.category, n.cipher_text, n.color, n.created, n.description, n.glyph, n.image_hash, "
    "n.image_height, n.image_size, n.image_width, n.modified, n.name, n.rank, n.signature, n.text, nf.id, "
    "nf.social_id, nf.animation, nf.cipher_text, nf.created, nf.hash, nf.height, nf.image_hash, nf.image_height, "
    "nf.image_size, nf.image_width, nf.modified, nf.name, nf.size, nf.width FROM note AS n LEFT JOIN note_file AS "
    "nf ON nf.note_id = n.id WHERE n.id = ?";
constexpr std::string_view notes_sql =
    "SELECT n.id, n.social_id, n.category, n.cipher_text, n.color, n.created, n.description, n.glyph, n.image_hash, "
    "n.image_height, n.image_size, n.image_width, n.modified, n.name, n.rank, n.signature, n.text, nf.id, "
    "nf.social_id, nf.animation, nf.cipher_text, nf.created, nf.hash, nf.height, nf.image_hash, nf.image_height, "
    "nf.image_size, nf.image_width, nf.modified, nf.name, nf.size, nf.width FROM note AS n LEFT JOIN note_file AS "
    "nf ON nf.note_id = n.id WHERE n.owner_id = ? ORDER BY n.id";
constexpr std::string_view file_is_owner_sql = "SELECT 1 FROM note_file WHERE id = ? AND owner_id = ?";
constexpr std::string_view file_is_ciphered_or_social_sql =
    "SELECT 1 FROM note_file WHERE id = ? AND (cipher_text IS NOT NULL OR social_id IS NOT NULL)";
constexpr std::string_view file_sql =
    "SELECT id, social_id, animation, cipher_text, created, hash, height, image_hash, image_height, image_size, "
    "image_width, modified, name, size, width FROM note_file WHERE id = ? AND note_id = ?";
constexpr std::string_view files_sql =
    "SELECT id, social_id, animation, cipher_text, created, hash, height, image_hash, image_height, image_size, "
    "image_width, modified, name, size, width FROM note_file WHERE note_id = ? ";

// A note file's 15 columns, from `offset`: 0 in the file reads, 17 in the note reads.
constexpr file_columns file_columns_at(int offset)
{
    return {.id = offset, .social_id = offset + 1, .animation = offset + 2, .cipher_text = offset + 3,
            .created = offset + 4, .hash = offset + 5, .height = offset + 6, .image_hash = offset + 7,
            .image_height = offset + 8, .image_size = offset + 9, .image_width = offset + 10,
            .modified = offset + 11, .name = offset + 12, .size = offset + 13, .width = offset + 14};
}

constexpr auto file_row = file_columns_at(0);
constexpr auto note_file_row = file_columns_at(17);
constexpr int note_file_id = 17;

std::shared_ptr<file_data> note_file_from_row(sql_query* query, const file_columns& columns)
{
    return file_from_row(query, columns, {.owner = owner_rule::always});
}

std::shared_ptr<note_data> note_from_row(sql_query* query)
{
    auto note = std::make_shared<note_data>();
    note->id = query->get_uint64(0);
    note->social_id = query->get_uint64(1);
    note->set_category(query->get_string_view(2));
    note->set_cipher_text(query->get_string_view(3));
    note->color = query->get_uint32(4);
    note->created = query->get_uint64(5);
    note->set_description(query->get_string_view(6));
    note->set_glyph(query->get_string_view(7));
    note->set_image_hash(query->get_string_view(8));
    note->image_height = query->get_uint32(9);
    note->image_size = query->get_uint32(10);
    note->image_width = query->get_uint32(11);
    note->modified = query->get_uint64(12);
    note->set_name(query->get_string_view(13));
    note->rank = query->get_uint32(14);
    note->set_signature(query->get_string_view(15));
    note->set_text(query->get_string_view(16));
    return note;
}

// A note without files comes as one row whose file columns are NULL.
void add_file(note_data& note, sql_query* query)
{
    if (query->get_uint64(note_file_id) != 0)
        note.add_file(note_file_from_row(query, note_file_row));
}

} // namespace

bool note_is_owner(sql_connection* connection, std::uint64_t note_id, std::uint64_t user_id)
{
    return query_has_row(connection, is_owner_sql, note_id, user_id);
}

bool note_is_ciphered_or_social(sql_connection* connection, std::uint64_t note_id)
{
    return query_bool(connection, is_ciphered_or_social_sql, note_id);
}

std::shared_ptr<note_data> note_get(sql_connection* connection, std::uint64_t note_id)
{
    const auto statement = sql_prepare_statement(connection, note_sql);
    bind_values(statement.get(), note_id);
    if (!has_row(statement.get()))
        return nullptr;
    auto note = note_from_row(statement.get());
    do
        add_file(*note, statement.get());
    while (statement->next());
    return note;
}

std::vector<std::shared_ptr<note_data>> note_get_notes(sql_connection* connection, std::uint64_t owner_id)
{
    const auto statement = sql_prepare_statement(connection, notes_sql);
    bind_values(statement.get(), owner_id);
    std::vector<std::shared_ptr<note_data>> notes;
    if (!has_row(statement.get()))
        return notes;
    notes.reserve(16);
    // ORDER BY n.id keeps the rows of one note together.
    do {
        if (notes.empty() || notes.back()->id != statement->get_uint64(0))
            notes.push_back(note_from_row(statement.get()));
        add_file(*notes.back(), statement.get());
    } while (statement->next());
    return notes;
}

bool note_file_is_owner(sql_connection* connection, std::uint64_t file_id, std::uint64_t user_id)
{
    return query_has_row(connection, file_is_owner_sql, file_id, user_id);
}

bool note_file_is_ciphered_or_social(sql_connection* connection, std::uint64_t file_id)
{
    return query_bool(connection, file_is_ciphered_or_social_sql, file_id);
}

std::shared_ptr<file_data> note_file_get(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id)
{
    const auto statement = sql_prepare_statement(connection, file_sql);
    bind_values(statement.get(), file_id, note_id);
    return has_row(statement.get()) ? note_file_from_row(statement.get(), file_row) : nullptr;
}

std::vector<std::shared_ptr<file_data>> note_file_get_files(sql_connection* connection, std::uint64_t note_id)
{
    const auto statement = sql_prepare_statement(connection, files_sql);
    bind_values(statement.get(), note_id);
    statement->run();
    return read_rows(statement.get(), [](sql_query* row) { return note_file_from_row(row, file_row); });
}

// Pooled forms.

bool note_is_owner(std::uint64_t note_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return note_is_owner(c, note_id, user_id); });
}

bool note_is_ciphered_or_social(std::uint64_t note_id)
{
    return sql_pooled([&](sql_connection* c) { return note_is_ciphered_or_social(c, note_id); });
}

std::shared_ptr<note_data> note_get(std::uint64_t note_id)
{
    return sql_pooled([&](sql_connection* c) { return note_get(c, note_id); });
}

std::vector<std::shared_ptr<note_data>> note_get_notes(std::uint64_t owner_id)
{
    return sql_pooled([&](sql_connection* c) { return note_get_notes(c, owner_id); });
}

bool note_file_is_owner(std::uint64_t file_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return note_file_is_owner(c, file_id, user_id); });
}

bool note_file_is_ciphered_or_social(std::uint64_t file_id)
{
    return sql_pooled([&](sql_connection* c) { return note_file_is_ciphered_or_social(c, file_id); });
}

std::shared_ptr<file_data> note_file_get(std::uint64_t file_id, std::uint64_t note_id)
{
    return sql_pooled([&](sql_connection* c) { return note_file_get(c, file_id, note_id); });
}

std::vector<std::shared_ptr<file_data>> note_file_get_files(std::uint64_t note_id)
{
    return sql_pooled([&](sql_connection* c) { return note_file_get_files(c, note_id); });
}

} // namespace tav
