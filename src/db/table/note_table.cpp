/*
 * Reads, writes and weighs notes and their files over an SQL connection. The joined and file reads
 * use fixed SELECT texts whose columns are taken by position, so a text and its row reader change
 * together. A create request is turned into one column list that serves both the insert and the
 * nonce lookup that recognises a repeated request; the list for files also serves the weight of an
 * upload. Digests have to be fetched before the edit or removal that drops them from the rows.
 * Functions given a connection do the work and open no transaction; the pooled forms wrap them.
 */
#include "db/table/note_table.h"

#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_write.h"
#include "db/table/file_row.h"
#include "db/table/record_weight.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/file_data.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_request.h"
#include "message/note/note_edit_request.h"
#include "message/note_data.h"

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM note WHERE id = ? AND owner_id = ?";
// Three selects, so the note id is bound three times. UNION drops duplicates: a picture and a file
// with the same digest give it once.
constexpr std::string_view digests_sql =
    "SELECT image_hash FROM note WHERE id = ? AND image_hash IS NOT NULL UNION SELECT hash FROM note_file WHERE "
    "note_id = ? AND hash IS NOT NULL UNION SELECT image_hash FROM note_file WHERE note_id = ? AND image_hash IS NOT "
    "NULL";
constexpr std::string_view is_ciphered_or_social_sql =
    "SELECT 1 FROM note WHERE id = ? AND (cipher_text IS NOT NULL OR social_id IS NOT NULL)";
// Columns 0 to 16 are the note's and 17 to 31 the file's. note_from_row and note_file_row read
// them by position, so a column added here moves the indexes there. The LEFT JOIN keeps a note
// that has no files and repeats the note's columns on each file's row.
constexpr std::string_view note_sql =
    "SELECT n.id, n.social_id, n.category, n.cipher_text, n.color, n.created, n.description, n.glyph, n.image_hash, "
    "n.image_height, n.image_size, n.image_width, n.modified, n.name, n.rank, n.signature, n.text, nf.id, "
    "nf.social_id, nf.animation, nf.cipher_text, nf.created, nf.hash, nf.height, nf.image_hash, nf.image_height, "
    "nf.image_size, nf.image_width, nf.modified, nf.name, nf.size, nf.width FROM note AS n LEFT JOIN note_file AS "
    "nf ON nf.note_id = n.id WHERE n.id = ?";
// The SELECT list must stay the same as that of note_sql, since both results go through the same
// readers. Only the note id is ordered; the order of files within a note is left to the database.
constexpr std::string_view notes_sql =
    "SELECT n.id, n.social_id, n.category, n.cipher_text, n.color, n.created, n.description, n.glyph, n.image_hash, "
    "n.image_height, n.image_size, n.image_width, n.modified, n.name, n.rank, n.signature, n.text, nf.id, "
    "nf.social_id, nf.animation, nf.cipher_text, nf.created, nf.hash, nf.height, nf.image_hash, nf.image_height, "
    "nf.image_size, nf.image_width, nf.modified, nf.name, nf.size, nf.width FROM note AS n LEFT JOIN note_file AS "
    "nf ON nf.note_id = n.id WHERE n.owner_id = ? ORDER BY n.id";
constexpr std::string_view file_count_sql = "SELECT COUNT(*) FROM note_file WHERE note_id = ?";
// The four totals are read by position in note_weigh: counts in columns 0 and 2, text bytes in
// columns 1 and 3.
constexpr std::string_view weigh_sql =
    "SELECT notes, note_bytes, files, file_bytes FROM note_weight WHERE owner_id = ?";
// A file row carries its own owner_id, so the test needs no join to the note.
constexpr std::string_view file_is_owner_sql = "SELECT 1 FROM note_file WHERE id = ? AND owner_id = ?";
constexpr std::string_view file_is_ciphered_or_social_sql =
    "SELECT 1 FROM note_file WHERE id = ? AND (cipher_text IS NOT NULL OR social_id IS NOT NULL)";
// Asking for both ids makes a file id that belongs to another note find nothing. The column order
// is the one file_columns_at counts from offset 0, and files_sql has to keep it too.
constexpr std::string_view file_sql =
    "SELECT id, social_id, animation, cipher_text, created, hash, height, image_hash, image_height, image_size, "
    "image_width, modified, name, size, width FROM note_file WHERE id = ? AND note_id = ?";
constexpr std::string_view files_sql =
    "SELECT id, social_id, animation, cipher_text, created, hash, height, image_hash, image_height, image_size, "
    "image_width, modified, name, size, width FROM note_file WHERE note_id = ? ";

// A note file's 15 columns, from `offset`: 0 in the file reads, 17 in the note reads.
constexpr file_columns file_columns_at(int offset)
{
    // The fields left out (folder, owner, text and cipher key) stay no_column, as these statements
    // do not select them. With offset 17 the id is at 17 and the width at 17 + 14 = 31, the last
    // column of the note reads.
    return {.id = offset, .social_id = offset + 1, .animation = offset + 2, .cipher_text = offset + 3,
            .created = offset + 4, .hash = offset + 5, .height = offset + 6, .image_hash = offset + 7,
            .image_height = offset + 8, .image_size = offset + 9, .image_width = offset + 10,
            .modified = offset + 11, .name = offset + 12, .size = offset + 13, .width = offset + 14};
}

constexpr auto file_row = file_columns_at(0);
constexpr auto note_file_row = file_columns_at(17);
// The same index as note_file_row.id; both follow from the 17 note columns before it.
constexpr int note_file_id = 17;

std::shared_ptr<file_data> note_file_from_row(sql_query* query, const file_columns& columns)
{
    // The owner flag is set without comparing users, so the context's user_id can stay 0. That
    // holds only while callers have made sure that the reader owns the note.
    return file_from_row(query, columns, {.owner = owner_rule::always});
}

std::shared_ptr<note_data> note_from_row(sql_query* query)
{
    // The indexes 0 to 16 follow the SELECT list shared by note_sql and notes_sql. Files are not
    // read here: add_file takes them from the same row afterwards.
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
    // The NULL id of the join reads as 0, so 0 is taken to mean that the row has no file.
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
    // The first row holds both the note and its first file, and has_row has already moved onto it.
    // The body must run before next(), or that file would be lost.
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
    // Only a starting capacity, since the number of notes is not known before the rows are read; a
    // longer list grows past it.
    notes.reserve(16);
    // ORDER BY n.id keeps the rows of one note together.
    do {
        // A new note starts when the id differs from the last one's. Rows (5, file a), (5, file
        // b), (6, NULL) give note 5 with two files and note 6 with none. Without the ordering, a
        // note whose rows were split would appear twice.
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
    // has_row leaves the statement on the row it found, so the file is read from it without
    // another step.
    return has_row(statement.get()) ? note_file_from_row(statement.get(), file_row) : nullptr;
}

std::vector<std::shared_ptr<file_data>> note_file_get_files(sql_connection* connection, std::uint64_t note_id)
{
    const auto statement = sql_prepare_statement(connection, files_sql);
    bind_values(statement.get(), note_id);
    statement->run();
    // All rows are turned into files before the statement goes out of scope. A note without files
    // and a note that does not exist both give an empty list.
    return read_rows(statement.get(), [](sql_query* row) { return note_file_from_row(row, file_row); });
}

// Pooled forms.

bool note_is_owner(std::uint64_t note_id, std::uint64_t user_id)
{
    // Passing the connection selects the overload that does the work. Each pooled call has its own
    // lease, so steps that must share a transaction have to use the connection forms.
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

namespace {

sql_variant text_or_blob(const std::string& text, bool blob)
{
    // The flag chooses how the same bytes are bound: true as a blob, false as text. The two do not
    // compare equal, so a column has to be written and looked up with the same choice.
    return sql_variant(text, blob);
}

sql_variant text_or_null(const std::string& text, bool blob = false)
{
    // An empty text becomes NULL rather than an empty value, because the ciphered tests ask for IS
    // NOT NULL: an empty cipher_text stored as such would still count as ciphered.
    return text.empty() ? sql_variant(nullptr) : sql_variant(text, blob);
}

} // namespace

namespace {

// Every column of a new note but `created`: texts as bytes when it is encrypted; only a
// social note's text travels as bytes (a cipher text leaves the text readable); a signature
// only with a text.
sql_column_values note_post(const note_add_request& add, std::uint64_t owner_id, bool with_image)
{
    const bool encrypted = add.encrypted();
    // note_insert and note_find_nonce both use this list, so a column added here is stored and
    // also compared when a request is repeated. `created` stays out because a repeated request
    // arrives at a later time and would otherwise never match its own row.
    return {{add.color, "color"},
            {add.timestamp, "nonce"},
            {owner_id, "owner_id"},
            {value_if(!add.category.empty(), add.category), "category"},
            {value_if(!add.cipher_text.empty(), text_or_blob(add.cipher_text, true)), "cipher_text"},
            {value_if(!add.description.empty(), text_or_blob(add.description, encrypted)), "description"},
            {value_if(!add.glyph.empty(), add.glyph), "glyph"},
            {value_if(with_image, text_or_blob(add.image_hash, true)), "image_hash"},
            {value_if(with_image, add.image_height), "image_height"},
            {value_if(with_image, add.image_size), "image_size"},
            {value_if(with_image, add.image_width), "image_width"},
            {value_if(!add.name.empty(), text_or_blob(add.name, encrypted)), "name"},
            {value_if(add.rank != 0, add.rank), "rank"},
            {value_if(add.social_id != 0, add.social_id), "social_id"},
            {value_if(!add.text.empty(), text_or_blob(add.text, add.social_id != 0)), "text"},
            {value_if(!add.text.empty() && !add.signature.empty(), text_or_blob(add.signature, true)), "signature"}};
}

} // namespace

std::optional<posted_row> note_find_nonce(sql_connection* connection, const note_add_request& add,
                                          std::uint64_t owner_id, bool with_image)
{
    // The owner and the nonce find the row, and the full list then decides whether it is the same
    // note. `with_image` must be what the insert was given, or the image columns will differ for
    // an identical request.
    return find_posted_row(connection, "note", {{owner_id, "owner_id"}, {add.timestamp, "nonce"}},
                           note_post(add, owner_id, with_image));
}

std::uint64_t note_insert(sql_connection* connection, const note_add_request& add, std::uint64_t owner_id,
                          std::uint64_t created, bool with_image)
{
    return sql_insert(connection, "note", written_columns(created, note_post(add, owner_id, with_image)));
}

std::uint32_t note_update_edit(sql_connection* connection, const note_edit_request& edit, bool encrypted,
                               std::uint64_t modified)
{
    // Within an image edit this separates a replacement from a removal: without image bytes the
    // picture's columns are cleared.
    const bool image = !edit.image.empty();
    auto image_size = [&](std::uint32_t value) { return image ? sql_variant(value) : sql_variant(nullptr); };
    // Starting with `modified` gives the UPDATE a column to set even when the mask names no field.
    sql_column_values columns{{modified, "modified"}};
    if (edit.edit_cipher_text())
        columns.push_back({text_or_null(edit.cipher_text, true), "cipher_text"});
    if (edit.edit_category())
        columns.push_back({text_or_null(edit.category), "category"});
    if (edit.edit_color())
        columns.push_back({edit.color, "color"});
    if (edit.edit_description())
        columns.push_back({text_or_null(edit.description, encrypted), "description"});
    if (edit.edit_glyph())
        columns.push_back({text_or_null(edit.glyph), "glyph"});
    // The four columns change together, so a row never keeps the sizes of a picture whose digest
    // is gone. A mask with an empty image writes four NULLs; with an image it writes the digest as
    // a blob and the three numbers.
    if (edit.edit_image()) {
        columns.push_back({image ? text_or_blob(edit.image_hash, true) : sql_variant(nullptr), "image_hash"});
        columns.push_back({image_size(edit.image_height), "image_height"});
        columns.push_back({image_size(edit.image_size), "image_size"});
        columns.push_back({image_size(edit.image_width), "image_width"});
    }
    if (edit.edit_name())
        columns.push_back({text_or_blob(edit.name, encrypted), "name"});
    if (edit.edit_rank())
        columns.push_back({edit.rank == 0 ? sql_variant(nullptr) : sql_variant(edit.rank), "rank"});
    // A stored 0 would satisfy social_id IS NOT NULL and make an ordinary note count as social, so
    // 0 has to go in as NULL.
    if (edit.edit_social_id())
        columns.push_back({edit.social_id == 0 ? sql_variant(nullptr) : sql_variant(edit.social_id), "social_id"});
    // One mask bit covers two columns: whenever the text is edited the signature is written as
    // well, so the signature of an earlier text cannot remain beside a new one.
    if (edit.edit_text()) {
        // The signature belongs to the text: it goes with an empty one.
        columns.push_back(
            {edit.text.empty() ? sql_variant(nullptr) : text_or_blob(edit.signature, true), "signature"});
        columns.push_back({text_or_null(edit.text, encrypted), "text"});
    }
    // The row is picked by id alone. Ownership is not tested here, so the caller settles it first,
    // for example with note_is_owner.
    return static_cast<std::uint32_t>(sql_update_where(connection, "note", columns, {edit.note_id, "id"}));
}

std::string note_image_hash(sql_connection* connection, std::uint64_t note_id)
{
    // To learn which stored image an edit replaces, call this before note_update_edit; afterwards
    // the row names the new one.
    return select_string_by(connection, "note", "image_hash", {note_id, "id"});
}

std::vector<std::string> note_digests(sql_connection* connection, std::uint64_t note_id)
{
    // Call this before note_remove: the cascade deletes the file rows, and their digests can then
    // no longer be read from the table.
    const auto statement = sql_prepare_statement(connection, digests_sql);
    bind_values(statement.get(), note_id, note_id, note_id);
    statement->run();
    auto digests = read_rows(statement.get(), [](sql_query* row) { return row->get_string(0); });
    // IS NOT NULL still lets an empty value through, and an empty digest names no stored file.
    std::erase_if(digests, [](const std::string& digest) { return digest.empty(); });
    return digests;
}

std::uint32_t note_remove(sql_connection* connection, std::uint64_t note_id)
{
    return static_cast<std::uint32_t>(sql_remove_where(connection, "note", {note_id, "id"}));
}

namespace {

// What a note's record weighs besides its texts' bytes (eight texts and its list of files),
// and a file's (five texts).
std::uint64_t note_record_bytes()
{
    // Measured on an empty note, because the bytes of the texts are added separately from the
    // totals. The static keeps the result of the first call, as it depends on the type and not on
    // any row.
    static const std::uint64_t bytes = record_bytes_without_texts(note_data{}, 8 + 1);
    return bytes;
}

std::uint64_t note_file_record_bytes()
{
    static const std::uint64_t bytes = record_bytes_without_texts(file_data{}, 5);
    return bytes;
}

} // namespace

std::uint64_t note_weigh(sql_connection* connection, std::uint64_t owner_id)
{
    const auto statement = sql_prepare_statement(connection, weigh_sql);
    bind_values(statement.get(), owner_id);
    statement->run();
    // An owner without a row in note_weight has no recorded notes or files and weighs 0.
    if (!statement->next())
        return 0;
    // Read as signed, so that a total that fell below 0 is seen as negative instead of as a huge
    // unsigned number.
    const auto total = [&](int column) { return weight_total(statement->get_int64(column), "note_weight"); };
    // Counts are multiplied by the fixed size of a record and text bytes are added as they are. If
    // a bare note took 100 and a bare file 60, then 2 notes with 300 text bytes and 3 files with
    // 120 would weigh 200 + 300 + 180 + 120 = 800.
    return total(0) * note_record_bytes() + total(1) + total(2) * note_file_record_bytes() + total(3);
}

std::uint64_t note_file_count(sql_connection* connection, std::uint64_t note_id)
{
    // COUNT(*) gives a row even when nothing matches, so a note that does not exist answers 0, the
    // same as one without files.
    return query_uint64(connection, file_count_sql, note_id);
}

namespace {

// Every column of a new file row but `created`. Only a preview the store verified is named by
// the row.
sql_column_values note_file_post(const note_add_file_request& file, std::uint64_t owner_id)
{
    const bool image = !file.image.empty();
    // Shared by the insert, the nonce lookup and note_file_weight: a column added here is stored,
    // compared on a repeated upload and, if it is a counted text, weighed. The preview's four
    // columns hang on one condition, so they are filled together or not at all.
    return {{file.animation(), "animation"},
            {text_or_blob(file.hash, true), "hash"},
            {file.height, "height"},
            {text_or_blob(file.name, file.encrypted()), "name"},
            {file.timestamp, "nonce"},
            {owner_id, "owner_id"},
            {file.note_id, "note_id"},
            {file.size, "size"},
            {file.width, "width"},
            {value_if(!file.cipher_text.empty(), text_or_blob(file.cipher_text, true)), "cipher_text"},
            {value_if(image, text_or_blob(file.image_hash, true)), "image_hash"},
            {value_if(image, file.image_height), "image_height"},
            {value_if(image, file.image_size), "image_size"},
            {value_if(image, file.image_width), "image_width"},
            {value_if(file.social_id != 0, file.social_id), "social_id"}};
}

} // namespace

std::uint64_t note_file_weight(const note_add_file_request& file)
{
    // The texts of the row the insert writes, measured as the triggers will count them.
    return note_file_record_bytes() + text_bytes(note_file_post(file, 0), note_file_text_columns);
}

std::optional<posted_row> note_file_find_nonce(sql_connection* connection, const note_add_file_request& file,
                                               std::uint64_t owner_id)
{
    // The note is part of the key: the same owner and timestamp on another note is a different
    // upload.
    return find_posted_row(connection, "note_file",
                           {{file.note_id, "note_id"}, {owner_id, "owner_id"}, {file.timestamp, "nonce"}},
                           note_file_post(file, owner_id));
}

std::uint64_t note_file_insert(sql_connection* connection, const note_add_file_request& file,
                               std::uint64_t owner_id, std::uint64_t created)
{
    // Two equal uploads can both find nothing in note_file_find_nonce before either inserts. The
    // table's key then lets one through and makes the other throw.
    return sql_insert(connection, "note_file", written_columns(created, note_file_post(file, owner_id)));
}

std::vector<std::string> note_file_hashes(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id)
{
    // The single row is wrapped in a list so that file_digests can apply its order and leave out
    // an empty hash. A file without a preview gives one digest, a file with one gives two.
    return file_digests({sql_select_row_where_all(connection, "note_file", "hash,image_hash",
                                                  {{file_id, "id"}, {note_id, "note_id"}})});
}

std::string note_file_hash(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id, bool preview)
{
    // Both ids are required, so a file id paired with the wrong note matches no row.
    const sql_column_values terms{{file_id, "id"}, {note_id, "note_id"}};
    return preview ? select_string(connection, "note_file", "image_hash", terms)
                   : select_string(connection, "note_file", "hash", terms);
}

std::uint32_t note_file_remove(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id)
{
    // Answers 0 when the file is not one of that note's. The digests have to be read before this
    // call, as they go with the row.
    return static_cast<std::uint32_t>(
        sql_remove_where_all(connection, "note_file", {{file_id, "id"}, {note_id, "note_id"}}));
}

} // namespace tav
