// Notes end to end: who may touch a note, creating (columns, bindings, repeats), editing
// (mask to assignments, the stored cipher state, replaced pictures), reading, removing, and
// the owner's devices hearing of each change.
#include "note_fixture.h"

#include "command/note/note_checks.h"
#include "command/record_bounds.h"
#include "command/text_checks.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "db/sql_connection.h"
#include "db/sql_write.h"
#include "db/table/note_table.h"
#include "message/file_data.h"
#include "message/note/note_edit_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_data_request.h"
#include "message/note/note_get_file_image_response.h"
#include "message/note/note_get_file_response.h"
#include "message/note/note_get_image_response.h"
#include "message/note/note_get_response.h"
#include "message/note_data.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_notes_response.h"

#include <functional>

namespace tav {
namespace {

using test::eventually;
using test::file_bytes;
using test::sha512;

// Adds to the note fixture what these tests share: building an edit, reducing its answer to a
// number, and sending a round of requests about one note. Statuses are compared as numbers, with
// 255 for an answer that did not come.
class note_commands : public test::note_fixture
{
protected:
    // Only the note and the mask are set. A field that the mask names and the test leaves alone is
    // sent empty or zero, which is how the tests clear a column: mask_category with no category
    // leaves NULL.
    std::shared_ptr<note_edit_request> edit(std::uint64_t note_id, std::uint32_t mask)
    {
        auto request = std::make_shared<note_edit_request>();
        request->id = 1;
        request->note_id = note_id;
        request->mask = mask;
        return request;
    }

    // A missing answer becomes 255, which no row expects, so it shows up as a failed comparison
    // instead of a null pointer being read.
    std::uint8_t edited(test::text_client& client, const note_edit_request& request)
    {
        const auto answer = client.ask<note_edit_response>(request);
        return answer ? code(answer->status) : 255;
    }

    // One request of each of the ten commands about the note (and its file 1): the status.
    std::vector<std::pair<const char*, std::uint8_t>> every_command(test::text_client& client, std::uint64_t note_id,
                                                                    std::uint64_t file_id)
    {
        // Asks for the base response type, so that one lambda can take the status from the answers
        // to all these different requests.
        const auto status = [&](const data_request& request) {
            const auto answer = client.ask<data_response>(request);
            return answer ? code(answer->status) : std::uint8_t{255};
        };
        // Takes the request by value and returns the filled copy, so a temporary can be passed in
        // and the result used directly in the list below.
        const auto about = [&](auto request) {
            request.id = 1;
            request.note_id = note_id;
            // Decided at compile time for each request type: the requests about the note itself
            // have no file_id member, and the assignment is left out for them.
            if constexpr (requires { request.file_id; })
                request.file_id = file_id;
            return request;
        };
        auto data = about(note_get_file_data_request());
        data.chunk_size = 4;
        auto upload = file_request(note_id, "x");
        auto renamed = edit(note_id, note_edit_request::mask_name);
        // The elements of a braced list are evaluated from left to right, so the requests go out
        // in the order written. The removals stand last; placed earlier, they could take away the
        // note or file that the other requests are about.
        return {{"edit", status(*renamed)},
                {"get", status(about(note_get_request()))},
                {"get_image", status(about(note_get_image_request()))},
                {"add_file", status(*upload)},
                {"get_file", status(about(note_get_file_request()))},
                {"get_file_data", status(data)},
                {"get_file_image", status(about(note_get_file_image_request()))},
                {"remove_file", status(about(note_remove_file_request()))},
                {"remove", status(about(note_remove_request()))}};
    }
};

TEST_F(note_commands, another_users_note_is_refused_to_every_command_even_to_an_administrator)
{
    const std::uint64_t theirs = add_note(a);
    const std::string content = file_bytes(10);
    const std::uint64_t file = attach(a, theirs, content);
    test::text_client b;
    connect(b);
    // b connected last, so the newest user is b. The admin flag is given to show that it does not
    // open another user's note.
    make_admin(newest_user(), true);
    for (const auto& [command, status] : every_command(b, theirs, file)) {
        SCOPED_TRACE(command);
        EXPECT_EQ(status, 3);
    }
    // Among the refused requests was an upload. That the connection still takes requests shows
    // that the server is not waiting for the file's bytes.
    EXPECT_TRUE(b.reads_requests());
    // The round included both removals, so the surviving note, file row and stored content show
    // that the refusals came before any work.
    EXPECT_EQ(rows_of("note"), 1u);
    EXPECT_EQ(rows_of("note_file"), 1u);
    EXPECT_TRUE(stored(content));
    // The test did not choose b's name, so it is read from the table to build the audit lines
    // expected next.
    const std::string name = column_of("user", "name", newest_user());
    EXPECT_NE(log_text("audit").find("Invalid Access in note_get_command (" + name + ")"), std::string::npos);
    EXPECT_NE(log_text("audit").find("Invalid Access in note_add_file_command (" + name + ")"), std::string::npos);
}

// Takes creation through its checks, one row for each right, limit, signature or picture case.
// Every row starts from the same rights, and the number of notes must rise by one exactly when the
// status is 0.
TEST_F(note_commands, create_checks)
{
    const auto ed25519 = [this](std::string_view text) { return a.keys->get<ed25519_component>()->sign(text); };
    const auto dilithium = [this](std::string_view text) { return a.keys->get<dilithium_component>()->sign(text); };
    // Signs the text after it has been moved into the request, so the signature covers what is
    // sent. The signer is a parameter so that a row can return nothing, sign another text, or cut
    // a byte: substr(1) turns 64 bytes into 63.
    const auto signed_by = [&](std::string text, std::function<std::string(std::string_view)> sign) {
        auto request = note("n", std::move(text));
        request->signature = sign(request->text);
        return request;
    };
    const auto filled = [&](const std::function<void(note_add_request&)>& fill) {
        auto request = note();
        fill(*request);
        return request;
    };
    // Both `setup` and `make` are functions so that they run inside the loop: the rights are
    // changed first, and the large texts are built only when their row comes up.
    const struct
    {
        const char* name;
        std::function<void(note_commands&)> setup;
        std::function<std::shared_ptr<note_add_request>()> make;
        std::uint8_t status;
    } rows[] = {
        {"no bit 19", [](auto& f) { f.set_note_role(false, 0, 0); }, [&] { return note(); }, 3},
        {"no bit 19, the admin flag",
         [](auto& f) {
             // Takes the right away first and then sets the flag, so the accepted note is owed to
             // the flag alone.
             f.set_note_role(false, 0, 0);
             f.make_admin(f.a_id, true);
         },
         [&] { return note(); }, 0},
        {"message size 100: 128 bytes", [](auto& f) { f.set_note_role(true, 100, 0); },
         [&] { return note("n", std::string(128, 't')); }, 0},
        {"message size 100: 129 bytes", [](auto& f) { f.set_note_role(true, 100, 0); },
         [&] { return note("n", std::string(129, 't')); }, 7},
        {"message size 100, the admin flag: 129 bytes",
         [](auto& f) {
             // The flag lifts the role's limit, and 129 bytes pass that were refused in the row
             // before. It does not lift max_text_bytes: a later row has the flag as well and still
             // gets 7 for one byte more than that.
             f.set_note_role(true, 100, 0);
             f.make_admin(f.a_id, true);
         },
         [&] { return note("n", std::string(129, 't')); }, 0},
        {"no signature", [](auto&) {}, [&] { return signed_by("s", [](auto) { return ""; }); }, 0},
        {"63 bytes", [](auto&) {}, [&] { return signed_by("s", [&](auto t) { return ed25519(t).substr(1); }); }, 12},
        {"64 bytes, good", [](auto&) {}, [&] { return signed_by("s", ed25519); }, 0},
        {"64 bytes, of another text", [](auto&) {},
         [&] { return signed_by("s", [&](auto) { return ed25519("other"); }); }, 12},
        {"4,595 bytes, good", [](auto&) {}, [&] { return signed_by("s", dilithium); }, 0},
        {"4,595 bytes, of another text", [](auto&) {},
         [&] { return signed_by("s", [&](auto) { return dilithium("other"); }); }, 12},
        {"a picture that is not its digest's", [](auto&) {},
         [&] {
             // Picture and digest are each well formed but do not belong together, which is
             // refused with 4. After the loop the test looks for stored files under both contents.
             auto request = note();
             request->image = "picture";
             request->image_hash = sha512("other");
             return request;
         },
         4},
        {"the admin flag: a text one byte past any text's bound",
         [](auto& f) { f.make_admin(f.a_id, true); },
         [&] { return note("n", std::string(max_text_bytes + 1, 't')); }, 7},
        {"a cipher text at that bound", [](auto&) {},
         [&] { return filled([](auto& n) { n.cipher_text = std::string(max_text_bytes, 'c'); }); }, 0},
        {"a cipher text one byte past it", [](auto&) {},
         [&] { return filled([](auto& n) { n.cipher_text = std::string(max_text_bytes + 1, 'c'); }); }, 7},
        {"a category and glyph at their bound", [](auto&) {},
         [&] { return filled([](auto& n) { n.category = n.glyph = std::string(max_note_label_bytes, 'g'); }); }, 0},
        {"a category one byte past it", [](auto&) {},
         [&] { return filled([](auto& n) { n.category = std::string(max_note_label_bytes + 1, 'g'); }); }, 7},
        {"a glyph one byte past it", [](auto&) {},
         [&] { return filled([](auto& n) { n.glyph = std::string(max_note_label_bytes + 1, 'g'); }); }, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes what the previous row set: the right is back, the message size is 0, which leaves
        // no limit of the role's own, and the admin flag is off. It must come before setup, or a
        // flag left over from one row would let the next one pass.
        set_note_role(true, 0, 0);
        make_admin(a_id, false);
        row.setup(*this);
        // Notes from accepted rows stay in the table, so each row is measured against the count
        // just before it.
        const std::uint64_t before = rows_of("note");
        const auto answer = add(a, *row.make());
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(rows_of("note"), before + (row.status == 0 ? 1 : 0));
    }
    // The refused picture must be stored neither under the content that was sent nor under the
    // content whose digest was claimed.
    EXPECT_FALSE(file_exists(path(obj_path("picture"))));
    EXPECT_FALSE(file_exists(path(obj_path("other"))));
}

TEST_F(note_commands, create_writes_the_filled_columns_with_the_bindings_of_its_cipher_state)
{
    // How a text is bound depends on the note. Plain notes store name, description and text as
    // text. A cipher text turns name and description into blobs but leaves the text column as
    // text. A social id turns all three into blobs, with cipher_text still NULL.
    const struct
    {
        const char* name;
        std::string cipher_text;
        std::uint64_t social_id;
        // The storage classes of name, description, text and cipher_text.
        std::vector<std::string> types;
    } rows[] = {
        {"plain", "", 0, {"text", "text", "text", "null"}},
        {"a cipher text", "c", 0, {"blob", "blob", "text", "blob"}},
        {"a social id", "", 7, {"blob", "blob", "blob", "null"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = note();
        request->description = "d";
        request->cipher_text = row.cipher_text;
        request->social_id = row.social_id;
        const std::uint64_t id = add(a, *request)->note_id;
        std::vector<std::string> types;
        // The order must match that of `types` in the rows, since the two lists are compared
        // element by element.
        for (const char* column : {"name", "description", "text", "cipher_text"})
            types.push_back(type_of("note", column, id));
        EXPECT_EQ(types, row.types);
    }

    // A name and a text only: color, created, nonce, owner_id, name and text.
    const std::uint64_t id = add(a, *note("n", "t"))->note_id;
    // What the request leaves empty or zero is stored as NULL, not as an empty string or a 0. That
    // includes `modified`, which lets other tests tell an untouched note from an edited one.
    for (const char* column : {"category", "cipher_text", "description", "glyph", "image_hash", "image_height",
                               "image_size", "image_width", "modified", "rank", "signature", "social_id"}) {
        EXPECT_EQ(type_of("note", column, id), "null") << column;
    }
    // color is written even though the request gave none, so it is an integer here and not NULL
    // like the other unfilled columns.
    for (const char* column : {"color", "created", "nonce", "owner_id"}) {
        EXPECT_EQ(type_of("note", column, id), "integer") << column;
    }
}

TEST_F(note_commands, a_repeated_create_answers_the_first_id_and_a_note_id_is_answered_untouched)
{
    test::text_client second;
    connect_second_device(second);
    // The fixed timestamp 555 is what marks the later request as a repeat of this one.
    const std::uint64_t first = add(a, *note("one", "t", 555))->note_id;
    // Had the first create failed with id 0, a second failure with 0 would look like a matching
    // repeat, so the test stops here.
    ASSERT_NE(first, 0u);
    // Waits until the first note has been heard, so that the count at the end starts from a known
    // one.
    EXPECT_TRUE(eventually([&] { return heard<note_add_notify>(second) == 1; }));
    EXPECT_EQ(add(a, *note("one", "t", 555))->note_id, first);
    // Another note under that timestamp is no repeat.
    EXPECT_EQ(add(a, *note("other", "t", 555))->status, data_status::exception);
    // A create that already carries a note id is answered with status 0 and that same id, though
    // no note 7 exists, and no row is added.
    auto carrying = note();
    carrying->note_id = 7;
    const auto answer = add(a, *carrying);
    EXPECT_EQ(answer->status, data_status::none);
    EXPECT_EQ(answer->note_id, 7u);
    EXPECT_EQ(rows_of("note"), 1u);
    // A later change proves the fan-out ran past the repeats.
    add_note(a);
    EXPECT_TRUE(eventually([&] { return heard<note_add_notify>(second) == 2; }));
}

TEST_F(note_commands, edit_writes_what_the_mask_names)
{
    using r = note_edit_request;
    // Each row edits a fresh note and looks at one column. The storage class is compared as well
    // as the value because NULL and an empty string both read back as "": an emptied name stays
    // text, an emptied category becomes null.
    const struct
    {
        const char* name;
        std::uint32_t mask;
        std::function<void(note_edit_request&)> fill;
        const char* column;
        // The storage class, then the value ("" for none).
        std::string type;
        std::string value;
    } rows[] = {
        {"an empty name is written empty", r::mask_name, [](auto&) {}, "name", "text", ""},
        {"an empty category is NULL", r::mask_category, [](auto&) {}, "category", "null", ""},
        {"rank 0 is NULL", r::mask_rank, [](auto&) {}, "rank", "null", ""},
        {"social id 0 is NULL", r::mask_social_id, [](auto&) {}, "social_id", "null", ""},
        {"an empty cipher text is NULL", r::mask_cipher_text, [](auto&) {}, "cipher_text", "null", ""},
        {"an empty text clears the text", r::mask_text, [](auto& e) { e.signature = "s"; }, "text", "null", ""},
        {"an empty text clears the signature", r::mask_text, [](auto& e) { e.signature = "s"; }, "signature", "null",
         ""},
        {"a text without a signature: an empty one", r::mask_text, [](auto& e) { e.text = "new"; }, "signature", "blob",
         ""},
        {"bits 6 to 9 and 12 write nothing of theirs",
         r::mask_image_hash | r::mask_image_height | r::mask_image_size | r::mask_image_width | r::mask_signature,
         [](auto& e) { e.name = "ignored"; }, "name", "text", "n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Signature, category and rank start out filled, so a null found in one of them afterwards
        // was put there by the edit.
        auto made = note("n", "t");
        made->signature = a.keys->get<ed25519_component>()->sign("t");
        made->category = "c";
        made->rank = 3;
        made->color = 5;
        const std::uint64_t id = add(a, *made)->note_id;
        auto request = edit(id, row.mask);
        row.fill(*request);
        EXPECT_EQ(edited(a, *request), 0);
        EXPECT_EQ(type_of("note", row.column, id), row.type);
        EXPECT_EQ(column_of("note", row.column, id), row.value);
        // The modified time is set by every row, including the one whose mask bits write nothing
        // by themselves.
        EXPECT_EQ(type_of("note", "modified", id), "integer");
    }
}

// The first edit leaves cipher_text out of its mask, so the stored cipher text decides and the
// description becomes a blob. The second names cipher_text and sends it empty. The same
// description is then bound as text, because the state after the edit counts and not the one
// before it.
TEST_F(note_commands, edit_binds_texts_by_the_stored_cipher_state_unless_it_changes_it)
{
    auto ciphered = note();
    ciphered->cipher_text = "c";
    const std::uint64_t id = add(a, *ciphered)->note_id;
    auto description = edit(id, note_edit_request::mask_description);
    description->description = "d";
    EXPECT_EQ(edited(a, *description), 0);
    EXPECT_EQ(type_of("note", "description", id), "blob");
    // cipher_text is named in the mask but not filled, which clears the column in the same edit
    // that writes the description.
    auto clearing = edit(id, note_edit_request::mask_description | note_edit_request::mask_cipher_text);
    clearing->description = "d";
    EXPECT_EQ(edited(a, *clearing), 0);
    EXPECT_EQ(type_of("note", "description", id), "text");
    EXPECT_EQ(type_of("note", "cipher_text", id), "null");
}

TEST_F(note_commands, edit_refusals_change_nothing)
{
    const std::uint64_t id = add_note(a);
    // The note is fresh and its modified time is NULL, so this is an empty string. Any edit that
    // went through would replace it with a time.
    const std::string before = column_of("note", "modified", id);
    // The mask also names a name that is left empty. If the edit were applied in part, the note's
    // name would be lost, so finding "n" at the end shows that the bad picture stopped all of it.
    auto bad_picture = edit(id, note_edit_request::mask_image | note_edit_request::mask_name);
    bad_picture->image = "picture";
    bad_picture->image_hash = sha512("other");
    EXPECT_EQ(edited(a, *bad_picture), 4);
    // Owning the note is not enough for an edit: without the role's right even a harmless change
    // gets 3.
    set_note_role(false, 0, 0);
    EXPECT_EQ(edited(a, *edit(id, note_edit_request::mask_name)), 3);
    EXPECT_EQ(column_of("note", "modified", id), before);
    EXPECT_EQ(column_of("note", "name", id), "n");
    EXPECT_FALSE(file_exists(path(obj_path("picture"))));
}

// An edit keeps the bounds a creation keeps, for each field it writes; a refused edit changes
// nothing, not even the modified time. Each row edits a fresh note.
TEST_F(note_commands, edits_keep_the_bounds_of_a_creation)
{
    using r = note_edit_request;
    // Most rows run under a message size of 100, which admits 128 bytes and refuses 129. The limit
    // applies to what the mask writes: the row that sends 129 bytes of text but names only the
    // name is accepted.
    const struct
    {
        const char* name;
        std::uint32_t mask;
        std::function<void(note_edit_request&)> fill;
        bool admin;
        std::uint8_t status;
    } rows[] = {
        {"message size 100: 128 bytes", r::mask_text, [](auto& e) { e.text = std::string(128, 't'); }, false, 0},
        {"message size 100: 129 bytes", r::mask_text, [](auto& e) { e.text = std::string(129, 't'); }, false, 7},
        {"the admin flag: 129 bytes", r::mask_text, [](auto& e) { e.text = std::string(129, 't'); }, true, 0},
        {"the admin flag: one byte past any text's bound", r::mask_text,
         [](auto& e) { e.text = std::string(max_text_bytes + 1, 't'); }, true, 7},
        {"a text past the limit, not written", r::mask_name, [](auto& e) { e.text = std::string(129, 't'); }, false,
         0},
        {"the longest signature", r::mask_text,
         [](auto& e) {
             // An edit with an empty text clears the signature column, so a short text goes along
             // for the signature to be written.
             e.text = "t";
             e.signature = std::string(max_signature_bytes, 's');
         },
         false, 0},
        {"a signature one byte longer", r::mask_text,
         [](auto& e) {
             e.text = "t";
             e.signature = std::string(max_signature_bytes + 1, 's');
         },
         false, 7},
        {"a cipher text one byte past a text's bound", r::mask_cipher_text,
         [](auto& e) { e.cipher_text = std::string(max_text_bytes + 1, 'c'); }, true, 7},
        {"a category at its bound", r::mask_category,
         [](auto& e) { e.category = std::string(max_note_label_bytes, 'g'); }, false, 0},
        {"a category one byte past it", r::mask_category,
         [](auto& e) { e.category = std::string(max_note_label_bytes + 1, 'g'); }, false, 7},
        {"a glyph one byte past it", r::mask_glyph,
         [](auto& e) { e.glyph = std::string(max_note_label_bytes + 1, 'g'); }, false, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The note is made while the role sets no limit, and only then do the message size of 100
        // and the row's admin flag come in. The status thus belongs to the edit and not to the
        // creation before it.
        set_note_role(true, 0, 0);
        make_admin(a_id, false);
        const std::uint64_t id = add_note(a);
        set_note_role(true, 100, 0);
        make_admin(a_id, row.admin);
        auto request = edit(id, row.mask);
        row.fill(*request);
        EXPECT_EQ(edited(a, *request), row.status);
        // An accepted edit stamps the modified time. A refused one must leave the NULL of the
        // fresh note, which shows that nothing was written.
        EXPECT_EQ(type_of("note", "modified", id), row.status == 0 ? "integer" : "null");
    }
}

// A note at every bound, with the most files of the widest names and key material, is read
// whole; the file past the most is refused before its bytes and stored nowhere; a second such
// note would not fit the listing beside it and is refused; the listing holds the first whole.
TEST_F(note_commands, a_note_at_every_bound_is_read_whole_and_the_listing_holds_it)
{
    // Fills name, text, cipher text, description, category and glyph to their bounds and signs
    // with the longer of the two signature kinds, 4,595 bytes. The expected status is a parameter
    // because the same note is accepted the first time and refused the second.
    const auto widest_note = [&](data_status expected) {
        auto request = note(std::string(note_request::max_name_bytes, 'n'), std::string(max_text_bytes, 't'));
        request->signature = a.keys->get<dilithium_component>()->sign(request->text);
        request->cipher_text = std::string(max_text_bytes, 'c');
        request->description = std::string(note_request::max_description_bytes, 'd');
        request->category = request->glyph = std::string(max_note_label_bytes, 'g');
        const auto answer = add(a, *request);
        EXPECT_TRUE(answer && answer->status == expected);
        return answer ? answer->note_id : 0;
    };
    // Widens the two parts of a file's record that count in the note, its name and key material.
    // The content itself is only 32 bytes, since it is not part of what a listing carries.
    const auto widest_file = [&](std::uint64_t note_id, const std::string& content) {
        auto request = file_request(note_id, content);
        request->name = std::string(max_file_name_bytes, 'f');
        request->cipher_text = std::string(max_key_material_bytes, 'k');
        return upload(a, *request, content);
    };
    const std::uint64_t first = widest_note(data_status::none);
    // The same name and content go up each time and still make a row of their own, as the count of
    // rows after the loop confirms.
    const std::string content = file_bytes(32);
    for (std::uint64_t n = 0; n < max_note_files; ++n) {
        // This local name hides the fixture's stored() inside the loop only; the check further
        // down calls the method again.
        const auto stored = widest_file(first, content);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->status, data_status::none);
    }
    // The content differs from that of the accepted files. With the same bytes, stored() would
    // find the earlier copy and could not tell whether the refused upload was kept.
    const auto refused = widest_file(first, file_bytes(32, 'z'));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_limit);
    // Nothing remaining means that no bytes were requested, so the limit was applied to the
    // request alone.
    EXPECT_EQ(refused->remaining, 0u);
    EXPECT_EQ(rows_of("note_file"), max_note_files);
    EXPECT_FALSE(stored(file_bytes(32, 'z')));

    note_get_request get;
    get.id = 1;
    get.note_id = first;
    const auto read = a.ask<note_get_response>(get);
    ASSERT_TRUE(read && read->note);
    EXPECT_EQ(read->status, data_status::none);
    EXPECT_EQ(read->note->text.size(), max_text_bytes);
    EXPECT_EQ(read->note->cipher_text.size(), max_text_bytes);
    // An assertion, because the next line reads the first file of the list.
    ASSERT_EQ(read->note->files.size(), max_note_files);
    EXPECT_EQ(read->note->files[0]->name.size(), max_file_name_bytes);

    // The note is within every bound of its own, as the first one was. What refuses it is the room
    // left in the listing, and the id in such an answer is 0.
    EXPECT_EQ(widest_note(data_status::invalid_limit), 0u);
    EXPECT_EQ(rows_of("note"), 1u);
    server_get_notes_request every;
    every.id = 1;
    const auto listing = a.ask<server_get_notes_response>(every);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, data_status::none);
    ASSERT_EQ(listing->notes.size(), 1u);
    EXPECT_EQ(listing->notes[0]->id, first);
    EXPECT_EQ(listing->notes[0]->files.size(), max_note_files);
}

// Every note stays reachable: the overview, from which a new device learns its notes, lists
// all of them in one answer. A note made or edited, or a file attached, that would take the
// owner's notes past what the overview carries is refused with 7 (a file before its bytes)
// and nothing of it is kept, from two connections of the owner at once too; a removal makes
// room again. Each row runs on the notes the rows before left.
TEST_F(note_commands, every_note_stays_in_the_overview)
{
    set_note_role(true, 0, 0);
    test::text_client second;
    connect_second_device(second);
    // Returns the status together with the new id, so that fill() can remember the notes it made.
    // No answer gives 255 and the id 0.
    const auto added = [&](std::size_t bytes) {
        const auto answer = add(a, *note("n", std::string(bytes, 't')));
        return answer ? std::pair{code(answer->status), answer->note_id} : std::pair{std::uint8_t{255}, std::uint64_t{0}};
    };
    // Notes of that text added until one is not answered 0: its status. Never more than the
    // overview's bound holds of their texts alone, and one: 0 when all of those were kept.
    std::vector<std::uint64_t> kept;
    // The loop has an end even if nothing is refused. With a bound of 1,000 and texts of 300
    // bytes, 1,000 / 300 is 3, so up to four notes are tried, whose 1,200 bytes of text alone
    // exceed the bound. Reaching that end returns 0, which fails a row expecting 7.
    const auto fill = [&](std::size_t bytes) {
        kept.clear();
        while (kept.size() <= note_overview_limit_bytes / bytes) {
            const auto [status, id] = added(bytes);
            // The refused note is not remembered, so `kept` holds only notes that exist at this
            // point.
            if (status != 0)
                return status;
            kept.push_back(id);
        }
        return std::uint8_t{0};
    };
    const auto remove = [&](std::uint64_t id) {
        note_remove_request request;
        request.id = 1;
        request.note_id = id;
        const auto answer = a.ask<note_remove_response>(request);
        return answer ? code(answer->status) : std::uint8_t{255};
    };
    const std::string two_kb(2'000, 'x');

    const struct
    {
        const char* name;
        std::function<std::uint8_t()> act;
        std::uint8_t status;
    } rows[] = {
        {"notes at the text bound: two, the third refused",
         [&] {
             // Two notes with the longest text fit and a third does not, which ties the overview's
             // bound to max_text_bytes: raising the one without the other would change this count.
             const auto status = fill(max_text_bytes);
             EXPECT_EQ(kept.size(), 2u);
             return status;
         },
         7},
        {"notes of 2 KB up to the bound, the next refused",
         [&] {
             sql_connection_proxy lease;
             // Empties the table directly, so this row fills the overview from nothing and not
             // from the two large notes left by the row before.
             lease->execute("DELETE FROM note");
             const auto status = fill(two_kb.size());
             // More than 400 notes of 2,000 bytes come to over 800,000 bytes of text, so the bound
             // works on size and not on a small number of notes.
             EXPECT_GT(kept.size(), 400u);
             return status;
         },
         7},
        {"a note grown past the bound by an edit",
         [&] {
             auto request = edit(kept.front(), note_edit_request::mask_text);
             // The note's text goes from 2,000 to 4,000 bytes, in an overview that has just
             // refused another note of 2,000. An edit has to be weighed by what it adds, not only
             // a creation.
             request->text = std::string(4'000, 'g');
             return edited(a, *request);
         },
         7},
        {"a file past the bound, before its bytes",
         [&] {
             // Its record weighs more than a note of 2 KB: no room a full listing leaves holds it.
             auto request = file_request(kept.front(), "file");
             request->name = std::string(max_file_name_bytes, 'f');
             request->cipher_text = std::string(max_key_material_bytes, 'k');
             // The first answer refuses it: no byte is asked for.
             auto answer = a.ask<note_add_file_response>(*request);
             // If the server does ask for the bytes, the test fails but still sends them.
             // Otherwise the server would take the next row's request for file content and every
             // later row would fail with it.
             if (answer && answer->status == data_status::none && answer->remaining != 0) {
                 ADD_FAILURE() << "its bytes were asked for";
                 a.send("file");
                 answer = a.read_as<note_add_file_response>();
             }
             EXPECT_FALSE(stored("file"));
             return answer ? code(answer->status) : std::uint8_t{255};
         },
         7},
        {"an edit that adds nothing", [&] { return edited(a, *edit(kept.front(), note_edit_request::mask_rank)); },
         0},
        {"a note removed makes room for one of its size", [&] { return remove(kept.back()) + added(2'000).first; }, 0},
        {"and for no more", [&] { return added(2'000).first; }, 7},
        {"two connections of the owner adding at once, with room for one",
         [&] {
             // The row before left the overview full, so taking out one 2 KB note leaves room for
             // one of the two sent below.
             EXPECT_EQ(remove(kept.front()), 0);
             auto from_second = note("n", two_kb);
             from_second->id = 2;
             // Both requests are sent before either answer is read, so the server can work on them
             // at the same time. Asking one after the other would not test that.
             a.send(note("n", two_kb)->serialize());
             second.send(from_second->serialize());
             const auto first_answer = a.read_as<note_add_response>();
             const auto second_answer = second.read_as<note_add_response>();
             if (!first_answer || !second_answer)
                 return std::uint8_t{255};
             EXPECT_NE(first_answer->status, second_answer->status) << "one kept, one refused";
             // Which connection wins is left open. One kept and one refused add up to 0 + 7 = 7
             // either way, while two kept would give 0 and two refused 14.
             return static_cast<std::uint8_t>(code(first_answer->status) + code(second_answer->status));
         },
         7},
        {"files from two connections at once, with room for one: both asked for, the second refused",
         [&] {
             // The earlier rows removed the first and the last of the remembered notes, so the
             // second is still there to be taken out.
             EXPECT_EQ(remove(kept[1]), 0);
             std::uint64_t room = 0;
             {
                 sql_connection_proxy lease;
                 // The room is worked out with the same weighing function for this owner, after
                 // the removal. The inner block gives the connection back before any request is
                 // sent.
                 room = note_overview_limit_bytes - note_weigh(lease.get(), a_id);
             }
             // Each file's record takes all but one byte of the room, in its key material and name.
             const auto sized = [&](std::string_view content, std::uint64_t device) {
                 auto request = file_request(kept[2], content);
                 request->id = device;
                 // Sizes the record to one byte less than the room. With a room of 2,100 and a
                 // bare record of 100, 1,999 bytes are added, key material first and the rest in
                 // the name, for a weight of 2,099. One such file fits and two do not. The
                 // subtraction is unsigned, so the bare record must weigh less than the room.
                 const std::uint64_t more = room - 1 - note_file_weight(*request);
                 request->cipher_text = std::string(std::min<std::uint64_t>(more, max_key_material_bytes), 'k');
                 request->name += std::string(more - request->cipher_text.size(), 'n');
                 // Confirms that each added byte counts as one in the weight. If that changed, the
                 // race below would no longer have room for exactly one file.
                 EXPECT_EQ(note_file_weight(*request), room - 1);
                 return request;
             };
             // Each request fits when weighed alone, and no row exists yet for the other, so both
             // are asked for their bytes. The check must therefore be repeated when the row is
             // written.
             const auto first_asked = a.ask<note_add_file_response>(*sized("one", 1));
             const auto second_asked = second.ask<note_add_file_response>(*sized("two", 2));
             if (!first_asked || !second_asked || first_asked->remaining == 0 || second_asked->remaining == 0)
                 return std::uint8_t{255};
             // Both passed their checks before either row is written.
             a.send("one");
             // The first upload is completed and answered before the second sends its bytes, so it
             // is certain which of the two is refused.
             const auto first_answer = a.read_as<note_add_file_response>();
             second.send("two");
             const auto second_answer = second.read_as<note_add_file_response>();
             if (!first_answer || !second_answer)
                 return std::uint8_t{255};
             EXPECT_EQ(first_answer->status, data_status::none);
             EXPECT_TRUE(stored("one"));
             // These bytes did reach the server, unlike those of a file refused at its request,
             // and must still not be kept.
             EXPECT_FALSE(stored("two"));
             return code(second_answer->status);
         },
         7},
    };
    server_get_notes_request every;
    every.id = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The action runs before the listing is read. Asking on the same connection afterwards
        // also shows that the refusal left it able to take requests.
        EXPECT_EQ(row.act(), row.status);
        const auto listing = a.ask<server_get_notes_response>(every);
        ASSERT_TRUE(listing);
        EXPECT_EQ(listing->status, data_status::none);
        // A refused note that left a row behind, or an accepted one that the listing dropped,
        // would make the two numbers differ.
        EXPECT_EQ(listing->notes.size(), rows_of("note")) << "every note in the overview";
    }
    EXPECT_EQ(column_of("note", "text", kept.front()), "") << "removed";
    // Of all the files tried in these rows, only "one" was accepted.
    EXPECT_EQ(rows_of("note_file"), 1u);
}

TEST_F(note_commands, a_replaced_picture_goes_after_the_answer_unless_a_row_names_it)
{
    // The digest is made from the same bytes, so two notes given the same picture name one stored
    // file.
    const auto with_picture = [&](std::string_view picture) {
        auto request = note();
        request->image = std::string(picture);
        request->image_hash = sha512(picture);
        return add(a, *request)->note_id;
    };
    const auto set_picture = [&](std::uint64_t id, std::string_view picture) {
        auto request = edit(id, note_edit_request::mask_image);
        request->image = std::string(picture);
        // An empty picture goes with an empty digest, which takes the picture off the note; the
        // column then reads NULL.
        request->image_hash = picture.empty() ? std::string() : sha512(picture);
        return edited(a, *request);
    };
    const std::uint64_t alone = with_picture("alone");
    const std::uint64_t shared = with_picture("shared");
    // This second note is not edited. It exists so that a row still names the "shared" picture
    // after the first note lets go of it.
    with_picture("shared");
    EXPECT_EQ(set_picture(alone, "new"), 0);
    EXPECT_FALSE(stored("alone"));
    EXPECT_TRUE(stored("new"));
    EXPECT_EQ(set_picture(shared, ""), 0);
    EXPECT_TRUE(stored("shared")) << "the other note names it";
    EXPECT_EQ(type_of("note", "image_hash", shared), "null");
    // The old and the new picture are the same file here. Removing the replaced one without
    // looking at the rows after the edit would delete what the note has just been given.
    EXPECT_EQ(set_picture(alone, "new"), 0);
    EXPECT_TRUE(stored("new")) << "the same picture again stays";
}

TEST_F(note_commands, reads_give_the_note_with_its_files_and_the_stored_pictures)
{
    const std::uint64_t with_files = add_note(a);
    const std::uint64_t without = add_note(a);
    // Different seeds give three different contents, so the note's files do not share a stored
    // one.
    for (const char seed : {'a', 'b', 'c'})
        attach(a, with_files, file_bytes(10, seed));
    const auto get = [&](std::uint64_t id) {
        note_get_request request;
        request.id = 1;
        request.note_id = id;
        return a.ask<note_get_response>(request);
    };
    const auto three = get(with_files);
    ASSERT_TRUE(three && three->note);
    ASSERT_EQ(three->note->files.size(), 3u);
    for (const auto& file : three->note->files) {
        // The caller attached these files, and the bit tells the client that they are its own.
        EXPECT_TRUE((file->bits.load() & file_data::bit_owner) != 0);
    }
    // The second note belongs to the same user, so an empty list shows that files are chosen by
    // note and not by owner.
    const auto none = get(without);
    ASSERT_TRUE(none && none->note);
    EXPECT_TRUE(none->note->files.empty());

    // A picture whose stored file is gone: 0 and no bytes.
    auto pictured = note();
    pictured->image = "picture";
    pictured->image_hash = sha512("picture");
    const std::uint64_t id = add(a, *pictured)->note_id;
    note_get_image_request image;
    image.id = 1;
    image.note_id = id;
    // Read once while the file is there, so that the empty answer later is owed to its removal and
    // not to a picture that was not stored.
    EXPECT_EQ(a.ask<note_get_image_response>(image)->image, "picture");
    // Deletes the stored file behind the server's back. The row still names the digest, and the
    // read must cope with that instead of reporting an error.
    remove_file(path(obj_path("picture")));
    const auto gone = a.ask<note_get_image_response>(image);
    EXPECT_EQ(gone->status, data_status::none);
    EXPECT_TRUE(gone->image.empty());
}

TEST_F(note_commands, file_reads_are_bound_to_their_note)
{
    const std::uint64_t first = add_note(a);
    const std::uint64_t second = add_note(a);
    const std::uint64_t file = attach(a, first, file_bytes(10), "preview");
    // Asks for the record and the preview of the same file id through the given note, because each
    // command has to check for itself that the two belong together.
    const auto read = [&](std::uint64_t note_id) {
        note_get_file_request record;
        record.id = 1;
        record.note_id = note_id;
        record.file_id = file;
        note_get_file_image_request preview;
        preview.id = 1;
        preview.note_id = note_id;
        preview.file_id = file;
        return std::pair{a.ask<note_get_file_response>(record), a.ask<note_get_file_image_response>(preview)};
    };
    const auto [record, preview] = read(first);
    ASSERT_TRUE(record && record->file);
    EXPECT_EQ(record->file->id, file);
    EXPECT_EQ(preview->image, "preview");
    // The caller owns both notes, so access is granted to either. The file belongs to the first,
    // and asking through the second gives status 0 with neither a record nor a preview, not a
    // refusal.
    const auto [elsewhere, no_preview] = read(second);
    EXPECT_EQ(elsewhere->status, data_status::none);
    EXPECT_FALSE(elsewhere->file);
    EXPECT_EQ(no_preview->status, data_status::none);
    EXPECT_TRUE(no_preview->image.empty());
}

TEST_F(note_commands, removing_a_note_takes_its_file_rows_and_their_files)
{
    test::text_client second;
    connect_second_device(second);
    auto pictured = note();
    pictured->image = "picture";
    pictured->image_hash = sha512("picture");
    const std::uint64_t id = add(a, *pictured)->note_id;
    const std::string content = file_bytes(10);
    // Gives the note a stored content besides its picture, so that the removal has two kinds of
    // stored file to clear away.
    attach(a, id, content);
    note_remove_request request;
    request.id = 1;
    request.note_id = id;
    EXPECT_EQ(a.ask<note_remove_response>(request)->status, data_status::none);
    EXPECT_EQ(rows_of("note"), 0u);
    EXPECT_EQ(rows_of("note_file"), 0u);
    EXPECT_FALSE(stored(content));
    EXPECT_FALSE(stored("picture"));
    EXPECT_TRUE(eventually([&] { return heard<note_remove_notify>(second) == 1; }));
    // The same request again finds no note, and that is answered like a note of somebody else's:
    // the caller does not learn which of the two it is.
    EXPECT_EQ(a.ask<note_remove_response>(request)->status, data_status::invalid_access) << "gone: no note of the caller's";
}

TEST_F(note_commands, removing_a_file_releases_what_no_other_row_names)
{
    test::text_client second;
    connect_second_device(second);
    // Made after the second device connected, so this is the first of the two added notes it is
    // expected to have heard at the end.
    const std::uint64_t id = add_note(a);
    const std::string alone = file_bytes(10, 'a');
    const std::string shared = file_bytes(10, 's');
    const std::uint64_t first = attach(a, id, alone, "preview");
    const std::uint64_t other = attach(a, id, shared);
    {
        // A room's file names the shared content.
        sql_connection_proxy lease;
        // Written straight into the tables, since only the rows matter here: the release of a
        // stored file has to look at tables other than the note's own.
        const std::uint64_t room = sql_insert(lease.get(), "room", {{a_id, "owner_id"}, {std::uint64_t{1}, "created"}, {std::string("r"), "name"}});
        sql_insert(lease.get(), "room_file",
                   {{room, "room_id"},
                    {a_id, "owner_id"},
                    {std::uint64_t{1}, "created"},
                    {std::string("r"), "name"},
                    {sql_variant(sha512(shared), true), "hash"}});
    }
    const auto remove = [&](std::uint64_t file_id) {
        note_remove_file_request request;
        request.id = 1;
        request.note_id = id;
        request.file_id = file_id;
        return a.ask<note_remove_file_response>(request)->status;
    };
    // No other row names this content or its preview, so both stored files go with the row.
    EXPECT_EQ(remove(first), data_status::none);
    EXPECT_FALSE(stored(alone));
    EXPECT_FALSE(stored("preview"));
    EXPECT_EQ(remove(other), data_status::none);
    EXPECT_TRUE(stored(shared)) << "the room's file names it";
    // Removing a file twice is answered with 0 like the first time, but it must not be announced
    // to the other devices, which the count at the end checks.
    EXPECT_EQ(remove(first), data_status::none) << "gone already";
    EXPECT_EQ(rows_of("note_file"), 0u);
    // Two removals heard, not three. The fan-out tasks run side by side on the workers, so the
    // later change being heard does not mean the removals' notifies have landed: settle first.
    add_note(a);
    EXPECT_TRUE(eventually([&] { return heard<note_add_notify>(second) == 2; }));
    // A third notify still under way would be missed if the count were taken at once, and the test
    // would pass without having shown anything.
    settle();
    EXPECT_EQ(heard<note_remove_file_notify>(second), 2u);
}

} // namespace
} // namespace tav
