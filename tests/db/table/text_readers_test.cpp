// The four text readers (room, direct, server, quantum) on one fixture: a text with a quote,
// files on the text and on the quote, a repeated mention position, an anonymous text, a
// removed quote, the `last` flag and the page bounds. Each case renders what the reader
// returns as text: "<id>/<owner_id><flags>" with flags O owner, A anonymous, R quoted_removed,
// U urgent, L last; then " f<id>/<owner_id>" per file (* when marked the
// reader's), " m<position>" per mention and " [<quoted text>]". Long pages render ids and L
// only.
#include "db/table/quantum_text_table.h"
#include "db/table/room_text_table.h"
#include "db/table/server_text_table.h"
#include "db/table/user_text_table.h"
#include "message/atomic_bits.h"
#include "message/file_data.h"
#include "message/text_data.h"

#include "content_fixture.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tav {
namespace {

using text_ptr = std::shared_ptr<text_data>;
using text_vector = std::vector<text_ptr>;

// Appends one text to the stream and calls itself for a quoted text, so a quote inside a quote
// would nest in further brackets. The vector overload below calls this one for every element.
void describe(std::ostream& out, const text_data& text, bool brief)
{
    out << text.id;
    if (!brief)
        out << '/' << text.owner_id;
    // The order of this table is the order of the letters in the output, and the expected strings
    // depend on it: an anonymous text read by its author gives "OA", not "AO".
    const std::pair<std::uint32_t, char> flags[] = {{text_data::bit_owner, 'O'},
                                                    {text_data::bit_anonymous, 'A'},
                                                    {text_data::bit_quoted_removed, 'R'},
                                                    {text_data::bit_urgent, 'U'},
                                                    {text_data::bit_last, 'L'}};
    // In brief mode L is the one letter let through, so an urgent last text 19 renders as "19L".
    for (const auto& [bit, letter] : flags)
        if ((!brief || letter == 'L') && has_bits(text.bits, bit))
            out << letter;
    if (brief)
        return;
    // A copy is sorted because the text is const. Sorting by id keeps the expected strings
    // independent of the order in which a reader attaches files, so f12 comes before f13 either
    // way.
    auto files = text.files;
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    for (const auto& file : files)
        out << " f" << file->id << '/' << file->owner_id << (has_bits(file->bits, file_data::bit_owner) ? "*" : "");
    // Only the position is printed. Which user is mentioned there is checked separately in the
    // tests, since two mentions on one position leave more than one valid answer.
    for (const auto& [position, mention] : text.mentions)
        out << " m" << position;
    // Brief mode has returned by now, so a quote is rendered in full, with its own flags, files
    // and mentions.
    if (text.quoted) {
        out << " [";
        describe(out, *text.quoted, false);
        out << ']';
    }
}

// Joins the rendered texts in the order the reader returned them, so the expected strings also
// check ascending or descending order. An empty page gives an empty string.
std::string describe(const text_vector& texts, bool brief)
{
    std::ostringstream out;
    for (const auto& text : texts) {
        // Nothing has been written before the first text, so it gets no separator. Full entries
        // contain spaces themselves and are therefore split by a comma.
        if (out.tellp() > 0)
            out << (brief ? " " : ", ");
        describe(out, *text, brief);
    }
    return out.str();
}

// Turns a null result into "none", so that a missing text can be compared like any other case
// instead of being dereferenced.
std::string one(const text_ptr& text)
{
    return text ? describe({text}, false) : "none";
}

// Ids first..last, ascending or descending, as a page renders them.
std::string ids(int first, int last, const char* suffix = "")
{
    // The step follows from the bounds: ids(18, 3) counts down and yields 16 ids. The exit test
    // sits after the output, so the final id is included without a trailing space, and equal
    // bounds print one id. The suffix sticks to the final id, as in "18 19L".
    std::ostringstream out;
    const int step = first <= last ? 1 : -1;
    for (int id = first;; id += step) {
        out << id;
        if (id == last)
            break;
        out << ' ';
    }
    out << suffix;
    return out.str();
}

// One row of a test table. The read is stored as a callable and runs only in run_cases, so a
// failure inside it is reported under the name of its case.
struct reader_case
{
    const char* name;
    std::function<std::string(sql_connection*)> read;
    std::string expected;
};

// Uses EXPECT rather than ASSERT, so one wrong case does not hide the results of those after it.
// The trace lasts for one iteration and adds the case name to a failure message.
void run_cases(sql_connection* db, const std::vector<reader_case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(db), c.expected);
    }
}

using text_readers_test = test::content_fixture;

TEST_F(text_readers_test, room_texts)
{
    // The arguments after the connection are text id, room and reader. Here the anchor takes a
    // place in the newer window: from 4 the 16 places are 4 to 19, and without the anchor 5 to 19
    // remain. From 0 there is no anchor text, so 16 texts come back. Likewise, both around 1 ends
    // at 16, not 17. L marks the end in the direction read, 19 for newer and 1 for older, and a
    // quote of text 1 on such a page shows it too. "s_c" finds "second" because the underscore
    // matches any one character.
    run_cases(db, {
        {"quote, files on both, repeated mention", [](auto* c) { return one(room_text_get(c, 2, 1, 1)); },
         "2/2U f11/2 m5 m9 [1/1O f12/1* m0]"},
        {"anonymous text read by another user", [](auto* c) { return one(room_text_get(c, 3, 1, 1)); },
         "3/0A f14/0"},
        {"anonymous text read by its author", [](auto* c) { return one(room_text_get(c, 3, 1, 2)); },
         "3/0OA f14/0*"},
        {"removed quote", [](auto* c) { return one(room_text_get(c, 4, 1, 1)); }, "4/1OR"},
        {"text of another room", [](auto* c) { return one(room_text_get(c, 20, 1, 2)); }, "none"},
        {"newer from 0: the first 16", [](auto* c) { return describe(room_text_get_newer(c, 0, 1, 1), true); },
         ids(1, 16)},
        {"newer than a text: the window counts the anchor",
         [](auto* c) { return describe(room_text_get_newer(c, 4, 1, 1), true); }, ids(5, 19, "L")},
        {"newer reaching the newest", [](auto* c) { return describe(room_text_get_newer(c, 16, 1, 1), true); },
         "17 18 19L"},
        {"newer than the newest", [](auto* c) { return describe(room_text_get_newer(c, 19, 1, 1), true); }, ""},
        {"older: 16 below", [](auto* c) { return describe(room_text_get_older(c, 19, 1, 1), true); }, ids(18, 3)},
        {"older reaching the oldest, quote and last",
         [](auto* c) { return describe(room_text_get_older(c, 3, 1, 1), false); },
         "2/2U f11/2 m5 m9 [1/1OL f12/1* m0], 1/1OL f12/1* m0"},
        {"older than the oldest", [](auto* c) { return describe(room_text_get_older(c, 1, 1, 1), true); }, ""},
        {"both around the oldest", [](auto* c) { return describe(room_text_get_both(c, 1, 1, 1), true); },
         "1L " + ids(2, 16)},
        {"both around the newest", [](auto* c) { return describe(room_text_get_both(c, 19, 1, 1), true); },
         ids(3, 19, "L")},
        {"both around no text: the final one is last",
         [](auto* c) { return describe(room_text_get_both(c, 50, 1, 1), true); }, ids(4, 19, "L")},
        {"search, any case", [](auto* c) { return describe(room_text_search(c, "FILL", 1, 1), true); },
         ids(19, 5)},
        {"search with a wildcard", [](auto* c) { return describe(room_text_search(c, "s_c", 1, 1), false); },
         "2/2U f11/2 m5 m9 [1/1O f12/1* m0]"},
        {"search without a match", [](auto* c) { return describe(room_text_search(c, "nothing", 1, 1), true); },
         ""},
    });

    // The rest checks fields that describe does not render. The ASSERT stops the test before a
    // null text would be dereferenced.
    const auto text = room_text_get(db, 2, 1, 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->social_id, 7u);
    EXPECT_EQ(text->files.at(0)->social_id, 7u);
    EXPECT_EQ(text->quoted_id, 1u);
    EXPECT_EQ(text->text, "second, quoting");
    EXPECT_EQ(text->signature, "\x52");
    EXPECT_EQ(text->created, 102u);
    EXPECT_EQ(text->quoted->modified, 111u);
    // Two mentions share position 5 and one entry is kept for it. Either user is accepted, so the
    // test does not depend on the order in which the rows arrive.
    EXPECT_TRUE(text->mentions.at(5).first == 3 || text->mentions.at(5).first == 4);
    EXPECT_EQ(text->mentions.at(9), (std::pair<std::uint64_t, std::string>{1, "alice"}));
    EXPECT_EQ(room_text_get(db, 3, 1, 2)->signature, "");
    // The maximum is per room: text 20 exists, but belongs to another room.
    EXPECT_EQ(room_text_get_max_id(db, 1), 19u);
    EXPECT_EQ(room_text_get_min_id(db, 4), 0u);
}

TEST_F(text_readers_test, direct_texts)
{
    // The third argument picks whose copy of the conversation is read and the fourth names the
    // partner: 1, 2 yields texts 1 to 19, while 2, 1 yields text 20. O does not follow from the
    // owner id alone, as texts 1 and 2 both show owner 1 but only text 1 has the flag. The newer
    // half of a "both" page does not count the anchor here, so around 1 it runs to 17, one further
    // than in a room.
    run_cases(db, {
        {"quote, files on both, repeated mention", [](auto* c) { return one(user_text_get(c, 2, 1, 2)); },
         "2/1U f11/1* m5 m9 [1/1O f12/1* m0]"},
        {"removed quote", [](auto* c) { return one(user_text_get(c, 3, 1, 2)); }, "3/1OR"},
        {"the other participant's copy", [](auto* c) { return one(user_text_get(c, 20, 1, 2)); }, "none"},
        {"newer from 0: the first 16", [](auto* c) { return describe(user_text_get_newer(c, 0, 1, 2), true); },
         ids(1, 16)},
        {"newer reaching the newest", [](auto* c) { return describe(user_text_get_newer(c, 16, 1, 2), true); },
         "17 18 19L"},
        {"older: 16 below", [](auto* c) { return describe(user_text_get_older(c, 19, 1, 2), true); }, ids(18, 3)},
        {"older reaching the oldest: a page's files are not marked",
         [](auto* c) { return describe(user_text_get_older(c, 3, 1, 2), false); },
         "2/1U f11/1 m5 m9 [1/1OL f12/1 m0], 1/1OL f12/1 m0"},
        {"both around the oldest", [](auto* c) { return describe(user_text_get_both(c, 1, 1, 2), true); },
         "1L " + ids(2, 17)},
        {"both around no text: the final one is last",
         [](auto* c) { return describe(user_text_get_both(c, 50, 1, 2), true); }, ids(4, 19, "L")},
        {"the copy seen from the other side", [](auto* c) { return describe(user_text_get_newer(c, 0, 2, 1), true); },
         "20L"},
    });

    const auto text = user_text_get(db, 2, 1, 2);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->cipher_key, "\xc2");
    EXPECT_EQ(text->cipher_text, "\xd2");
    // Text 2 has a single file, f11, so index 0 is unambiguous. The file carries a cipher key of
    // its own, different from that of the text.
    EXPECT_EQ(text->files.at(0)->cipher_key, "\x4b");
    EXPECT_TRUE(text->mentions.at(5).first == 3 || text->mentions.at(5).first == 4);
}

TEST_F(text_readers_test, server_texts)
{
    // A single text is fetched by id alone, without a reader. For pages, the first number is an
    // exclusive upper bound: 4 returns 3, 2 and 1, and 1000 lies above every id, so the newest 16
    // come back. The second number selects whose texts are read and is not the id after the slash,
    // since text 2 shows owner 2 on a page asked for 1.
    run_cases(db, {
        {"files stay on their text", [](auto* c) { return one(server_text_get(c, 1)); }, "1/0O f12/0* f13/0*"},
        {"second user as owner", [](auto* c) { return one(server_text_get(c, 2)); }, "2/2O f11/2*"},
        {"no such text", [](auto* c) { return one(server_text_get(c, 99)); }, "none"},
        {"older from above: the owner's 16 newest",
         [](auto* c) { return describe(server_text_get_older(c, 1000, 1), true); }, ids(19, 4)},
        {"older reaching the oldest, files on their texts",
         [](auto* c) { return describe(server_text_get_older(c, 4, 1), false); },
         "3/0O, 2/2O f11/2*, 1/0OL f12/0* f13/0*"},
        {"older than the oldest", [](auto* c) { return describe(server_text_get_older(c, 1, 1), true); }, ""},
        {"another owner's texts", [](auto* c) { return describe(server_text_get_older(c, 1000, 2), true); },
         "20L"},
    });

    const auto text = server_text_get(db, 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->cipher_key, "\x4b");
    EXPECT_EQ(text->cipher_text, "\x43");
    EXPECT_EQ(text->modified, 311u);
    // Text 1 has two files, and index 0 follows the reader's own order, because describe sorts
    // only its copy.
    EXPECT_EQ(text->files.at(0)->modified, 2u);
}

TEST_F(text_readers_test, quantum_texts)
{
    // The conversation, 77, comes before the reader. The case around the missing id 50 differs
    // from rooms and direct texts: 19 ends the page but gets no L, because neither half sets it
    // and no later step adds it.
    run_cases(db, {
        {"quote, files on both, repeated mention", [](auto* c) { return one(quantum_text_get(c, 2, 77, 1)); },
         "2/2U f11/2 m5 m9 [1/1O f12/1* m0]"},
        {"removed quote", [](auto* c) { return one(quantum_text_get(c, 3, 77, 1)); }, "3/2R"},
        {"text of another conversation", [](auto* c) { return one(quantum_text_get(c, 20, 77, 1)); }, "none"},
        {"newer from 0: the first 16", [](auto* c) { return describe(quantum_text_get_newer(c, 0, 77, 1), true); },
         ids(1, 16)},
        {"newer reaching the newest",
         [](auto* c) { return describe(quantum_text_get_newer(c, 16, 77, 1), true); }, "17 18 19L"},
        {"older: 16 below", [](auto* c) { return describe(quantum_text_get_older(c, 19, 77, 1), true); },
         ids(18, 3)},
        {"older reaching the oldest", [](auto* c) { return describe(quantum_text_get_older(c, 3, 77, 1), false); },
         "2/2U f11/2 m5 m9 [1/1OL f12/1* m0], 1/1OL f12/1* m0"},
        {"both around the oldest", [](auto* c) { return describe(quantum_text_get_both(c, 1, 77, 1), true); },
         "1L " + ids(2, 17)},
        {"both around no text: only the pages' own flags",
         [](auto* c) { return describe(quantum_text_get_both(c, 50, 77, 1), true); }, ids(4, 19)},
    });

    // An empty page would pass this loop without a check; the case above that expects ids 1 to 16
    // for the same call covers that.
    for (const auto& text : quantum_text_get_newer(db, 0, 77, 1)) {
        EXPECT_EQ(text->social_id, 77u);
        for (const auto& file : text->files)
            EXPECT_EQ(file->social_id, 77u);
    }
    // The result is a single id rather than texts, with 0 standing for no match.
    EXPECT_EQ(quantum_text_get_search_bound(db, "fill", 77), 4u);
    EXPECT_EQ(quantum_text_get_search_bound(db, "nothing", 77), 0u);
    // Longer than the database takes as a pattern: nothing, as for no match, and no failure.
    EXPECT_EQ(quantum_text_get_search_bound(db, std::string(60'000, 'f'), 77), 0u);
}

} // namespace
} // namespace tav
