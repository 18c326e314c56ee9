// Requests that name a user, role, channel or room that no row has, in every area whose change
// writes a row naming it: each is answered 8 (Invalid Object) by its checks, before any work
// and before an upload asks for a byte, logged as a warning, and error.log gets nothing (the
// row's foreign key would have failed: status 2 and "FOREIGN KEY constraint failed").
#include "command/quantum/quantum_dispatcher.h"
#include "command/room/room_file_fixture.h"

#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/data_response.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_edit_state_request.h"
#include "message/server/server_add_text_request.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_fieldless_messages.h"

namespace tav {
namespace {

using test::file_bytes;

// Used in turn as a user, role, channel and room id. The refusals below depend on no table holding
// a row with this id, so a fixture that inserted such high ids would break them.
constexpr std::uint64_t nobody = 987654;

// Builds the requests and measures their effect. The static helpers fill what the requests have in
// common, and written() and count_of() let the test compare table sizes and log lines before and
// after the whole run.
class missing_rows : public test::room_file_fixture
{
protected:
    // The shipped dispatcher leaves the quantum area unrouted.
    void SetUp() override
    {
        room_file_fixture::SetUp();
        // The table below has a quantum row too. Without this route its request would not reach
        // quantum_add_text_command, and neither the status nor the warning line expected of that
        // command could appear.
        test::route_quantum_area(owner);
    }

    // A request of a new row (its own timestamp, the row's nonce), filled in by `fill`.
    template <class Request, class Fill>
    static std::shared_ptr<data> fresh(Fill fill)
    {
        static std::uint64_t next_timestamp = 70'000;
        auto request = std::make_shared<Request>();
        request->id = 1;
        request->timestamp = ++next_timestamp;
        // Runs after the defaults are set, so a caller can replace the id or the timestamp as well
        // as fill the fields of its own request type.
        fill(*request);
        return request;
    }

    // A text that announces one attachment, so that a first answer of 0 would ask for it,
    // mentioning `mentioned` unless 0.
    template <class Request, class Fill>
    static std::shared_ptr<data> text(std::uint64_t mentioned, Fill fill)
    {
        // Wraps the caller's fill in one that first sets the fields shared by the texts, then
        // hands the result to fresh(). The captures by reference are fine because fresh() calls
        // the lambda before it returns.
        return fresh<Request>([&](Request& request) {
            request.text = "hi";
            request.files = 1;
            // With 0 the mentions stay empty, so a row about a missing target is refused for that
            // target alone. With an id, the row names a real target or none, and the mention is
            // what has to be refused.
            if (mentioned != 0)
                request.mentions = {std::make_shared<mention_data>(0, mentioned)};
            fill(request);
        });
    }

    // A read marker: the state change of each area.
    template <class Request>
    static void marks_read(Request& request)
    {
        request.mask = 1;
        request.last_read_id = 1;
    }

    // The rows of every table these requests would write.
    static std::string written()
    {
        // Thirteen counts joined by commas into one string, so that a single comparison covers all
        // the tables and a failure shows by position which one changed. The counts reveal rows
        // added or removed, not a change inside an existing row.
        return value("SELECT (SELECT COUNT(*) FROM user_role) || ',' || (SELECT COUNT(*) FROM channel_role) || ',' || "
                     "(SELECT COUNT(*) FROM channel_user) || ',' || (SELECT COUNT(*) FROM room) || ',' || "
                     "(SELECT COUNT(*) FROM room_file) || ',' || (SELECT COUNT(*) FROM room_folder) || ',' || "
                     "(SELECT COUNT(*) FROM room_text) || ',' || (SELECT COUNT(*) FROM user_text) || ',' || "
                     "(SELECT COUNT(*) FROM server_text) || ',' || (SELECT COUNT(*) FROM quantum_text) || ',' || "
                     "(SELECT COUNT(*) FROM user_user_state) || ',' || (SELECT COUNT(*) FROM user_channel_state) "
                     "|| ',' || (SELECT COUNT(*) FROM user_room_state)");
    }

    // Counts places where the words occur, not whole lines: the log's own prefix before them does
    // not matter. The search resumes one character further on, so overlapping matches count too:
    // "aa" occurs twice in "aaa".
    static std::size_t count_of(const std::string& text, const std::string& line)
    {
        std::size_t count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
};

TEST_F(missing_rows, are_refused_with_invalid_object_before_any_work)
{
    // Only the digest and the length of this content are sent, in the row that uploads a file. The
    // bytes themselves stay here, since the refusal has to come first.
    const std::string content = file_bytes(5000);
    // Each row has one missing id and is otherwise meant to be acceptable, so the status can be
    // blamed on that id. `command` is the name the warning line must carry, and `client` decides
    // whose name stands after it.
    const struct
    {
        const char* name;
        test::text_client* client;
        std::shared_ptr<data> request;
        const char* command;
    } rows[] = {
        {"an ordinary user's state of a missing user", &a, fresh<user_edit_state_request>([](auto& r) {
             r.user_id = nobody;
             marks_read(r);
         }),
         "user_edit_state_command"},
        {"a role given to a missing user", &admin, fresh<user_add_role_request>([](auto& r) {
             r.user_id = nobody;
             r.role_id = 1;
         }),
         "user_add_role_command"},
        {"a missing role given to a user", &admin, fresh<user_add_role_request>([&](auto& r) {
             // The counterpart of the row before: the user is real and the role is missing. A
             // request with two ids gets a row for each of them, so a check that looked up only
             // one would fail here.
             r.user_id = a_id;
             r.role_id = nobody;
         }),
         "user_add_role_command"},
        {"a direct text to a missing user", &admin,
         text<user_add_text_request>(0, [](auto& r) { r.user_id = nobody; }), "user_add_text_command"},
        {"a direct text mentioning a missing user", &admin,
         text<user_add_text_request>(nobody, [&](auto& r) { r.user_id = a_id; }), "user_add_text_command"},
        {"the state of a missing channel", &admin, fresh<channel_edit_state_request>([](auto& r) {
             r.channel_id = nobody;
             marks_read(r);
         }),
         "channel_edit_state_command"},
        {"a role granted on a missing channel", &admin, fresh<channel_add_role_request>([](auto& r) {
             r.channel_id = nobody;
             r.role_id = 1;
         }),
         "channel_add_role_command"},
        {"a missing role granted on a channel", &admin, fresh<channel_add_role_request>([&](auto& r) {
             r.channel_id = secret_channel_id;
             r.role_id = nobody;
         }),
         "channel_add_role_command"},
        {"a member added to a missing channel", &admin, fresh<channel_add_user_request>([&](auto& r) {
             r.channel_id = nobody;
             r.user_id = a_id;
         }),
         "channel_add_user_command"},
        {"a missing user added to a channel", &admin, fresh<channel_add_user_request>([&](auto& r) {
             r.channel_id = secret_channel_id;
             r.user_id = nobody;
         }),
         "channel_add_user_command"},
        {"the state of a missing room", &admin, fresh<room_edit_state_request>([&](auto& r) {
             // The channel exists, so the lookup gets past it and the refusal is owed to the room.
             r.channel_id = channel_id;
             r.room_id = nobody;
             marks_read(r);
         }),
         "room_edit_state_command"},
        {"a file uploaded into a missing room", &admin, fresh<room_add_file_request>([&](auto& r) {
             r.channel_id = channel_id;
             r.room_id = nobody;
             // Digest and sizes agree with the content, which leaves the missing room as the only
             // thing wrong with the upload.
             r.hash = test::sha512(content);
             r.name = "a.bin";
             r.size = content.size();
             r.upload_size = content.size();
         }),
         "room_add_file_command"},
        {"a folder made in a missing room", &admin, fresh<room_add_folder_request>([&](auto& r) {
             r.channel_id = channel_id;
             r.room_id = nobody;
             r.name = "f";
         }),
         "room_add_folder_command"},
        {"a text posted into a missing room", &admin, text<room_add_text_request>(0, [&](auto& r) {
             r.channel_id = channel_id;
             r.room_id = nobody;
         }),
         "room_add_text_command"},
        {"a room text mentioning a missing user", &admin, text<room_add_text_request>(nobody, [&](auto& r) {
             r.channel_id = channel_id;
             // Here channel and room both exist, and only the mentioned user is missing.
             r.room_id = room_id;
         }),
         "room_add_text_command"},
        {"a room made in a missing channel", &admin, fresh<room_add_request>([](auto& r) {
             r.channel_id = nobody;
             r.name = "r";
             r.room_type = 1;
         }),
         "room_add_command"},
        {"a server text about a missing user", &admin,
         text<server_add_text_request>(0, [](auto& r) { r.user_id = nobody; }), "server_add_text_command"},
        {"a server text mentioning a missing user", &admin, text<server_add_text_request>(nobody, [](auto&) {}),
         "server_add_text_command"},
        {"a quantum text mentioning a missing user", &admin,
         text<quantum_add_text_request>(nobody, [](auto& r) { r.quantum_id = 5; }), "quantum_add_text_command"},
    };
    // Taken after the fixture's set-up, which may have logged or written something of its own. The
    // end of the test therefore compares with these two values instead of expecting an empty log
    // and empty tables.
    const std::string errors_before = log_text("error");
    const std::string written_before = written();
    // Maps an expected warning to how many rows cause it. Both user_add_role rows are sent by Ada,
    // for example, so their shared line must turn up twice.
    std::map<std::string, std::size_t> refusals;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = row.client->ask<data_response>(*row.request);
        // An assertion, because the next lines read the answer: a missing one ends the whole test
        // here.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::invalid_object);
        // Checked only after the expected refusal. With another status the server might be waiting
        // for the announced attachment or upload, and the check would say nothing useful.
        if (answer->status == data_status::invalid_object)
            EXPECT_TRUE(row.client->reads_requests()) << "no byte was asked for";
        // The log names the caller by user name. The table uses two clients, so whoever is not `a`
        // is the administrator.
        const std::string caller = row.client == &a ? "Al" : "Ada";
        ++refusals["Invalid Object in " + std::string(row.command) + " (" + caller + ")"];
    }
    // The warnings are written before each answer leaves; an error line would come from the
    // same requests, so once every warning is there, nothing more is on its way.
    for (const auto& refusal : refusals)
        EXPECT_TRUE(test::eventually([&] { return count_of(log_text("warning"), refusal.first) == refusal.second; }))
            << refusal.first;
    // Compares the whole text, so an error line of any kind fails the test, not just one about a
    // foreign key. It has to follow the wait for the warnings above.
    EXPECT_EQ(log_text("error"), errors_before);
    EXPECT_EQ(written(), written_before) << "nothing was written";
}

} // namespace
} // namespace tav
