// A note file's weight reckoned before its row exists (to refuse an upload before any byte is
// asked for) is what the row then adds to its owner's total, as the schema's triggers count it.
#include "db/table/note_table.h"
#include "message/note/note_add_file_request.h"

#include "table_fixture.h"

#include <string>

namespace tav {
namespace {

using note_weight_test = test::table_fixture;

TEST_F(note_weight_test, a_files_weight_before_its_row_is_what_the_row_adds)
{
    db->execute("INSERT INTO note(id, owner_id, created, text) VALUES (1, 1, 1, 'note')");
    const auto plain = [] {
        note_add_file_request file;
        file.note_id = 1;
        file.hash = std::string(64, 'h');
        file.name = "name.txt";
        file.size = 10;
        return file;
    };
    struct file_case
    {
        const char* name;
        note_add_file_request file;
    };
    file_case cases[] = {{"plain", plain()}, {"with a preview", plain()}, {"a preview digest without bytes", plain()},
                         {"enciphered", plain()}, {"social", plain()},    {"a name of many bytes", plain()}};
    cases[1].file.image = "png";
    cases[1].file.image_hash = std::string(64, 'p');
    cases[2].file.image_hash = std::string(64, 'p');
    cases[3].file.cipher_text = std::string(300, 'c');
    cases[3].file.name = std::string(48, '\xff');
    cases[4].file.social_id = 7;
    cases[4].file.name = "\xc3\xbc";
    cases[5].file.name = "\xe2\x80\xae" + std::string(1000, 'n');
    std::uint64_t timestamp = 1;
    for (auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        file.timestamp = ++timestamp;
        const auto before = note_weigh(db, 1);
        ASSERT_NE(note_file_insert(db, file, 1, 5), 0u);
        EXPECT_EQ(note_weigh(db, 1) - before, note_file_weight(file));
    }
}

} // namespace
} // namespace tav
