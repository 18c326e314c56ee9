// A user's name is the client's to choose, through the server join, and every log line that
// names the user shows it escaped: a refused command's line, the TCP and UDP lines of a banned
// client and of a user the server no longer admits. Besides the terminal's controls (tested
// where the escape is), the name may hold what a viewer that lays out bidirectional text acts
// on: an override or an isolate reorders the rest of the line ("exe.txt" shown for "txt.exe",
// the hash and the address moved), a zero-width character hides in the name, a line separator
// breaks the line in two, a word joiner, a tag, a variation selector or a filler makes one
// name read as another. None of it reaches a log file raw.
#include "command/udp_fixture.h"

#include "core/hex.h"
#include "core/hidden_names.h"
#include "core/log_bounds.h"
#include "message/data_response.h"
#include "message/server/server_fieldless_messages.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

#include <string>
#include <vector>

namespace tav {
namespace {

class logged_names : public udp_fixture
{
public:
    // Everything every level's log file holds.
    std::string every_log() const
    {
        std::string all;
        for (const char* level : {"verbose", "debug", "info", "warning", "error", "fatal", "audit"})
            all += log_text(level);
        return all;
    }

    // The last of the level's lines that hold `begins`, from there to the line's end, once the
    // log holds that many of them (whatever it holds when it never does).
    std::string last_line(const char* level, const std::string& begins, std::size_t count) const
    {
        std::string last;
        test::eventually([&] {
            const std::string text = log_text(level);
            std::size_t lines = 0;
            for (auto at = text.find(begins); at != std::string::npos; at = text.find(begins, at + 1)) {
                ++lines;
                last = text.substr(at, text.find('\n', at) - at);
            }
            return lines == count;
        });
        return last;
    }

    struct chosen_name
    {
        const char* name;
        std::string chosen;
        std::string shown;
    };

    // A user of each name, two connections each, through every line that names a user: the
    // line of a refused command, of a banned client over UDP and over TCP, and of a user the
    // server no longer admits over UDP and over TCP. None of `raw` is then in any log.
    void every_line_shows(const std::vector<chosen_name>& rows, const std::vector<std::string>& raw)
    {
        ASSERT_LE(rows.size(), log_bounds::lines_per_period) << "every refusal gets its line";
        start_server();
        const auto bans = owner->get<user_ban_set_component>();
        const std::string from = "[::ffff:127.0.0.1]:";
        std::uint32_t banned = 0x01020300;
        std::size_t users = 0;
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            ++users;
            // Two connections of the user's: a banned client's request closes the one it came on.
            test_client c;
            test_client again;
            again.keys = c.keys;
            join_all({{&c, row.chosen.c_str()}, {&again, row.chosen.c_str()}});
            const auto profile = user_of(c)->get<user_component>();
            ASSERT_EQ(profile->get_name(), row.chosen) << "the name is stored as chosen";
            // A TCP or UDP line names the user by its name, then its hash.
            const auto names_user = [who = ", " + row.shown + ", " + profile->get_hash_base58() + ", "](
                                        const std::string& line) { EXPECT_NE(line.find(who), std::string::npos) << line; };
            udp_peer peer(udp_port);

            // A command refused for want of a right.
            server_get_blacklist_request list;
            list.id = 1;
            const auto refused =
                std::dynamic_pointer_cast<data_response>(make_data(c.socket->write_read(list.serialize())));
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, data_status::invalid_access);
            const std::string refusal = "Invalid Access in server_get_blacklist_command (";
            EXPECT_EQ(last_line("audit", refusal, users), refusal + row.shown + ")");

            // A banned client, over UDP and over TCP.
            bans->add(++banned);
            const std::string banned_hex = to_hex(&banned, sizeof banned);
            peer.send(seal(c, ping_frame(banned)));
            names_user(last_line("audit", "UDP Banned, " + banned_hex + ", " + from, 1));
            EXPECT_FALSE(again.ping(0, banned));
            names_user(last_line("audit", "TCP Banned, " + banned_hex + ", " + from, 1));
            bans->remove(banned);

            // A user the server no longer admits, over UDP and over TCP.
            profile->set_blacklisted(true);
            peer.send(seal(c, ping_frame()));
            names_user(last_line("audit", "UDP Unauthorized, " + from, users));
            EXPECT_FALSE(c.ping());
            names_user(last_line("audit", "TCP Unauthorized, " + from, users));
            profile->set_blacklisted(false);
        }

        stop_server();
        const std::string all = every_log();
        for (const auto& each : raw)
            EXPECT_EQ(all.find(each), std::string::npos) << all;
    }
};

TEST_F(logged_names, every_line_naming_a_user_shows_its_controls_escaped)
{
    every_line_shows({
        {"a right-to-left override", "Al\u202e txt.exe", "Al\\xe2\\x80\\xae txt.exe"},
        {"embeddings, an override and their end", "\u202aB\u202bo\u202c\u202dn",
         "\\xe2\\x80\\xaaB\\xe2\\x80\\xabo\\xe2\\x80\\xac\\xe2\\x80\\xadn"},
        {"isolates", "\u2066C\u2067y\u2068\u2069", "\\xe2\\x81\\xa6C\\xe2\\x81\\xa7y\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        {"zero-width space, joiners and marks", "D\u200bi\u200cd\u200d\u200e\u200f",
         "D\\xe2\\x80\\x8bi\\xe2\\x80\\x8cd\\xe2\\x80\\x8d\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
        {"an Arabic letter mark", "E\u061cd", "E\\xd8\\x9cd"},
        {"line and paragraph separators", "F\u2028forged\u2029", "F\\xe2\\x80\\xa8forged\\xe2\\x80\\xa9"},
        // Invisible, so "ad\u2060min" would read as "admin".
        {"a word joiner", "ad\u2060min", "ad\\xe2\\x81\\xa0min"},
        {"a soft hyphen, a byte order mark and a tag", "G\u00adr\ufeffa\U000e0041y",
         "G\\xc2\\xadr\\xef\\xbb\\xbfa\\xf3\\xa0\\x81\\x81y"},
    }, {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069", "\u200b", "\u200c",
        "\u200d", "\u200e", "\u200f", "\u061c", "\u2028", "\u2029", "\u2060", "\u00ad", "\ufeff", "\U000e0041"});
}

// What shows as nothing though no format character (a variation selector, a filler, ...):
// each would make "admin" of "ad" and "min". A test of its own: each line that names a user is
// held to a bound a period, which both tests' users together would pass.
TEST_F(logged_names, every_line_naming_a_user_shows_what_shows_as_nothing_escaped)
{
    std::vector<chosen_name> rows;
    std::vector<std::string> raw;
    for (const auto& hidden : test::hidden_names()) {
        rows.push_back({hidden.kind, hidden.chosen, hidden.shown});
        raw.insert(raw.end(), hidden.raw.begin(), hidden.raw.end());
    }
    every_line_shows(rows, raw);
}

} // namespace
} // namespace tav
