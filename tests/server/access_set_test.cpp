#include "core/exception.h"
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "crypto/base58.h"
#include "message/role_data.h"
#include "server/access_folder.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tav {
namespace {

// Keeps the warnings instead of writing them.
class capture_log : public log_component
{
public:
    using log_component::log_component;
    void log(log_level level, std::string_view text) override
    {
        if (level == log_level::warning) {
            warnings.emplace_back(text);
            if (on_warning)
                on_warning();
        }
    }
    std::vector<std::string> warnings;
    // Runs at each warning: a look at the sets while a load is under way.
    std::function<void()> on_warning;
};

class access_set_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_shared<shared_entity>();
        log = owner->add<log_component, capture_log>();
        paths = owner->add<paths_component>();
        paths->root = folder.path().string();
        paths->init();
        users = owner->add<user_map_component>();
        admins = owner->add<user_admin_set_component>();
        bans = owner->add<user_ban_set_component>();
        global_entity = owner;
    }
    void TearDown() override
    {
        set_access_listing_hook({});
        set_access_read_hook({});
        global_entity.reset();
    }

    void write_admin(const std::string& name, const std::string& content)
    {
        write_file(path(paths->admin_folder) / name, content);
    }
    void write_ban(const std::string& name, const std::string& content)
    {
        write_file(path(paths->ban_folder) / name, content);
    }

    // A connected user with a 64-byte hash made from the seed.
    std::shared_ptr<user_component> connect(std::uint64_t id, char seed)
    {
        auto user = make_user_entity(owner);
        auto component = user->get<user_component>();
        component->id = id;
        component->hash = std::string(64, seed);
        EXPECT_TRUE(users->add(user));
        return component;
    }

    test::temp_folder folder;
    std::shared_ptr<shared_entity> owner;
    std::shared_ptr<capture_log> log;
    std::shared_ptr<paths_component> paths;
    std::shared_ptr<user_map_component> users;
    std::shared_ptr<user_admin_set_component> admins;
    std::shared_ptr<user_ban_set_component> bans;
};

TEST(access_folder, ban_lines)
{
    struct row
    {
        const char* line;
        std::optional<std::uint32_t> id;
    };
    const row rows[] = {
        {"0a000000", 10u},
        {"0A000000", 10u},
        {"1", 16777216u},
        {"0x0a000000", 10u},
        {"-1", 4294967295u},
        {"0a000000 remark", 10u},
        {"zz", std::nullopt},
        {"0x", 0u}, // strtoul reads the "0" and stops at the x
        {"1ffffffffffffffff", std::nullopt}, // beyond 64 bits
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(parse_ban_line(r.line), r.id);
    }
}

// The warning shows what the file holds escaped, a NUL and a byte that is no UTF-8 included.
TEST_F(access_set_test, ban_start_skips_a_bad_line_with_a_warning)
{
    write_ban("a.txt", "\r\n 0a000000\r\n1\r\nzz\r\n0x0a000000\n-1 \n\n");
    write_ban("b.txt", std::string("z\0\xff\x1b", 4));
    boost::filesystem::create_directory(path(paths->ban_folder) / "sub");
    write_file(path(paths->ban_folder) / "sub" / "ignored.txt", "02000000");

    ASSERT_NO_THROW(bans->start());
    EXPECT_EQ(bans->get(), (std::unordered_set<std::uint32_t>{10, 16777216, 4294967295}));
    ASSERT_EQ(log->warnings.size(), 2u);
    std::sort(log->warnings.begin(), log->warnings.end());
    EXPECT_NE(log->warnings[0].find("\"z\\x00\\xff\\x1b\" in "), std::string::npos) << log->warnings[0];
    EXPECT_NE(log->warnings[1].find("\"zz\""), std::string::npos);
}

// A skipped line is told by its first bytes, escaped, and its length, and a read's skipped
// lines by a few warnings, the files taken in the order of their names, and then their count:
// an enormous or binary file neither floods the log nor is held whole. A line longer than any
// entry is skipped whatever it begins with, and a line that runs across many reads ends where
// its line end is.
TEST_F(access_set_test, skipped_lines_are_told_clipped_and_a_few_per_read)
{
    const std::string padded = "0a000000" + std::string(max_access_line_bytes, ' ') + "x";
    write_ban("long.txt", padded + "\n0b000000");
    write_ban("binary.bin", std::string(100 * 1024, '\0') + "\n0c000000");
    std::string many;
    for (std::size_t i = 0; i < max_skipped_line_warnings + 7; ++i)
        many += "zz\n";
    write_ban("many.txt", many);

    bans->start();
    EXPECT_EQ(bans->get(), (std::unordered_set<std::uint32_t>{11, 12}));
    const std::string in = " in " + paths->ban_folder + "/";
    std::vector<std::string> expected{
        "Skipped the ban line \"0a000000" + std::string(24, ' ') + "\" (" + std::to_string(padded.size()) +
            " bytes, the first 32 shown)" + in + "long.txt",
        "Skipped the ban line \"" + std::string(32 * 4, ' ') + "\" (102400 bytes, the first 32 shown)" + in +
            "binary.bin",
        "Skipped 9 more ban lines in " + paths->ban_folder,
    };
    std::string nuls;
    for (int i = 0; i < 32; ++i)
        nuls += "\\x00";
    expected[1].replace(expected[1].find('"') + 1, 32 * 4, nuls);
    // After binary.bin's line and long.txt's.
    for (std::size_t i = 2; i < max_skipped_line_warnings; ++i)
        expected.push_back("Skipped the ban line \"zz\"" + in + "many.txt");
    std::sort(expected.begin(), expected.end());
    std::sort(log->warnings.begin(), log->warnings.end());
    EXPECT_EQ(log->warnings, expected);
}

// The bound is the read's, not each file's: a folder of many files with bad lines writes the
// same few warnings and one count as a file of as many bad lines would.
TEST_F(access_set_test, a_folder_of_many_files_with_bad_lines_is_told_in_a_few_lines)
{
    const struct
    {
        const char* name;
        std::size_t files;
        std::size_t bad_lines_each;
    } rows[] = {
        {"one bad line each", 4 * max_skipped_line_warnings, 1},
        {"many bad lines each", 3, 2 * max_skipped_line_warnings},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boost::filesystem::remove_all(paths->ban_folder);
        boost::filesystem::create_directory(paths->ban_folder);
        log->warnings.clear();
        std::string content = "0a000000\n";
        for (std::size_t i = 0; i < row.bad_lines_each; ++i)
            content += "zz\n";
        for (std::size_t i = 0; i < row.files; ++i)
            write_ban("f" + std::to_string(100 + i) + ".txt", content);

        EXPECT_EQ(bans->read(), (std::unordered_set<std::uint32_t>{10}));
        ASSERT_EQ(log->warnings.size(), max_skipped_line_warnings + 1);
        EXPECT_EQ(log->warnings.front(), "Skipped the ban line \"zz\" in " + paths->ban_folder + "/f100.txt");
        EXPECT_EQ(log->warnings.back(),
                  "Skipped " + std::to_string(row.files * row.bad_lines_each - max_skipped_line_warnings) +
                      " more ban lines in " + paths->ban_folder);
    }
}

// One read sees one folder whole: a ban folder that is a link, moved to another folder between
// the listing and the reads, is read again, whole as the folder in place; so is the next read.
TEST_F(access_set_test, a_folder_swapped_during_a_read_is_read_again_whole)
{
    const auto first = folder / "first";
    const auto second = folder / "second";
    boost::filesystem::create_directory(first);
    boost::filesystem::create_directory(second);
    write_file(path(first) / "old.txt", "0a000000");
    write_file(path(second) / "new.txt", "0a000000\n0b000000");
    boost::filesystem::remove_all(paths->ban_folder);
    boost::filesystem::create_directory_symlink(first, paths->ban_folder);
    bool swapped = false;
    set_access_listing_hook([&] {
        if (std::exchange(swapped, true))
            return;
        // As `ln -sfn` does it: a new link renamed over the old one.
        boost::filesystem::create_directory_symlink(second, paths->ban_folder + ".next");
        boost::filesystem::rename(paths->ban_folder + ".next", paths->ban_folder);
    });
    const auto listed = bans->read();
    set_access_listing_hook({});
    ASSERT_TRUE(swapped);
    EXPECT_EQ(listed, (std::unordered_set<std::uint32_t>{10, 11}));
    EXPECT_EQ(bans->read(), (std::unordered_set<std::uint32_t>{10, 11}));
}

// Either folder replaced between a read's listing and its look at the entries, as an operator's
// script replaces it (the new one built aside and renamed in, or a link moved to it, the old one
// deleted at once), or removed: the start or reload reads the whole folder in place or fails
// naming it, and the list in force stays whole. Every version holds the same files. One
// replaced at every read fails once the reads are spent.
TEST_F(access_set_test, a_folder_replaced_while_it_is_read_is_read_whole_or_not_at_all)
{
    const auto fill = [](const std::string& folder, const std::vector<std::string>& lines) {
        boost::filesystem::create_directory(folder);
        for (std::size_t i = 0; i < lines.size(); ++i)
            write_file(path(folder) / ("f" + std::to_string(i) + ".txt"), lines[i]);
    };
    using replacement = std::function<void(const std::string& live, const std::vector<std::string>& lines)>;
    const replacement renamed_in = [&](const std::string& live, const std::vector<std::string>& lines) {
        fill(live + ".next", lines);
        boost::filesystem::rename(live, live + ".old");
        boost::filesystem::rename(live + ".next", live);
        boost::filesystem::remove_all(live + ".old");
    };
    // As `ln -sfn` moves it: a new link renamed over the old one.
    const replacement link_moved = [&](const std::string& live, const std::vector<std::string>& lines) {
        const auto target = boost::filesystem::read_symlink(live).string();
        const auto other = target == live + ".a" ? live + ".b" : live + ".a";
        fill(other, lines);
        boost::filesystem::create_directory_symlink(other, live + ".link");
        boost::filesystem::rename(live + ".link", live);
        boost::filesystem::remove_all(target);
    };
    const replacement removed = [](const std::string& live, const std::vector<std::string>&) {
        boost::filesystem::remove_all(live);
    };
    const std::string changed =
        "it changed while it was read, " + std::to_string(max_access_folder_reads) + " reads in a row";
    const struct
    {
        const char* name;
        bool linked; // the folder's path a link to it
        const replacement& replace;
        bool every_read; // else at the first read's listing alone
        std::string failure; // what the failure says, empty when the read goes through
    } ways[] = {
        {"renamed in, the old one deleted", false, renamed_in, false, ""},
        {"a link moved, the old target deleted", true, link_moved, false, ""},
        {"removed", false, removed, false, "No such file or directory"},
        {"renamed in at every read", false, renamed_in, true, changed},
        {"a link moved at every read", true, link_moved, true, changed},
    };

    std::vector<std::string> bans_listed;
    std::unordered_set<std::uint32_t> ids;
    std::vector<std::string> admins_listed;
    std::unordered_set<std::string> hashes;
    for (char i = 0; i < 5; ++i) {
        bans_listed.push_back("0" + std::to_string(i + 1) + "000000");
        ids.insert(static_cast<std::uint32_t>(i + 1));
        hashes.insert(std::string(64, static_cast<char>('a' + i)));
        admins_listed.push_back(base58_encode(std::string(64, static_cast<char>('a' + i))));
    }
    const struct
    {
        const char* name;
        std::string live;
        const std::vector<std::string>& lines;
        std::function<void()> start;
        std::function<void()> reload;
        std::function<bool()> whole;
    } folders[] = {
        {"ban", paths->ban_folder, bans_listed, [&] { bans->start(); }, [&] { bans->update(); },
         [&] { return bans->get() == ids; }},
        {"admin", paths->admin_folder, admins_listed, [&] { admins->start(); }, [&] { admins->update(); },
         [&] { return admins->get() == hashes; }},
    };

    for (const auto& at : folders)
        for (const auto& way : ways)
            for (const bool start : {true, false}) {
                SCOPED_TRACE(std::string(at.name) + " folder " + way.name + (start ? ", start" : ", reload"));
                for (const auto* suffix : {"", ".a", ".b", ".next", ".old", ".link"})
                    boost::filesystem::remove_all(at.live + suffix);
                if (way.linked) {
                    fill(at.live + ".a", at.lines);
                    boost::filesystem::create_directory_symlink(at.live + ".a", at.live);
                } else {
                    fill(at.live, at.lines);
                }
                at.start();
                ASSERT_TRUE(at.whole());

                std::size_t listings = 0;
                set_access_listing_hook([&] {
                    if (listings++ == 0 || way.every_read)
                        way.replace(at.live, at.lines);
                });
                try {
                    (start ? at.start : at.reload)();
                    EXPECT_EQ(way.failure, "") << "the read went through";
                } catch (const exception& e) {
                    EXPECT_EQ(std::string(e.what()), "Could not read " + at.live + " (" + way.failure + ")");
                }
                set_access_listing_hook({});
                EXPECT_TRUE(at.whole());
                if (way.every_read)
                    EXPECT_EQ(listings, max_access_folder_reads);
            }
}

// `rm -rf` of the folder, then `mv` of a new one into its place, racing a reload, each step
// taken as a read begins: every read during the deletion (the first two) finds one of the
// files it listed gone, as a deletion of many files does; the deletion ends as the third read
// begins, and the new folder is moved in at once, or only as the fourth begins, the third
// finding no folder. A folder missing on a read again is that gap: a later read reads the new
// folder whole. The reads are spread out, each at least its pause after the one before, so
// that a swap's gap is outlasted rather than read into again.
TEST_F(access_set_test, a_reload_racing_a_deletion_then_a_move_reads_the_folder_moved_in)
{
    const struct
    {
        const char* name;
        std::size_t moved_in_at;
    } rows[] = {
        {"moved in as the deletion ends", 3},
        {"no folder on the read between the deletion and the move", 4},
    };
    const std::string live = paths->ban_folder;
    const std::string next = live + ".next";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boost::filesystem::remove_all(live);
        boost::filesystem::create_directory(live);
        for (std::size_t i = 1; i <= max_access_folder_reads + 4; ++i)
            write_ban("f" + std::to_string(i) + ".txt", "0" + std::to_string(i) + "000000");
        bans->start();
        ASSERT_EQ(bans->get().size(), max_access_folder_reads + 4);
        boost::filesystem::create_directory(next);
        write_file(path(next) / "new.txt", "0a000000\n0b000000");

        constexpr std::size_t deletion_ends_at = 3;
        std::vector<std::chrono::steady_clock::time_point> reads;
        set_access_read_hook([&](std::size_t read) {
            reads.push_back(std::chrono::steady_clock::now());
            if (read == deletion_ends_at)
                boost::filesystem::remove_all(live);
            if (read == row.moved_in_at)
                boost::filesystem::rename(next, live);
        });
        set_access_listing_hook([&] {
            if (reads.size() < deletion_ends_at)
                boost::filesystem::remove(*boost::filesystem::directory_iterator(live));
        });
        std::string failure;
        try {
            bans->update();
        } catch (const exception& e) {
            failure = e.what();
        }
        set_access_listing_hook({});
        set_access_read_hook({});
        EXPECT_EQ(failure, "");
        EXPECT_EQ(bans->get(), (std::unordered_set<std::uint32_t>{10, 11}));
        // The read that found the new folder was the last.
        EXPECT_EQ(reads.size(), row.moved_in_at);
        for (std::size_t i = 1; i < reads.size(); ++i)
            EXPECT_GE(reads[i] - reads[i - 1], access_folder_read_pause * (1 << (i - 1))) << "read " << i + 1;
    }
}

TEST_F(access_set_test, ban_update_adds_new_ids_and_drops_unlisted_ones)
{
    write_ban("a", "0a000000");
    write_ban("b", "0b000000");
    bans->start();
    boost::filesystem::remove(path(paths->ban_folder) / "b");
    write_ban("c", "0c000000\n0a000000");

    bans->update();
    EXPECT_EQ(bans->get(), (std::unordered_set<std::uint32_t>{10, 12}));
}

TEST_F(access_set_test, admin_start_reads_base58_hashes_once_each)
{
    const std::string hash(64, '\x11');
    const std::string text = base58_encode(hash);
    write_admin("one", "  " + text + "\r\n" + text + "\r\n");
    write_admin("two", text);
    // A trailing blank inside the file, a character outside the alphabet: skipped.
    write_admin("bad", text + " \n0OIl\n");

    admins->start();
    EXPECT_EQ(admins->get(), (std::unordered_set<std::string>{hash}));
    EXPECT_EQ(log->warnings.size(), 2u);

    const auto role = admins->get_role();
    EXPECT_EQ(role->name, "Server Admin");
    EXPECT_EQ(role->id, ~0ull);
    EXPECT_EQ(role->permissions, ~0ull);
    EXPECT_EQ(role->bits.load(), role_data::bit_admin);
    EXPECT_EQ(admins->get_role(), role);
}

TEST_F(access_set_test, admin_start_with_only_bad_lines_leaves_the_set_empty)
{
    write_admin("bad", "not base58: 0");
    admins->start();
    EXPECT_TRUE(admins->empty());
}

TEST_F(access_set_test, admin_update_follows_connected_users)
{
    const auto kept = connect(1, 'k');
    const auto dropped = connect(2, 'd');
    const auto added = connect(3, 'a');
    write_admin("admins", base58_encode(kept->hash) + "\n" + base58_encode(dropped->hash));
    admins->start();
    kept->set_admin(true);
    dropped->set_admin(true);

    write_admin("admins", base58_encode(kept->hash) + "\n" + base58_encode(added->hash));
    admins->update();

    EXPECT_EQ(admins->get(), (std::unordered_set<std::string>{kept->hash, added->hash}));
    EXPECT_TRUE(kept->is_admin());
    EXPECT_FALSE(dropped->is_admin());
    EXPECT_TRUE(added->is_admin());
}

// A handshake may ask the set while the console reloads it: it must see the old list or the
// new one, never one half read. The skipped line's warning is a look in the middle of the read.
TEST_F(access_set_test, admin_reload_never_shows_a_list_half_read)
{
    const auto kept = connect(1, 'k');
    write_admin("admins", base58_encode(kept->hash));
    admins->start();
    kept->set_admin(true);

    write_admin("admins", "not base58: 0\n" + base58_encode(kept->hash));
    std::vector<bool> listed_meanwhile;
    log->on_warning = [&] { listed_meanwhile.push_back(admins->contains(kept->hash)); };
    admins->update();

    EXPECT_EQ(listed_meanwhile, std::vector<bool>{true});
    EXPECT_TRUE(admins->contains(kept->hash));
    EXPECT_TRUE(kept->is_admin());
}

// A link in either folder that names nothing (its target gone, or a path through a plain file)
// hides no list: the start and the reload go on without it, with a warning that names it.
TEST_F(access_set_test, a_link_that_names_nothing_is_skipped_and_named)
{
    const std::string hash(64, '\x11');
    write_admin("admins", base58_encode(hash));
    write_ban("bans", "0a000000");
    write_file(path(folder / "plain"), "x");
    const struct
    {
        const char* name;
        std::string target;
    } targets[] = {
        {"its target gone", folder / "nowhere"},
        {"a path through a plain file", folder / "plain/x"},
    };
    const struct
    {
        const char* name;
        std::string folder;
        std::function<void()> load;
        std::function<bool()> loaded;
    } loads[] = {
        {"admin start", paths->admin_folder, [&] { admins->start(); },
         [&] { return admins->get() == std::unordered_set<std::string>{hash}; }},
        {"admin reload", paths->admin_folder, [&] { admins->update(); },
         [&] { return admins->get() == std::unordered_set<std::string>{hash}; }},
        {"ban start", paths->ban_folder, [&] { bans->start(); },
         [&] { return bans->get() == std::unordered_set<std::uint32_t>{10}; }},
        {"ban reload", paths->ban_folder, [&] { bans->update(); },
         [&] { return bans->get() == std::unordered_set<std::uint32_t>{10}; }},
    };
    for (const auto& load : loads)
        for (const auto& target : targets) {
            SCOPED_TRACE(std::string(load.name) + ", " + target.name);
            admins->clear();
            bans->clear();
            log->warnings.clear();
            const auto link = load.folder + "/gone";
            ASSERT_EQ(::symlink(target.target.c_str(), link.c_str()), 0);
            EXPECT_NO_THROW(load.load());
            EXPECT_TRUE(load.loaded());
            EXPECT_EQ(log->warnings, std::vector<std::string>{"Skipped " + link + ", a link that names nothing"});
            ASSERT_EQ(::unlink(link.c_str()), 0);
        }
}

// Such links are told a few per read, then counted in one line: a folder of many costs the log
// no more than a few lines.
// A link that names nothing has the folder read again, each time, until the last read skips it:
// what the reads skipped is told once, for the read kept, not once a read.
TEST_F(access_set_test, links_that_name_nothing_are_told_a_few_per_read)
{
    write_ban("bans", "0a000000\nzz");
    const std::size_t links = max_skipped_line_warnings + 3;
    for (std::size_t i = 0; i < links; ++i) {
        const auto link = paths->ban_folder + "/gone" + std::to_string(i);
        ASSERT_EQ(::symlink("nowhere", link.c_str()), 0);
    }
    EXPECT_EQ(bans->read(), (std::unordered_set<std::uint32_t>{10}));
    ASSERT_EQ(log->warnings.size(), max_skipped_line_warnings + 2);
    EXPECT_EQ(log->warnings.front(), "Skipped the ban line \"zz\" in " + paths->ban_folder + "/bans");
    EXPECT_EQ(log->warnings[1], "Skipped " + paths->ban_folder + "/gone0, a link that names nothing");
    EXPECT_EQ(log->warnings.back(), "Skipped 3 more links that name nothing in " + paths->ban_folder);
}

// A reload pressed while the folder is gone, between the rename that took the old one away and
// the one that brings the new one in, waits the gap out rather than fail.
TEST_F(access_set_test, a_reload_pressed_in_a_swaps_gap_reads_the_folder_moved_in)
{
    write_ban("old.txt", "01000000");
    bans->start();
    const std::string live = paths->ban_folder;
    const std::string next = live + ".next";
    boost::filesystem::create_directory(next);
    write_file(path(next) / "new.txt", "0a000000");
    boost::filesystem::rename(live, live + ".old");
    std::thread finish([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        boost::filesystem::rename(next, live);
    });
    std::string failure;
    try {
        bans->update();
    } catch (const exception& e) {
        failure = e.what();
    }
    finish.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(bans->get(), (std::unordered_set<std::uint32_t>{10}));
}

TEST_F(access_set_test, missing_folder_stops_the_load)
{
    boost::filesystem::remove_all(paths->ban_folder);
    try {
        bans->start();
        ADD_FAILURE() << "the load went on";
    } catch (const exception& e) {
        EXPECT_EQ(std::string(e.what()), "Could not read " + paths->ban_folder + " (No such file or directory)");
    }
}

} // namespace
} // namespace tav
