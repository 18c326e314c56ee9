// A folder chain far deeper than the database's cascade could follow level by level (it stops
// a cascade nested past 1,000 steps): a move carries its subtree along, so a user who may file
// folders builds one with a few dozen moves. Its folder, its room and its channel are each
// removed as a shallow tree is: answered 0, every row of the chain gone, the stored files it
// named (a folder's picture included) freed, and the users who see the room told once.
#include "room_file_fixture.h"

#include "command/room/room_file_checks.h"
#include "core/file_util.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/data_response.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tav {
namespace {

constexpr std::uint64_t chain_depth = 2'000;
// Where a removal in the middle cuts the chain: the folders above stay, the 1,500 from there
// down go.
constexpr std::size_t cut = chain_depth / 4;

class room_deep_folder_removal : public test::room_file_fixture
{
public:
    // A public channel of its own with one room, which Bo sees.
    struct place
    {
        std::uint64_t channel = 0;
        std::uint64_t room = 0;
    };

    place new_place()
    {
        place made;
        made.channel = insert("INSERT INTO channel(owner_id, created, name) VALUES(" + id(admin_id) + ", 1, 'deep')");
        made.room = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + id(made.channel) + ", " +
                           id(admin_id) + ", 1, 'deep')");
        return made;
    }

    // Al's chain written in one statement, top first. Every folder has the same nonce, as a
    // client that stamps each folder under its own parent may leave them.
    std::vector<std::uint64_t> chain_by_sql(const place& in, std::uint64_t depth)
    {
        const std::uint64_t base = std::stoull(value("SELECT IFNULL(MAX(id), 0) + 1000 FROM room_folder"));
        run("INSERT INTO room_folder(id, folder_id, room_id, owner_id, created, name, nonce) WITH RECURSIVE "
            "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + id(depth) + ") SELECT " + id(base) +
            " + i, CASE i WHEN 1 THEN NULL ELSE " + id(base) + " + i - 1 END, " + id(in.room) + ", " + id(a_id) +
            ", 1, 'f' || i, 7 FROM n");
        std::vector<std::uint64_t> chain;
        for (std::uint64_t i = 1; i <= depth; ++i)
            chain.push_back(base + i);
        return chain;
    }

    // Al's chain built by Al's own requests, top first: chains of 63 folders made from the top
    // level down, the chain so far moved under each new one's bottom, whose depth the bound
    // allows; at last the whole chain moved under a folder made before it, so that its top
    // holds the room's lowest folder id, as the room's delete meets it first.
    std::vector<std::uint64_t> chain_by_moves(const place& in, std::uint64_t depth)
    {
        const std::uint64_t top = add_folder_as_al(in, 0);
        std::vector<std::uint64_t> chain;
        while (chain.size() + 1 < depth) {
            std::vector<std::uint64_t> fresh;
            for (std::uint64_t parent = 0; fresh.size() < std::min(max_folder_depth - 1, depth - 1 - chain.size());)
                fresh.push_back(parent = add_folder_as_al(in, parent));
            if (!chain.empty())
                EXPECT_EQ(move_as_al(in, chain.front(), fresh.back()), 0);
            chain.insert(chain.begin(), fresh.begin(), fresh.end());
        }
        EXPECT_EQ(move_as_al(in, chain.front(), top), 0);
        chain.insert(chain.begin(), top);
        return chain;
    }

    std::uint64_t add_folder_as_al(const place& in, std::uint64_t parent)
    {
        room_add_folder_request add;
        add.id = 1;
        add.channel_id = in.channel;
        add.room_id = in.room;
        add.timestamp = ++stamp;
        add.name = "m" + id(stamp);
        add.parent_id = parent;
        EXPECT_EQ(a.ask<data_response>(add)->status, data_status::none);
        return std::stoull(value("SELECT id FROM room_folder WHERE nonce = " + id(stamp)));
    }

    int move_as_al(const place& in, std::uint64_t folder, std::uint64_t parent)
    {
        room_edit_folder_request move;
        move.id = 1;
        move.channel_id = in.channel;
        move.room_id = in.room;
        move.folder_id = folder;
        move.mask = 1u << 6;
        move.parent_id = parent;
        const auto answer = a.ask<data_response>(move);
        return answer ? code(answer->status) : -1;
    }

    // The deepest folder's depth as the rows hold it, read down from the top.
    static std::string depth_below(std::uint64_t top)
    {
        return value("WITH RECURSIVE t(id, d) AS (SELECT id, 1 FROM room_folder WHERE id = " + id(top) +
                     " UNION ALL SELECT f.id, t.d + 1 FROM room_folder AS f INNER JOIN t ON f.folder_id = t.id) "
                     "SELECT MAX(d) FROM t");
    }

    // How many notifies Bo's devices hold that the predicate takes.
    std::size_t bo_told(const std::function<bool(const std::shared_ptr<data>&)>& is)
    {
        const auto pinged = b.ping();
        std::size_t held = 0;
        for (const auto& message : pinged ? pinged->messages : decltype(pinged->messages){})
            held += is(message) ? 1 : 0;
        return held;
    }

    std::uint64_t stamp = 200'000;
};

TEST_F(room_deep_folder_removal, a_chain_of_any_depth_goes_as_a_shallow_tree_does)
{
    enum class built
    {
        by_sql,
        by_moves,
    };
    enum class removed
    {
        top_folder,
        middle_folder,
        room,
        channel,
    };
    const struct
    {
        const char* name;
        built chain;
        removed what;
    } rows[] = {
        {"the folder at the top of a chain written by SQL", built::by_sql, removed::top_folder},
        {"the folder at the top of a chain that Al's moves built", built::by_moves, removed::top_folder},
        {"a folder a quarter down a chain: the part above stays", built::by_sql, removed::middle_folder},
        {"the room of a chain written by SQL", built::by_sql, removed::room},
        {"the room of a chain that Al's moves built", built::by_moves, removed::room},
        {"the channel of a chain written by SQL", built::by_sql, removed::channel},
        {"the channel of a chain that Al's moves built", built::by_moves, removed::channel},
    };
    // A cascade nested a thousand steps deep takes seconds to give up, and its refusal is an
    // answer to read all the same.
    for (auto* remover : {&a, &admin})
        remover->socket->time_limit = std::chrono::seconds(60);
    char seed = 'a';
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const place in = new_place();
        const auto chain = row.chain == built::by_sql ? chain_by_sql(in, chain_depth) : chain_by_moves(in, chain_depth);
        ASSERT_EQ(chain.size(), chain_depth);
        ASSERT_EQ(depth_below(chain.front()), id(chain_depth)) << "one chain, as deep as asked";

        // Stored files named at the bottom, just above the cut and by the bottom folder's
        // picture, and one at the room's top level.
        const std::string bottom_file = test::file_bytes(500, seed++);
        const std::string above_file = test::file_bytes(500, seed++);
        const std::string picture = test::file_bytes(500, seed++);
        const std::string outside_file = test::file_bytes(500, seed++);
        add_file(in.room, store_bytes(bottom_file), "bottom", a_id, chain.back());
        add_file(in.room, store_bytes(above_file), "above", a_id, chain[cut - 1]);
        add_file(in.room, store_bytes(outside_file), "outside", a_id);
        {
            sql_connection_proxy lease;
            sql_update_where(lease.get(), "room_folder", {{sql_variant(store_bytes(picture), true), "image_hash"}},
                             {chain.back(), "id"});
        }
        const std::uint64_t kept_elsewhere = add_folder(other_room_id, "elsewhere", a_id);

        std::shared_ptr<data_response> answer;
        std::function<bool(const std::shared_ptr<data>&)> told;
        std::uint64_t folders_left = 0;
        std::uint64_t files_left = 0;
        switch (row.what) {
        case removed::top_folder:
        case removed::middle_folder: {
            const bool top = row.what == removed::top_folder;
            const std::uint64_t folder = top ? chain.front() : chain[cut];
            folders_left = top ? 0 : cut;
            files_left = top ? 1 : 2;
            room_remove_folder_request remove;
            remove.id = 1;
            remove.channel_id = in.channel;
            remove.room_id = in.room;
            remove.folder_id = folder;
            answer = a.ask<room_remove_folder_response>(remove);
            told = [&in, folder](const std::shared_ptr<data>& message) {
                const auto notify = std::dynamic_pointer_cast<room_remove_folder_notify>(message);
                return notify && notify->room_id == in.room && notify->folder_id == folder;
            };
            break;
        }
        case removed::room: {
            room_remove_request remove;
            remove.id = 1;
            remove.channel_id = in.channel;
            remove.room_id = in.room;
            answer = admin.ask<room_remove_response>(remove);
            told = [&in](const std::shared_ptr<data>& message) {
                const auto notify = std::dynamic_pointer_cast<room_remove_notify>(message);
                return notify && notify->room_id == in.room;
            };
            break;
        }
        case removed::channel: {
            channel_remove_request remove;
            remove.id = 1;
            remove.channel_id = in.channel;
            answer = admin.ask<channel_remove_response>(remove);
            told = [&in](const std::shared_ptr<data>& message) {
                const auto notify = std::dynamic_pointer_cast<channel_remove_notify>(message);
                return notify && notify->channel_id == in.channel;
            };
            break;
        }
        }
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);

        EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder WHERE room_id = " + id(in.room)), id(folders_left));
        EXPECT_EQ(value("SELECT COUNT(*) FROM room_file WHERE room_id = " + id(in.room)), id(files_left));
        if (row.what == removed::middle_folder)
            EXPECT_EQ(depth_below(chain.front()), id(folders_left)) << "the part above keeps its links";
        const bool room_goes = row.what == removed::room || row.what == removed::channel;
        EXPECT_EQ(value("SELECT COUNT(*) FROM room WHERE id = " + id(in.room)), room_goes ? "0" : "1");
        EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE id = " + id(in.channel)),
                  row.what == removed::channel ? "0" : "1");
        EXPECT_EQ(value("SELECT COUNT(*) FROM room_folder WHERE id = " + id(kept_elsewhere)), "1");

        drain_server_strand();
        EXPECT_FALSE(file_exists(path(obj_path(bottom_file))));
        EXPECT_FALSE(file_exists(path(obj_path(picture))));
        EXPECT_EQ(file_exists(path(obj_path(above_file))), row.what == removed::middle_folder)
            << "a file above the removed folder stays";
        EXPECT_EQ(file_exists(path(obj_path(outside_file))), !room_goes);

        EXPECT_TRUE(test::eventually([&] { return bo_told(told) > 0; }));
        settle();
        EXPECT_EQ(bo_told(told), 1u) << "told once, as of a shallow tree";
        EXPECT_TRUE(a.reads_requests());
        EXPECT_TRUE(admin.reads_requests());
    }
    EXPECT_EQ(test::count_of(log_text("error"), "recursion"), 0u);
}

} // namespace
} // namespace tav
