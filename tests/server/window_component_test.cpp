// The operator's console driven through streams and through a real pipe on standard input:
// every key's screen, the exit key, a failing command, and the end of the input.
#include "server/window_component.h"

#include "core/color.h"
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/fatal_exception.h"
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/hex.h"
#include "core/hidden_names.h"
#include "core/log_bounds.h"
#include "core/paths_component.h"
#include "core/pipe_ends.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "core/time_component.h"
#include "crypto/base58.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection_pool.h"
#include "db/table/config_component.h"
#include "db/table/sql_util_component.h"
#include "net/pqc_socket.h"
#include "net/socket_session.h"
#include "server/device_component.h"
#include "server/device_entity.h"
#include "server/content_store.h"
#include "server/device_multimap_component.h"
#include "server/gateway_component.h"
#include "server/socket_session_map_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_whitelist_component.h"

#include "recording_log.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>

#include <gtest/gtest.h>


#include <condition_variable>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <regex>
#include <sstream>
#include <streambuf>
#include <thread>
#include <utility>

namespace tav {
namespace {

// Counts what the console's restart and update keys ask of the owner; a start throws what it
// is given.
class counting_entity : public shared_entity
{
public:
    using shared_entity::shared_entity;
    void start() override
    {
        ++starts;
        if (start_failure)
            std::rethrow_exception(start_failure);
    }
    void stop() override { ++stops; }
    void update() override { ++updates; }
    int starts = 0;
    int stops = 0;
    int updates = 0;
    std::exception_ptr start_failure;
};

// What the console writes, read by the test while the console runs. Given a text, it stalls
// the writer once the output holds it, as a paused terminal or a pipe nobody reads does, until
// let go.
class shared_output : public std::streambuf
{
public:
    shared_output() = default;
    explicit shared_output(std::string stall_at) : stall_at_(std::move(stall_at)) {}

    std::string text() const
    {
        std::lock_guard hold(lock_);
        return text_;
    }
    // Whether a write stalls now; false once the patience is spent.
    bool wait_stalled(std::chrono::seconds patience)
    {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, patience, [this] { return stalled_; });
    }
    void let_go()
    {
        {
            std::lock_guard hold(lock_);
            let_go_ = true;
        }
        changed_.notify_all();
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            take(&byte, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize n) override
    {
        take(bytes, static_cast<std::size_t>(n));
        return n;
    }

private:
    void take(const char* bytes, std::size_t n)
    {
        std::unique_lock hold(lock_);
        text_.append(bytes, n);
        if (!stall_at_ || text_.find(*stall_at_) == std::string::npos)
            return;
        stalled_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return let_go_; });
    }

    const std::optional<std::string> stall_at_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::string text_;
    bool stalled_ = false;
    bool let_go_ = false;
};

class window_component_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_shared<counting_entity>();
        owner->add<context_component>();
        const auto paths = owner->add<paths_component>();
        paths->root = folder.path().string();
        paths->init();
        config = owner->add<config_component>();
        owner->add<dilithium_component>();
        owner->add<ed25519_component>();
        owner->add<kyber_component>();
        owner->add<sql_util_component>()->init();
        owner->add<content_store>();
        config->init();
        gateway = owner->add<gateway_component>();
        admins = owner->add<user_admin_set_component>();
        bans = owner->add<user_ban_set_component>();
        blacklist = owner->add<user_blacklist_component>();
        whitelist = owner->add<user_whitelist_component>();
        devices = owner->add<device_multimap_component>();
        sessions = owner->add<socket_session_map_component>();
        global_entity = owner;
    }

    void TearDown() override
    {
        devices->clear();
        sessions->clear();
        global_entity.reset();
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }

    // The whole output of a console run on this input.
    std::string console(const std::string& input)
    {
        std::istringstream in(input);
        std::ostringstream out;
        window_component window(owner, in, out);
        window.run();
        EXPECT_FALSE(window.is_running());
        return out.str();
    }

    // One screen alone, without the start's information screen and prompts.
    template <class F>
    std::string screen(F&& draw)
    {
        std::istringstream in;
        std::ostringstream out;
        window_component window(owner, in, out);
        draw(window);
        return out.str();
    }

    static std::string without_uptime(const std::string& text)
    {
        return std::regex_replace(text, std::regex("Uptime: +[0-9:]+\n"), "Uptime: -\n");
    }

    static std::size_t count(const std::string& text, const std::string& needle)
    {
        std::size_t n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++n;
        return n;
    }

    std::shared_ptr<entity> add_user(std::uint64_t id, const std::string& name, const std::string& hash)
    {
        auto user = make_user_entity(owner);
        const auto component = user->get<user_component>();
        component->id = id;
        component->hash = hash;
        component->set_name(name);
        users.push_back(user);
        return user;
    }

    test::temp_folder folder;
    std::shared_ptr<counting_entity> owner;
    std::shared_ptr<config_component> config;
    std::shared_ptr<gateway_component> gateway;
    std::shared_ptr<user_admin_set_component> admins;
    std::shared_ptr<user_ban_set_component> bans;
    std::shared_ptr<user_blacklist_component> blacklist;
    std::shared_ptr<user_whitelist_component> whitelist;
    std::shared_ptr<device_multimap_component> devices;
    std::shared_ptr<socket_session_map_component> sessions;
    std::vector<std::shared_ptr<entity>> users;
};

const std::string prompt = "Tavrine Server: ";
const std::string rule100 = std::string(100, '-') + "\n";

TEST_F(window_component_test, each_key_draws_its_screen_and_x_ends_the_loop)
{
    const std::string help_screen = "\n   View\n  " + std::string(32, '-') +
                                    "\n  a  Access    \n  d  Devices   \n  i  Program Info\n  s  Sessions  \n"
                                    "\n   Functions\n  " + std::string(32, '-') +
                                    "\n  g  Generate Keys\n  p  Purge Cache\n  r  Restart   \n  u  Update    \n"
                                    "  x  Exit      \n\n";
    const std::string no_lists = "\nAdmins\n" + rule100 + "None\n\nBanned\n" + rule100 + "None\n\nBlacklisted\n" +
                                 rule100 + "None\n\nWhitelisted\n" + rule100 + "None\n\n";
    const std::string no_devices =
        "\nUser Id, User Name, User Hash, Global Id, Device Id, UDP Endpoint, Active Time\n" + rule100 + "\n";
    const std::string no_sessions = "\nUser Id, User Name, User Hash, Session Id, Active Time\n" + rule100 + "\n";

    struct row
    {
        const char* input;
        std::string after_start; // everything after the first prompt
    };
    const row rows[] = {
        {"x\n", ""},
        {"xyz\nnever read\n", ""},
        {"\nx\n", prompt},
        {"?\nx\n", help_screen + prompt},
        {"X\nx\n", help_screen + prompt},
        {"a\nx\n", no_lists + prompt},
        {"d\nx\n", no_devices + prompt},
        {"s\nx\n", no_sessions + prompt},
        {"p\nx\n", "0 file(s) purged\n\n" + prompt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        const auto out = console(r.input);
        const auto first = out.find(prompt);
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(out.substr(first + prompt.size()), r.after_start);
    }

    const auto twice = console("i\nx\n");
    EXPECT_EQ(count(twice, "(Press '?' for help)"), 2u);
    EXPECT_EQ(count(twice, prompt), 2u);

    console("r\nu\nu\nx\n");
    EXPECT_EQ(owner->stops, 1);
    EXPECT_EQ(owner->starts, 1);
    EXPECT_EQ(owner->updates, 2);
}

// A labelled line of the information screen: the label in 20 columns, a space, the value.
std::string line(const std::string& label, const std::string& value)
{
    return label + std::string(20 - label.size(), ' ') + " " + value + "\n";
}

TEST_F(window_component_test, info_shows_the_server_and_only_what_is_set)
{
    const std::string head = "Tavrine Server\n1.2\nReleased in 2025\n\n";
    const std::string rule36 = "************************************\n";
    const auto hash = config->get_hash();
    const auto plain = without_uptime(screen([](window_component& w) { w.info(); }));
    EXPECT_EQ(plain, "\n" + rule36 + "***   FCM Gateway is disabled!   ***\n" + rule36 + "\n" + head +
                         line("Name:", "") + line("Hash:", hash) + line("Database:", "SQLite") +
                         line("Port:", "1337") + line("Threads:", "4") + line("Gateway:", "Disabled") +
                         line("Type:", "Private") + "Uptime: -\n\n(Press '?' for help)\n\n");

    config->set_admin(true);
    config->set_name("Home");
    config->set_description("A quiet place");
    config->set_public(true);
    config->port = 4000;
    gateway->set_flags(gateway_component::enabled_flag);
    gateway->gateway_hash = "\x01\x02\x03";
    gateway->set_thread_count(2);
    const auto full = without_uptime(screen([](window_component& w) { w.info(); }));
    EXPECT_EQ(full, "\n" + rule36 + "***    Admin Mode is enabled!    ***\n" + rule36 + "\n" + head +
                        line("Name:", "Home") + line("Hash:", hash) + line("Description:", "A quiet place") +
                        line("Database:", "SQLite") + line("Port:", "4000") + line("Threads:", "4") +
                        line("Type:", "Public") + "Uptime: -\n\n" + line("Gateway:", "Enabled") +
                        line("Endpoint:", "gateway.invalid:1337") + line("Hash:", base58_encode("\x01\x02\x03")) +
                        line("Threads:", "2") + line("Pooled Sockets:", "0") + "\n(Press '?' for help)\n\n");

    config->set_description("");
    config->set_image_hash("\x0a\x0b");
    const auto image = screen([](window_component& w) { w.info(); });
    EXPECT_EQ(count(image, line("Image:", base58_encode("\x0a\x0b"))), 1u);
    EXPECT_EQ(count(image, "Description:"), 0u);

    EXPECT_EQ(screen([](window_component& w) { w.prompt(); }), "Home: ");
}

TEST_F(window_component_test, colour_only_on_a_stream_marked_for_it)
{
    config->set_admin(true);
    const auto plain = console("?\na\nd\ns\ni\nx\n");
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);

    std::istringstream in("x\n");
    std::ostringstream out;
    out.iword(colorize_index) = 1;
    window_component(owner, in, out).run();
    EXPECT_NE(out.str().find("\x1b[38;5;1m\x1b[1m****"), std::string::npos) << "admin banner";
    EXPECT_NE(out.str().find("\x1b[38;5;2m\x1b[1mTavrine Server: \x1b[m"), std::string::npos) << "prompt";
}

TEST_F(window_component_test, lists_devices_and_sessions)
{
    admins->add(std::string("\x01\x02", 2));
    bans->add(1);
    blacklist->add("\x03");
    whitelist->add("\x04");
    const auto lists = screen([](window_component& w) { w.access(); });
    EXPECT_EQ(lists, "\nAdmins\n" + rule100 + base58_encode("\x01\x02") + "\n\nBanned\n" + rule100 +
                         "01000000\n\nBlacklisted\n" + rule100 + base58_encode("\x03") + "\n\nWhitelisted\n" +
                         rule100 + base58_encode("\x04") + "\n\n");

    const auto alice = add_user(7, "alice", "\xaa\xbb");
    const auto phone = make_device_entity(alice);
    phone->get<device_component>()->global_id = 1;
    phone->get<device_component>()->device_id = 0x0201;
    phone->get<device_component>()->endpoint.set({boost::asio::ip::make_address("127.0.0.1"), 5000});
    const auto laptop = make_device_entity(alice);
    laptop->get<device_component>()->device_id = 3;
    laptop->get<device_component>()->endpoint.set({boost::asio::ip::make_address("::1"), 6000});
    // A device whose user is gone is left out.
    auto orphan = make_device_entity(std::make_shared<shared_entity>());
    devices->emplace(1, phone);
    devices->emplace(3, laptop);
    devices->emplace(4, orphan);
    const auto device_list = screen([](window_component& w) { w.devices(); });
    const auto who = "7, alice, " + base58_encode("\xaa\xbb") + ", ";
    EXPECT_EQ(count(device_list, who + "01000000, 01020000, 127.0.0.1:5000, 00:00:00\n"), 1u) << device_list;
    EXPECT_EQ(count(device_list, who + "00000000, 03000000, [::1]:6000, 00:00:00\n"), 1u) << device_list;
    EXPECT_EQ(count(device_list, "\n"), 6u) << "the orphan device is left out";

    boost::asio::io_context io;
    const auto bob = add_user(9, "bob", "\xcc");
    auto session = std::make_shared<socket_session>(bob, std::string(32, 'k').data(), 32);
    session->set_session_id("\x0a\x0b\x0c\x0d");
    session->connection = std::make_shared<pqc_socket>(io);
    (*sessions)[session->session_id] = session;
    // Without a connection a session is not valid: not listed.
    auto half = std::make_shared<socket_session>(bob, std::string(32, 'k').data(), 32);
    half->set_session_id("\x01\x01\x01\x01");
    (*sessions)[half->session_id] = half;
    const auto session_list = screen([](window_component& w) { w.sessions(); });
    EXPECT_EQ(session_list, "\nUser Id, User Name, User Hash, Session Id, Active Time\n" + rule100 + "9, bob, " +
                                base58_encode("\xcc") + ", 0a0b0c0d, " + session->activity_timer().to_string() +
                                "\n\n");
    sessions->clear();
}

// A screen copies what it shows under each lock and writes once it is released: an output that
// stalls in the middle of a screen holds the console alone, and what a user's handshake, join
// or request takes (the list's or the map's write lock) is had meanwhile.
TEST_F(window_component_test, a_stalled_output_holds_no_lock)
{
    // Hashes whose texts are found nowhere else on the screen.
    const std::string admin_hash(64, 'a');
    const std::string black_hash(64, 'b');
    const std::string white_hash(64, 'w');
    admins->add(admin_hash);
    bans->add(1);
    blacklist->add(black_hash);
    whitelist->add(white_hash);
    const auto alice = add_user(7, "alice", "\xaa\xbb");
    const auto phone = make_device_entity(alice);
    phone->get<device_component>()->device_id = 0x0201;
    devices->emplace(0x0201, phone);
    boost::asio::io_context io;
    auto session = std::make_shared<socket_session>(alice, std::string(32, 'k').data(), 32);
    session->set_session_id("\x0a\x0b\x0c\x0d");
    session->connection = std::make_shared<pqc_socket>(io);
    (*sessions)[session->session_id] = session;

    const auto access = [](window_component& w) { w.access(); };
    const struct
    {
        const char* name;
        std::function<void(window_component&)> draw;
        // What the screen has written when the output stalls.
        std::string at;
        // What a user's work takes meanwhile.
        std::function<void()> take;
    } rows[] = {
        {"access: admins", access, base58_encode(admin_hash), [&] { admins->add("\x05"); }},
        {"access: banned", access, "\n01000000\n", [&] { bans->add(2); }},
        {"access: blacklisted", access, base58_encode(black_hash), [&] { blacklist->add("\x06"); }},
        {"access: whitelisted", access, base58_encode(white_hash), [&] { whitelist->add("\x07"); }},
        {"devices", [](window_component& w) { w.devices(); }, "01020000", [&] { auto hold = devices->write_lock(); }},
        {"sessions", [](window_component& w) { w.sessions(); }, "0a0b0c0d", [&] { auto hold = sessions->write_lock(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        shared_output written(row.at);
        std::ostream out(&written);
        std::istringstream in;
        window_component window(owner, in, out);
        std::thread console([&] { row.draw(window); });
        const bool stalled = written.wait_stalled(std::chrono::seconds(20));
        auto taken = std::async(std::launch::async, row.take);
        const bool had = stalled && taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        written.let_go();
        taken.wait();
        console.join();
        EXPECT_TRUE(stalled) << written.text();
        EXPECT_TRUE(had) << "the screen held the lock while its output stalled";
    }
    sessions->clear();
}

// What an administrator's client sets (the server's name and description) and what any
// client sets (a user's name) reaches the terminal escaped on every screen that shows it:
// escape sequences, bells, line ends, C1 controls and backslashes alike, and what a terminal
// that lays out bidirectional text acts on (overrides, embeddings, isolates, marks, zero-width
// characters, line and paragraph separators), and the other invisible format characters (a
// word joiner, a soft hyphen, a byte order mark, a tag) and the other characters that show as
// nothing (variation selectors, fillers, ...).
TEST_F(window_component_test, client_texts_reach_the_terminal_escaped)
{
    struct text_type
    {
        const char* name;
        std::string hostile;
        std::string shown;
        // Each must not reach the screen raw.
        std::vector<std::string> raw;
    };
    std::vector<text_type> texts = {
        {"terminal controls", "a\x1b]0;t\x07\nforged\xc2\x9b" "2J\\x0a",
         "a\\x1b]0;t\\x07\\x0aforged\\xc2\\x9b2J\\\\x0a",
         {"\x1b", "\x07", "\nforged", "\xc2\x9b"}},
        {"bidirectional and zero-width controls",
         "b\u202etxt.exe\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069"
         "\u200b\u200c\u200d\u200e\u200f\u061c\u2028f\u2029",
         "b\\xe2\\x80\\xaetxt.exe\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad\\xe2\\x81\\xa6"
         "\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9\\xe2\\x80\\x8b\\xe2\\x80\\x8c\\xe2\\x80\\x8d\\xe2\\x80\\x8e"
         "\\xe2\\x80\\x8f\\xd8\\x9c\\xe2\\x80\\xa8f\\xe2\\x80\\xa9",
         {"\u202e", "\u202a", "\u202b", "\u202c", "\u202d", "\u2066", "\u2067", "\u2068", "\u2069", "\u200b", "\u200c",
          "\u200d", "\u200e", "\u200f", "\u061c", "\u2028", "\u2029"}},
        {"invisible format characters", "ad\u2060min\u00ad\ufeff\U000e0041",
         "ad\\xe2\\x81\\xa0min\\xc2\\xad\\xef\\xbb\\xbf\\xf3\\xa0\\x81\\x81",
         {"\u2060", "\u00ad", "\ufeff", "\U000e0041"}},
    };
    // What shows as nothing though no format character: each would make "admin" of "ad" and "min".
    for (const auto& hidden : test::hidden_names())
        texts.push_back({hidden.kind, hidden.chosen, hidden.shown, hidden.raw});
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        config->set_name(text.hostile);
        config->set_description("d" + text.hostile);
        const auto eve = add_user(5, text.hostile, "\xee");
        const auto device = make_device_entity(eve);
        device->get<device_component>()->endpoint.set({boost::asio::ip::make_address("127.0.0.1"), 5000});
        devices->emplace(1, device);
        boost::asio::io_context io;
        auto session = std::make_shared<socket_session>(eve, std::string(32, 'k').data(), 32);
        session->set_session_id("\x01\x02\x03\x04");
        session->connection = std::make_shared<pqc_socket>(io);
        (*sessions)[session->session_id] = session;

        const std::string who = "5, " + text.shown + ", " + base58_encode("\xee") + ", ";
        const struct
        {
            const char* name;
            std::function<void(window_component&)> draw;
            std::string expected;
        } rows[] = {
            {"prompt", [](window_component& w) { w.prompt(); }, text.shown + ": "},
            {"information: name", [](window_component& w) { w.info(); }, line("Name:", text.shown)},
            {"information: description", [](window_component& w) { w.info(); }, line("Description:", "d" + text.shown)},
            {"devices", [](window_component& w) { w.devices(); }, who + "00000000, 00000000, 127.0.0.1:5000, "},
            {"sessions", [](window_component& w) { w.sessions(); }, who + "01020304, "},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const auto out = screen(row.draw);
            EXPECT_EQ(count(out, row.expected), 1u) << out;
            for (const auto& raw : text.raw)
                EXPECT_EQ(out.find(raw), std::string::npos) << out;
        }
        devices->clear();
        sessions->clear();
    }
}

// Files the purge cannot remove are counted on the console, their reasons logged in a bounded
// number of lines however many fail, and the console reads the next key. A folder with
// something in it stands in for such a file: nobody, root included, may unlink it.
TEST_F(window_component_test, a_purge_says_how_many_files_it_could_not_remove)
{
    const auto log = std::static_pointer_cast<test::recording_log>(owner->add<log_component, test::recording_log>());
    const auto tmp = owner->get<paths_component>()->tmp_folder;
    write_file(tmp + "/removable", "x");
    const std::size_t stuck = 3 * log_bounds::lines_per_period;
    for (std::size_t i = 0; i < stuck; ++i)
        std::filesystem::create_directories(tmp + "/stuck" + std::to_string(i) + "/inside");

    const auto out = console("p\ni\nx\n");
    EXPECT_EQ(count(out, prompt + "1 file(s) purged\n" + std::to_string(stuck) + " file(s) could not be removed\n\n" +
                             prompt),
              1u)
        << out;
    EXPECT_EQ(count(out, "(Press '?' for help)"), 2u) << "the next key is read";
    EXPECT_GE(log->count(log_level::error), 1u) << "the reason is logged";
    EXPECT_LE(log->count(log_level::error), log_bounds::lines_per_period) << log->text();
}

TEST_F(window_component_test, generate_key_gives_the_server_a_new_hash)
{
    const auto before = config->get_hash();
    const auto out = console("g\nx\n");
    EXPECT_EQ(count(out, prompt), 2u);
    EXPECT_NE(config->get_hash(), before);
}

// A command that throws fails alone: the console says so and reads the next key, the server's
// keys as they were. Only a restart that stopped the server and could not start it again ends
// the loop, and leaves run for the process to end with a failure.
TEST_F(window_component_test, a_failing_command_fails_alone)
{
    const auto hash = config->get_hash();
    sql_set_pool(std::shared_ptr<sql_connection_pool>());
    const auto out = console("g\ni\nx\n");
    EXPECT_EQ(count(out, "\nNo new server keys were made, the keys in use stay: No database connection pool is "
                         "installed\n" + prompt),
              1u)
        << out;
    EXPECT_EQ(count(out, "(Press '?' for help)"), 2u) << "the next key is read";
    EXPECT_EQ(config->get_hash(), hash);

    const auto tmp = owner->get<paths_component>()->tmp_folder;
    std::filesystem::remove_all(tmp);
    EXPECT_EQ(count(console("p\nx\n"),
                    "\nThe cache could not be purged: Could not read " + tmp + " (No such file or directory)\n" + prompt),
              1u);

    // An exception without a text still leaves the line that says which action failed.
    owner->start_failure = std::make_exception_ptr(std::runtime_error(""));
    EXPECT_EQ(count(console("r\nx\n"), "\nThe server was not restarted, it serves on as it was\n" + prompt), 1u);

    owner->start_failure = std::make_exception_ptr(fatal_exception("no thread"));
    std::istringstream in("r\ni\n");
    std::ostringstream written;
    window_component window(owner, in, written);
    EXPECT_THROW(window.run(), fatal_exception);
    EXPECT_FALSE(window.is_running());
    EXPECT_EQ(count(written.str(), "\nno thread\n"), 1u) << written.str();
    EXPECT_EQ(count(written.str(), "(Press '?' for help)"), 1u) << "nothing read after it";
}

TEST_F(window_component_test, end_of_input_stops_reading_until_closed)
{
    std::istringstream in("i\n");
    std::ostringstream out;
    window_component window(owner, in, out);
    std::thread console([&] { window.run(); });
    EXPECT_TRUE(test::eventually([&] { return window.is_waiting(); }));
    // Read only once the console waits: it writes nothing more until it is closed.
    EXPECT_EQ(count(out.str(), prompt), 2u);
    window.close();
    console.join();
    EXPECT_FALSE(window.is_running());
    EXPECT_FALSE(window.is_waiting());
}

// The console reads a descriptor (standard input in the server); here a pipe, as when the
// server runs under a supervisor.
using test::pipe_ends;

TEST_F(window_component_test, driven_from_a_pipe)
{
    {
        pipe_ends pipe;
        pipe.write("a\n?\nx\n");
        std::ostringstream out;
        window_component window(owner, pipe.input(), out);
        window.run();
        EXPECT_EQ(count(out.str(), "Whitelisted\n"), 1u);
        EXPECT_EQ(count(out.str(), "   Functions\n"), 1u);
        EXPECT_EQ(count(out.str(), prompt), 3u);
    }
    {
        pipe_ends pipe;
        pipe.write("s\n");
        pipe.end();
        std::ostringstream out;
        window_component window(owner, pipe.input(), out);
        std::thread console([&] { window.run(); });
        EXPECT_TRUE(test::eventually([&] { return window.is_waiting(); }));
        window.close();
        console.join();
        EXPECT_EQ(count(out.str(), "Session Id"), 1u);
        EXPECT_EQ(count(out.str(), prompt), 2u);
    }
}

// A writer that holds the pipe open and says nothing: close ends the wait for the next line
// at once, with no line and no end of input.
TEST_F(window_component_test, close_ends_a_wait_for_a_line)
{
    pipe_ends pipe;
    pipe.write("i\n");
    shared_output written;
    std::ostream out(&written);
    window_component window(owner, pipe.input(), out);
    std::promise<void> ended;
    auto run = ended.get_future();
    std::thread console([&] {
        window.run();
        ended.set_value();
    });
    // The line is answered and the next one asked for: only then is the wait closed.
    EXPECT_TRUE(test::eventually([&] { return count(written.text(), prompt) == 2; })) << written.text();
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "waits for the next line";
    window.close();
    const bool in_time = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(in_time);
    if (!in_time)
        pipe.write("x\n"); // lets the console go, so that the failure above is all that shows
    console.join();
    EXPECT_EQ(count(written.text(), prompt), 2u);
    EXPECT_FALSE(window.is_running());
    EXPECT_FALSE(window.is_waiting());
}

TEST(format_uptime, hours_of_the_day_minutes_and_seconds)
{
    EXPECT_EQ(format_uptime(std::chrono::milliseconds(0)), "00:00:00");
    EXPECT_EQ(format_uptime(std::chrono::milliseconds(((25 * 60 + 3) * 60 + 4) * 1000 + 999)), "01:03:04");
}

} // namespace
} // namespace tav
