// The server area's commands end to end: the in-process server, the project's client, real
// SQLite files.
#include "command/server/role_checks.h"
#include "command/server_fixture.h"
#include "core/eventually.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/table/user_role_table.h"
#include "db/sql_query.h"
#include "message/data_status.h"
#include "message/role_data.h"
#include "message/server/server_add_token_request.h"
#include "crypto/content_hash.h"
#include "message/server/server_data.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_image_response.h"
#include "message/server/server_get_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"
#include "message/user/user_fieldless_messages.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <functional>

namespace tav::test {
namespace {

// One request and its answer, as the class the request expects.
template <class Response>
std::shared_ptr<Response> exchange(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

std::shared_ptr<server_join_response> join(test_client& client, std::string name, std::string token = {})
{
    server_join_request request;
    request.id = 1;
    request.name = std::move(name);
    request.token = std::move(token);
    request.platform = 2;
    return exchange<server_join_response>(client, request);
}

// The first column of the first row of a test's own query.
std::uint64_t count_rows(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

void execute(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

class server_commands : public server_fixture
{
protected:
    void connect(test_client& client)
    {
        client.connect(port);
        ASSERT_EQ(client.handshake(), 0);
    }
};

TEST_F(server_commands, join)
{
    start_server(/*admin_mode=*/true);
    test_client admin, user;
    connect(admin);
    connect(user);
    ASSERT_TRUE(user.ping()); // a device whose ring hears of the joins

    // The administrator sees the admin role first; the records come with status 0.
    const auto admin_joined = join(admin, "Ada", "token-1");
    ASSERT_TRUE(admin_joined);
    EXPECT_EQ(admin_joined->status, data_status::none);
    ASSERT_TRUE(admin_joined->server);
    ASSERT_TRUE(admin_joined->user);
    EXPECT_EQ(admin_joined->user->name, "Ada");
    ASSERT_FALSE(admin_joined->user->roles.empty());
    EXPECT_EQ(admin_joined->user->roles.front()->name, "Server Admin");

    // The other device hears of the join at its next ping once the join is written.
    ASSERT_NO_FATAL_FAILURE(joins_written({&admin}));
    const auto pinged = user.ping();
    ASSERT_TRUE(pinged);
    ASSERT_EQ(pinged->messages.size(), 1u);
    const auto added = std::dynamic_pointer_cast<user_add_notify>(pinged->messages[0]);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->user_id, admin_joined->user->id);
    EXPECT_EQ(static_cast<const data_notify&>(*added).user_id, admin_joined->user->id);

    // A user without roles is shown role 1 and gets no role row; its join empties its ring.
    const auto user_joined = join(user, "Bob");
    ASSERT_TRUE(user_joined);
    ASSERT_EQ(user_joined->user->roles.size(), 1u);
    EXPECT_EQ(user_joined->user->roles[0]->id, 1u);
    // What the ring held before the join is gone; only the user's own join may follow it.
    const auto after_join = user.ping();
    ASSERT_TRUE(after_join);
    for (const auto& message : after_join->messages) {
        const auto notify = std::dynamic_pointer_cast<user_add_notify>(message);
        ASSERT_TRUE(notify);
        EXPECT_EQ(notify->user_id, user_joined->user->id);
    }
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM user_role WHERE user_id = " + std::to_string(user_joined->user->id)),
              0u);

    // Once both joins are written: the name is, and the token of the first join stored; the
    // empty one is not.
    const auto admin_id = std::to_string(admin_joined->user->id);
    ASSERT_NO_FATAL_FAILURE(joins_written({&user}));
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token WHERE token = 'token-1' AND platform = 2 AND user_id = " +
                         admin_id),
              1u);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token"), 1u);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM user WHERE name = 'Ada' AND active = 1 AND id = " + admin_id), 1u);
}

// A refusal answers its status alone, the refusal line already in the log: a join whose user
// row is gone is not shown the server's record.
TEST_F(server_commands, a_refused_join_carries_only_its_status)
{
    start_server();
    test_client client;
    connect(client);
    execute("DELETE FROM user WHERE id = (SELECT MAX(id) FROM user)");
    const auto answer = join(client, "Nobody");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::invalid_object);
    EXPECT_FALSE(answer->server);
    EXPECT_FALSE(answer->user);
    EXPECT_NE(log_text("warning").find("Invalid Object in server_join_command"), std::string::npos);
}

// A token that cannot be stored is logged; the join is still answered and every device still
// hears of the user.
TEST_F(server_commands, a_join_whose_token_cannot_be_stored)
{
    start_server();
    test_client watcher, client;
    connect(watcher);
    connect(client);
    ASSERT_TRUE(join(watcher, "Watcher"));
    ASSERT_TRUE(watcher.ping());
    execute("DROP TABLE fcm_token");
    const auto joined = join(client, "Dee", "token-x");
    ASSERT_TRUE(joined && joined->user);
    EXPECT_EQ(joined->status, data_status::none);
    // The row is written however long the token waits (joins_written would wait for the token
    // too): the watcher hears of it.
    EXPECT_TRUE(eventually([&] {
        const auto pinged = watcher.ping();
        return pinged && std::ranges::any_of(pinged->messages, [&](const auto& message) {
                   const auto added = std::dynamic_pointer_cast<user_add_notify>(message);
                   return added && added->user_id == joined->user->id;
               });
    }));
    EXPECT_TRUE(eventually([&] { return log_text("error").find("Push token not stored") != std::string::npos; }));
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM user WHERE name = 'Dee' AND id = " +
                         std::to_string(joined->user->id)),
              1u);
}

// The token is written before the answer: one row per (token, user), refreshed by a repeat.
TEST_F(server_commands, push_token)
{
    start_server();
    test_client client;
    connect(client);
    for (const std::uint8_t platform : {1, 2}) {
        server_add_token_request request;
        request.token = "device-token";
        request.platform = platform;
        const auto answer = exchange<server_add_token_response>(client, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
        EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token"), 1u);
        EXPECT_EQ(count_rows("SELECT platform FROM fcm_token"), platform);
    }
}

// Tokens are bounded per device (the id its messages carry): a device keeps its two newest,
// so one device's new tokens never push out another's; a user keeps the tokens of his eight
// devices heard of last. Another user's tokens are not counted. Each row runs on the rows
// before it.
TEST_F(server_commands, push_tokens_per_device)
{
    start_server();
    test_client client, other;
    connect(client);
    connect(other);
    const auto joined = join(client, "Dee", "j1"); // device 1
    ASSERT_TRUE(joined && joined->user);
    const auto user = std::to_string(joined->user->id);
    ASSERT_TRUE(eventually([&] { return count_rows("SELECT COUNT(*) FROM fcm_token") == 1; }));
    const auto add = [](test_client& device, std::uint32_t device_id, const std::string& token) {
        server_add_token_request request;
        request.id = device_id;
        request.token = token;
        request.platform = 1;
        const auto answer = exchange<server_add_token_response>(device, request);
        EXPECT_TRUE(answer && answer->status == data_status::none);
    };
    const auto kept = [&user] {
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        std::string tokens;
        for (bool row = query->next_sql("SELECT device_id || ':' || token FROM fcm_token WHERE user_id = " + user +
                                        " ORDER BY device_id, id");
             row; row = query->next())
            tokens += query->column(0)->get_string() + " ";
        return tokens;
    };
    add(other, 2, "o1");

    const struct
    {
        const char* name;
        std::function<void()> steps;
        std::string tokens;
    } rows[] = {
        {"eight tokens of device 2 leave device 1's",
         [&] {
             for (int n = 1; n <= 8; ++n)
                 add(client, 2, "t" + std::to_string(n));
         },
         "1:j1 2:t7 2:t8 "},
        {"a refreshed token is the device's newest: its oldest other goes",
         [&] {
             execute("UPDATE fcm_token SET modified = 1");
             add(client, 2, "t7");
             add(client, 2, "t9");
         },
         "1:j1 2:t7 2:t9 "},
        {"a token registered again from another device moves to it",
         [&] { add(client, 3, "t9"); },
         "1:j1 2:t7 3:t9 "},
        {"past eight devices, those heard of longest ago go whole",
         [&] {
             execute("UPDATE fcm_token SET modified = 1");
             execute("UPDATE fcm_token SET modified = 2 WHERE token = 'j1'");
             for (std::uint32_t device = 4; device <= 10; ++device)
                 add(client, device, "d" + std::to_string(device));
         },
         "1:j1 4:d4 5:d5 6:d6 7:d7 8:d8 9:d9 10:d10 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.steps();
        EXPECT_EQ(kept(), row.tokens);
    }
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token WHERE token = 'o1'"), 1u);
}

TEST_F(server_commands, server_read_and_the_callers_mute)
{
    start_server();
    test_client first, second;
    connect(first);
    connect(second);
    auto read = [](test_client& client) {
        const auto answer = exchange<server_get_response>(client, server_get_request());
        EXPECT_TRUE(answer && answer->server);
        return answer;
    };
    const auto before = read(first);
    ASSERT_TRUE(before && before->server);
    EXPECT_EQ(before->server->bits.load() & server_data::bit_muted, 0u);
    EXPECT_NE(before->server->started, 0u);

    server_edit_state_request mute;
    mute.mask = server_edit_state_request::mask_muted;
    mute.set_flag(server_edit_state_request::flag_muted, true);
    const auto muted = exchange<server_edit_state_response>(first, mute);
    ASSERT_TRUE(muted);
    EXPECT_EQ(muted->status, data_status::none);

    // Each user reads its own mark; the rest is the same row.
    const auto after = read(first);
    const auto other = read(second);
    ASSERT_TRUE(after && other);
    EXPECT_NE(after->server->bits.load() & server_data::bit_muted, 0u);
    EXPECT_EQ(other->server->bits.load() & server_data::bit_muted, 0u);
    EXPECT_EQ(after->server->created, other->server->created);

    mute.set_flag(server_edit_state_request::flag_muted, false);
    ASSERT_TRUE(exchange<server_edit_state_response>(first, mute));
    EXPECT_EQ(read(first)->server->bits.load() & server_data::bit_muted, 0u);
}

std::shared_ptr<server_edit_request> edit_name(std::string name)
{
    auto edit = std::make_shared<server_edit_request>();
    edit->mask = server_edit_request::mask_name;
    edit->name = std::move(name);
    return edit;
}

// Who may edit: role permission bit 10 (role 2 has it, role 1 does not) or the admin flag;
// a picture whose digest does not match writes nothing, not even the name beside it.
TEST_F(server_commands, edit_guards)
{
    start_server(/*admin_mode=*/true);
    test_client admin, user;
    connect(admin);
    connect(user);
    const auto user_id = join(user, "Bob")->user->id;
    const std::string who = std::to_string(user_id);

    const struct
    {
        const char* name;
        std::function<void()> arrange;
        test_client* client;
        std::function<std::shared_ptr<server_edit_request>()> edit;
        data_status status;
    } cases[] = {
        {"role 1 alone", [] {}, &user, [] { return edit_name("by role 1"); }, data_status::invalid_access},
        {"role 2",
         [&] {
             sql_connection_proxy lease;
             user_role_upsert(lease.get(), user_id, 2);
         },
         &user,
         [] { return edit_name("by role 2"); }, data_status::none},
        {"role 1 given bit 10",
         [&] {
             execute("DELETE FROM user_role WHERE user_id = " + who);
             execute("UPDATE role SET permissions = permissions | 1024 WHERE id = 1");
         },
         &user, [] { return edit_name("by role 1 with bit 10"); }, data_status::none},
        {"admin flag", [] { execute("UPDATE role SET permissions = permissions & ~1024 WHERE id = 1"); }, &admin,
         [] { return edit_name("by the administrator"); }, data_status::none},
        {"digest mismatch", [] {}, &admin,
         [] {
             auto edit = edit_name("never written");
             edit->mask = edit->mask | server_edit_request::mask_image;
             edit->image = "picture";
             edit->image_hash = std::string(64, 'x');
             return edit;
         },
         data_status::invalid_hash},
    };
    std::string name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto edit = c.edit();
        const auto answer = exchange<server_edit_response>(*c.client, *edit);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == data_status::none)
            name = edit->name;
        const auto read = exchange<server_get_response>(*c.client, server_get_request());
        ASSERT_TRUE(read && read->server);
        EXPECT_EQ(read->server->name, name);
    }
    EXPECT_NE(log_text("audit").find("Invalid Access in server_edit_command (Bob)"), std::string::npos);
    EXPECT_NE(log_text("warning").find("Invalid Hash in server_edit_command"), std::string::npos);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM config WHERE image_hash IS NOT NULL"), 0u);
}

// Pictures set, read, replaced and cleared: stored files come and go with the row, and a
// file another column still names stays.
TEST_F(server_commands, pictures_and_the_edit_notify)
{
    start_server(/*admin_mode=*/true);
    test_client admin, other;
    connect(admin);
    connect(other);
    ASSERT_TRUE(other.ping());

    auto stored = [&](const std::string& bytes) {
        return boost::filesystem::exists(boost::filesystem::path(folder.path().string()) / "obj" /
                                         content_hash_base58(bytes));
    };
    // Replaced files go after the answer.
    auto gone = [&](const std::string& bytes) { return eventually([&] { return !stored(bytes); }); };
    auto edit = [&](std::uint32_t mask, const std::string& icon, const std::string& image) {
        server_edit_request request;
        request.mask = mask;
        request.icon = icon;
        request.icon_hash = icon.empty() ? std::string() : content_hash(icon);
        request.icon_size = static_cast<std::uint32_t>(icon.size());
        request.image = image;
        request.image_hash = image.empty() ? std::string() : content_hash(image);
        request.image_size = static_cast<std::uint32_t>(image.size());
        const auto answer = exchange<server_edit_response>(admin, request);
        return answer ? code(answer->status) : 255;
    };
    auto pictures = [&] {
        const auto answer = exchange<server_get_image_response>(admin, server_get_image_request());
        EXPECT_TRUE(answer);
        return answer ? std::pair{answer->icon, answer->image} : std::pair<std::string, std::string>{};
    };
    const auto icon = server_edit_request::mask_icon;
    const auto image = server_edit_request::mask_image;

    EXPECT_EQ(pictures(), (std::pair<std::string, std::string>{}));
    ASSERT_EQ(edit(icon | image, "first icon", "first image"), 0);
    EXPECT_EQ(pictures(), (std::pair<std::string, std::string>{"first icon", "first image"}));
    EXPECT_TRUE(stored("first icon") && stored("first image"));

    // A replaced image goes; the icon stays.
    ASSERT_EQ(edit(image, "", "second image"), 0);
    EXPECT_EQ(pictures(), (std::pair<std::string, std::string>{"first icon", "second image"}));
    EXPECT_TRUE(gone("first image"));
    EXPECT_TRUE(stored("first icon") && stored("second image"));

    // The icon takes the image's picture, then the image is cleared: the file stays, named
    // by the icon; clearing the icon too removes it.
    ASSERT_EQ(edit(icon, "second image", ""), 0);
    EXPECT_TRUE(gone("first icon"));
    ASSERT_EQ(edit(image, "", ""), 0);
    EXPECT_EQ(pictures(), (std::pair<std::string, std::string>{"second image", ""}));
    EXPECT_TRUE(stored("second image"));
    ASSERT_EQ(edit(icon, "", ""), 0);
    EXPECT_TRUE(gone("second image"));
    EXPECT_EQ(pictures(), (std::pair<std::string, std::string>{}));

    // A picture that would not fit one answer beside the other is refused, and not stored.
    const std::string half(600'000, 'p');
    ASSERT_EQ(edit(image, "", half), 0);
    EXPECT_EQ(edit(icon, half + "q", ""), code(data_status::invalid_limit));
    EXPECT_FALSE(stored(half + "q"));

    // Every device heard of each edit that was applied.
    std::size_t heard = 0;
    for (int round = 0; round < 200 && heard < 6; ++round) {
        const auto pinged = other.ping();
        ASSERT_TRUE(pinged);
        heard = pinged->messages.size();
    }
    EXPECT_EQ(heard, 6u);
    const auto last = other.ping();
    ASSERT_TRUE(last);
    for (const auto& message : last->messages)
        EXPECT_TRUE(std::dynamic_pointer_cast<server_edit_notify>(message));
}

// A new picture is measured against the other picture's stored file, never against a size a
// client declared, and the row keeps each picture's real length: the picture read always fits.
TEST_F(server_commands, pictures_are_measured_by_their_bytes)
{
    start_server(/*admin_mode=*/true);
    test_client admin;
    connect(admin);
    const auto icon = server_edit_request::mask_icon;
    const auto image = server_edit_request::mask_image;
    const std::string big_icon(600'000, 'i');
    const std::string big_image(600'000, 'm');
    const std::string small_image(400'000, 's');
    const struct
    {
        const char* name;
        std::uint32_t mask;
        const std::string* bytes;
        std::uint32_t declared;
        data_status status;
        const char* sizes;
    } rows[] = {
        {"a large icon declared as 0 bytes", icon, &big_icon, 0, data_status::none, "600000 NULL"},
        {"a large image beside it, declared as 1 byte", image, &big_image, 1, data_status::invalid_limit,
         "600000 NULL"},
        {"an image that fits beside it", image, &small_image, 7, data_status::none, "600000 400000"},
        {"the large icon again, declared as 0 bytes", icon, &big_icon, 0, data_status::none, "600000 400000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server_edit_request request;
        request.mask = row.mask;
        if (row.mask == icon) {
            request.icon = *row.bytes;
            request.icon_hash = content_hash(*row.bytes);
            request.icon_size = row.declared;
        } else {
            request.image = *row.bytes;
            request.image_hash = content_hash(*row.bytes);
            request.image_size = row.declared;
        }
        const auto answer = exchange<server_edit_response>(admin, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        ASSERT_TRUE(query->next_sql("SELECT IFNULL(icon_size, 'NULL') || ' ' || IFNULL(image_size, 'NULL') FROM config"));
        EXPECT_EQ(query->column(0)->get_string(), row.sizes);
        const auto read = exchange<server_get_image_response>(admin, server_get_image_request());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, data_status::none);
        EXPECT_EQ(read->icon, big_icon);
    }
    EXPECT_EQ(config->icon_size.load(), 600'000u);
    EXPECT_EQ(config->image_size.load(), 400'000u);
    EXPECT_FALSE(boost::filesystem::exists(boost::filesystem::path(folder.path().string()) / "obj" /
                                           content_hash_base58(big_image)));
}

// The server's name and message of the day are stored up to their bounds; past one the edit
// is refused with 7 before a picture beside it is stored, and the row keeps what it had. At
// every bound (the widest description, both pictures, a user holding every role with the
// widest name) a join still answers both records whole.
TEST_F(server_commands, server_texts_at_their_bound)
{
    start_server(/*admin_mode=*/true);
    test_client admin, user;
    connect(admin);
    connect(user);
    ASSERT_TRUE(join(admin, "Ada"));
    const auto joined = join(user, std::string(server_join_request::max_name_bytes, 'u'));
    ASSERT_TRUE(joined && joined->user);
    const std::string user_id = std::to_string(joined->user->id);

    const std::string name(server_edit_request::max_name_bytes, 'n');
    const std::string motd(server_edit_request::max_motd_bytes, 'm');
    const std::string icon = "an icon beside a refused text";
    using r = server_edit_request;
    const struct
    {
        const char* name;
        std::uint32_t mask;
        std::string name_sent, motd_sent;
        data_status status;
        std::string name_kept, motd_kept;
    } cases[] = {
        {"a name at its bound", r::mask_name, name, "", data_status::none, name, ""},
        {"a message of the day at its bound", r::mask_motd, "", motd, data_status::none, name, motd},
        {"a name one byte past", r::mask_name, name + "n", "", data_status::invalid_limit, name, motd},
        {"a message one byte past", r::mask_motd, "", motd + "m", data_status::invalid_limit, name, motd},
        {"a message past, beside a new icon", r::mask_motd | r::mask_icon, "", motd + "m",
         data_status::invalid_limit, name, motd},
        {"a long name the mask does not name", r::mask_motd, name + "n", "short", data_status::none, name, "short"},
        {"both at their bounds", r::mask_name | r::mask_motd, name, motd, data_status::none, name, motd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_edit_request request;
        request.mask = c.mask;
        request.name = c.name_sent;
        request.motd = c.motd_sent;
        if ((c.mask & r::mask_icon) != 0) {
            request.icon = icon;
            request.icon_hash = content_hash(icon);
        }
        const auto answer = exchange<server_edit_response>(admin, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        const auto read = exchange<server_get_response>(user, server_get_request());
        ASSERT_TRUE(read && read->server);
        EXPECT_EQ(read->server->name, c.name_kept);
        EXPECT_EQ(read->server->motd, c.motd_kept);
    }
    EXPECT_FALSE(boost::filesystem::exists(boost::filesystem::path(folder.path().string()) / "obj" /
                                           content_hash_base58(icon)));
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM config WHERE icon_hash IS NOT NULL"), 0u);

    // Every other field at its widest: the description, both pictures, every role held.
    server_edit_request widest;
    widest.mask = r::mask_description | r::mask_icon | r::mask_image;
    widest.description = std::string(server_edit_request::max_description_bytes, 'd');
    widest.icon = "icon";
    widest.icon_hash = content_hash(widest.icon);
    widest.image = "image";
    widest.image_hash = content_hash(widest.image);
    const auto edited = exchange<server_edit_response>(admin, widest);
    ASSERT_TRUE(edited);
    ASSERT_EQ(edited->status, data_status::none);
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(max_roles - count_rows("SELECT COUNT(*) FROM role")) +
            ") INSERT INTO role(created, name, visible) SELECT 1, printf('%0" + std::to_string(max_role_name_bytes) +
            "d', i), 1 FROM n");
    execute("INSERT INTO user_role(role_id, user_id, created) SELECT id, " + user_id + ", 1 FROM role");
    const auto rejoined = join(user, std::string(server_join_request::max_name_bytes, 'u'));
    ASSERT_TRUE(rejoined && rejoined->server && rejoined->user);
    EXPECT_EQ(rejoined->status, data_status::none);
    EXPECT_EQ(rejoined->server->name, name);
    EXPECT_EQ(rejoined->server->motd, motd);
    EXPECT_EQ(rejoined->server->description, widest.description);
    EXPECT_EQ(rejoined->user->roles.size(), max_roles);
}

// A server made private refuses a user that is neither administrator nor whitelisted at its
// next request, and closes the connection.
TEST_F(server_commands, a_server_made_private_refuses_the_next_request)
{
    start_server(/*admin_mode=*/true);
    test_client admin, user;
    connect(admin);
    connect(user);
    ASSERT_TRUE(user.ping());

    server_edit_request request;
    request.set_secret(true);
    const auto answer = exchange<server_edit_response>(admin, request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    EXPECT_TRUE(config->is_private());
    EXPECT_FALSE(user.ping());
    EXPECT_EQ(user.refused, static_cast<std::uint8_t>(socket_error::invalid_access));
    EXPECT_TRUE(admin.ping());
}

} // namespace
} // namespace tav::test
