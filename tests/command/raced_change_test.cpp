// Changes whose write the database refuses for a rule of the schema: a row the request names
// removed by another change between the checks and the write (held there by the frame's hook,
// which runs the removal on the server strand just before the change), or a key another row
// holds (a role's name, which ignores case). Each is the client's refusal: 8 for a row gone, 2
// for a key taken, nothing of the change kept, the connection read again, and the refusal's
// bounded line instead of an unbounded "FOREIGN KEY constraint failed" or "UNIQUE constraint
// failed" error line per request (which each was, answered 2). The line names the key that
// broke: a fault of ours that bound a wrong id would read as the client's refusal else.
#include "command/command_frame.h"
#include "command/every_area_fixture.h"

#include "core/log_bounds.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_role_request.h"
#include "message/channel/channel_user_request.h"
#include "message/data_response.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_role_request.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

namespace tav {
namespace {

// One request, what runs just before its change (none: no race), and a query of what the
// change must leave as it was.
struct raced
{
    std::shared_ptr<data> request;
    std::string removal;
    std::string state;
};

class raced_change : public test::every_area_fixture
{
public:
    void TearDown() override
    {
        frame::set_change_hook({});
        every_area_fixture::TearDown();
    }

    std::uint64_t next() { return ++made; }

    std::uint64_t new_role(const std::string& name)
    {
        return insert("INSERT INTO role(created, name, permissions, visible) VALUES(1, '" + name + "', 0, 1)");
    }

    std::uint64_t new_channel(bool secret)
    {
        return insert("INSERT INTO channel(owner_id, created, name, secret) VALUES(" + id(a_id) + ", 1, 'c" +
                      id(next()) + "', " + (secret ? "1" : "0") + ")");
    }

    // Runs the removal on the server strand just before the change of `command` (once), and
    // counts whether it ran.
    void race(const std::string& command, const std::string& removal)
    {
        fired = false;
        if (removal.empty()) {
            frame::set_change_hook({});
            return;
        }
        frame::set_change_hook([this, command, removal](const char* name) {
            if (command == name && !fired.exchange(true))
                run(removal);
        });
    }

    int status_of(const data& request)
    {
        const auto answer = a.ask<data_response>(request);
        return answer ? code(answer->status) : -1;
    }

    std::size_t raw_lines() const
    {
        const std::string errors = log_text("error");
        return test::count_of(errors, "constraint failed");
    }

    bool stored(const std::string& content) const { return boost::filesystem::exists(obj_path(content)); }

    std::atomic<bool> fired{false};
    std::uint64_t made = 80'000;
};

template <class Request>
std::shared_ptr<Request> made_request()
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    return request;
}

TEST_F(raced_change, a_broken_rule_of_the_schema_is_the_clients_refusal)
{
    // Al may change channels, rooms, roles and quantums: role 1 holds every right.
    const std::uint64_t ops = new_role("Ops");
    const std::string upload_name = "replaced.bin";
    const struct
    {
        const char* name;
        const char* command;
        data_status status;
        // What the refusal line says after the user's name: the key that broke.
        const char* key;
        std::function<raced()> make;
        // Sends the request and answers its final status; the plain ask when empty.
        std::function<int(const raced&)> send;
    } rows[] = {
        {"a role granted to a user while the role goes", "user_add_role_command", data_status::invalid_object,
         ": foreign key on user_role",
         [&] {
             const auto role = new_role("g" + id(next()));
             auto grant = made_request<user_add_role_request>();
             grant->user_id = b_id;
             grant->role_id = role;
             return raced{grant, "DELETE FROM role WHERE id = " + id(role),
                          "SELECT COUNT(*) FROM user_role WHERE user_id = " + id(b_id)};
         },
         {}},
        {"a role linked to a channel while the role goes", "channel_add_role_command", data_status::invalid_object,
         ": foreign key on channel_role",
         [&] {
             const auto channel = new_channel(true);
             const auto role = new_role("l" + id(next()));
             auto link = made_request<channel_add_role_request>();
             link->channel_id = channel;
             link->role_id = role;
             return raced{link, "DELETE FROM role WHERE id = " + id(role),
                          "SELECT (SELECT COUNT(*) FROM channel_role) || '|' || IFNULL(modified, 0) FROM channel "
                          "WHERE id = " +
                              id(channel)};
         },
         {}},
        {"a role linked to a channel while the channel goes", "channel_add_role_command", data_status::invalid_object,
         ": foreign key on channel_role",
         [&] {
             const auto channel = new_channel(true);
             auto link = made_request<channel_add_role_request>();
             link->channel_id = channel;
             link->role_id = ops;
             return raced{link, "DELETE FROM channel WHERE id = " + id(channel), "SELECT COUNT(*) FROM channel_role"};
         },
         {}},
        {"a member added to a channel while the channel goes", "channel_add_user_command",
         data_status::invalid_object, ": foreign key on channel_user",
         [&] {
             const auto channel = new_channel(true);
             auto member = made_request<channel_add_user_request>();
             member->channel_id = channel;
             member->user_id = b_id;
             return raced{member, "DELETE FROM channel WHERE id = " + id(channel), "SELECT COUNT(*) FROM channel_user"};
         },
         {}},
        {"a channel's state while the channel goes", "channel_edit_state_command", data_status::invalid_object,
         ": foreign key on user_channel_state",
         [&] {
             const auto channel = new_channel(false);
             auto mute = made_request<channel_edit_state_request>();
             mute->channel_id = channel;
             mute->mask = channel_edit_state_request::mask_muted;
             mute->set_flag(channel_edit_state_request::flag_muted, true);
             return raced{mute, "DELETE FROM channel WHERE id = " + id(channel),
                          "SELECT COUNT(*) FROM user_channel_state"};
         },
         {}},
        {"a room's state while the room goes", "room_edit_state_command", data_status::invalid_object,
         ": foreign key on user_room_state",
         [&] {
             const auto room = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" +
                                      id(channel_id) + ", " + id(admin_id) + ", 1, 'r" + id(next()) + "')");
             auto read = made_request<room_edit_state_request>();
             read->channel_id = channel_id;
             read->room_id = room;
             read->mask = 1u << 0;
             read->last_read_id = 1;
             return raced{read, "DELETE FROM room WHERE id = " + id(room), "SELECT COUNT(*) FROM user_room_state"};
         },
         {}},
        {"a quantum joined while the quantum goes", "quantum_add_user_command", data_status::invalid_object,
         ": foreign key on quantum_user",
         [&] {
             const auto quantum = next();
             auto join = made_request<quantum_add_user_request>();
             join->quantum_id = quantum;
             join->user_id = a_id;
             return raced{join, "DELETE FROM quantum WHERE id = " + id(quantum), "SELECT COUNT(*) FROM quantum_user"};
         },
         {}},
        {"a role named as another but for case", "server_add_role_command", data_status::exception,
         ": unique key role.name",
         [&] {
             auto role = made_request<server_add_role_request>();
             role->timestamp = next();
             role->name = "OPS";
             return raced{role, "", "SELECT COUNT(*) FROM role"};
         },
         {}},
        {"a role renamed as another but for case", "server_edit_role_command", data_status::exception,
         ": unique key role.name",
         [&] {
             const auto role = new_role("e" + id(next()));
             auto rename = made_request<server_edit_role_request>();
             rename->role_id = role;
             rename->mask = server_edit_role_request::mask_name;
             rename->name = "ops";
             return raced{rename, "", "SELECT name FROM role WHERE id = " + id(role)};
         },
         {}},
        {"a role whose name another takes meanwhile", "server_add_role_command", data_status::exception,
         ": unique key role.name",
         [&] {
             const std::string name = "taken " + id(next());
             auto role = made_request<server_add_role_request>();
             role->timestamp = made;
             role->name = name;
             return raced{role, "INSERT INTO role(created, name, permissions, visible) VALUES(1, 'TAKEN " + id(made) +
                                    "', 0, 1)",
                          "SELECT COUNT(*) FROM role WHERE owner_id = " + id(a_id)};
         },
         {}},
        // Not a broken rule: the row the upload replaces goes while its bytes come, which the
        // write finds (it changes nothing) and refuses with 14 and the refusal's line.
        {"a file whose replaced file goes while its bytes come", "room_add_file_command", data_status::invalid_sql, "",
         [&] {
             const auto replaced = add_file(room_id, test::sha512("before"), upload_name, a_id);
             const std::string content = "replacement " + id(next());
             auto upload = made_request<room_add_file_request>();
             upload->channel_id = channel_id;
             upload->room_id = room_id;
             upload->timestamp = made;
             upload->hash = test::sha512(content);
             upload->name = upload_name;
             upload->size = content.size();
             upload->upload_size = content.size();
             return raced{upload, "DELETE FROM room_file WHERE id = " + id(replaced),
                          "SELECT COUNT(*) FROM room_file WHERE name = '" + upload_name + "' AND id <> " +
                              id(replaced)};
         },
         [&](const raced& made_row) {
             const auto& upload = static_cast<const room_add_file_request&>(*made_row.request);
             const std::string content = "replacement " + id(upload.timestamp);
             const auto asked = a.ask<room_add_file_response>(upload);
             if (!asked || asked->status != data_status::none || asked->remaining != content.size())
                 return -1;
             a.send(content);
             const auto final = a.read_as<room_add_file_response>();
             if (!test::eventually([&] { return !stored(content); }))
                 return -2;
             return final ? code(final->status) : -1;
         }},
    };
    run("INSERT INTO channel_user(channel_id, user_id, created) VALUES(" + id(secret_channel_id) + ", " + id(a_id) +
        ", 1)");

    const std::size_t each = log_bounds::lines_per_period + 2;
    // Events of each bounded kind, by level, and the keys its lines may name.
    std::map<std::pair<std::string, std::string>, std::size_t> refusals;
    std::map<std::pair<std::string, std::string>, std::set<std::string>> keys;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < each; ++i) {
            const raced made_row = row.make();
            const std::string before = value(made_row.state);
            const std::size_t raw_before = raw_lines();
            race(row.command, made_row.removal);
            const int status = row.send ? row.send(made_row) : status_of(*made_row.request);
            frame::set_change_hook({});
            EXPECT_EQ(status, code(row.status));
            EXPECT_EQ(fired.load(), !made_row.removal.empty()) << "the removal ran between the checks and the change";
            EXPECT_TRUE(a.reads_requests());
            drain_server_strand();
            EXPECT_EQ(value(made_row.state), before) << "nothing of the change is kept";
            EXPECT_EQ(raw_lines(), raw_before) << log_text("error");
        }
        std::ostringstream kind;
        kind << row.status << " in " << row.command;
        const std::pair<std::string, std::string> level_kind{
            row.status == data_status::invalid_object ? "warning" : "error", kind.str()};
        refusals[level_kind] += each;
        keys[level_kind].insert(row.key);
    }

    for (const auto& [kind, count] : refusals)
        await_bounded({{kind.first.c_str(), kind.second.c_str(), ""}}, count);
    stop_server();
    for (const auto& [kind, count] : refusals) {
        SCOPED_TRACE(kind.second);
        const std::string text = kind.second + " (Al)";
        expect_bounded({{kind.first.c_str(), kind.second.c_str(), text.c_str()}}, count);
        // Each line written names the key its change broke, escaped as the name is.
        const std::string lines = log_text(kind.first.c_str());
        std::size_t named = 0;
        for (const auto& key : keys[kind])
            named += test::count_of(lines, text + key + "\n");
        EXPECT_EQ(named, log_bounds::lines_per_period) << lines;
    }
    EXPECT_EQ(raw_lines(), 0u);
}

} // namespace
} // namespace tav
