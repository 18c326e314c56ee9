// A folder chain holds at most max_folder_depth folders from the room's top level down: a
// folder made under a parent at that depth, or moved under one, is refused with 7 and nothing
// of it is kept, its picture included; under a parent one level less deep it goes. The walk
// that tells a parent's depth on the server strand reads no more than the bound, whatever depth
// the rows hold: a chain built deeper before (here by raw SQL; moves can deepen one too) is
// refused at its bound, and a move of its top under its own far end is refused with 7, the
// walk stopping before it meets the moved folder. A move under the folder itself or below it,
// within the bound, is refused with 9 as before. Each refusal writes the bounded refusal line.
#include "room_file_fixture.h"

#include "command/room/room_file_checks.h"
#include "core/log_bounds.h"
#include "message/data_response.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace tav {
namespace {

constexpr std::uint32_t folder_parent_bit = 1u << 6;

class room_folder_depth : public test::room_file_fixture
{
public:
    void SetUp() override
    {
        room_file_fixture::SetUp();
        // The chain at the bound: chain[i] is i + 1 folders deep.
        for (std::uint64_t parent = 0; chain.size() < max_folder_depth;)
            chain.push_back(parent = add_folder(room_id, "c" + id(chain.size()), a_id, parent));
        // One built past it, as an older server or a run of moves leaves it.
        for (std::uint64_t parent = 0; deep.size() < 4 * max_folder_depth;)
            deep.push_back(parent = add_folder(room_id, "d" + id(deep.size()), a_id, parent));
        moved = add_folder(room_id, "moved", a_id);
    }

    // The folder at that depth of a chain.
    static std::uint64_t at(const std::vector<std::uint64_t>& of, std::uint64_t depth) { return of[depth - 1]; }

    int add_under(std::uint64_t parent, const std::string& picture = "")
    {
        room_add_folder_request add;
        add.id = 1;
        add.channel_id = channel_id;
        add.room_id = room_id;
        add.timestamp = ++stamp;
        add.name = "new " + id(stamp);
        add.parent_id = parent;
        add.image = picture;
        add.image_hash = picture.empty() ? "" : test::sha512(picture);
        const auto answer = a.ask<data_response>(add);
        return answer ? code(answer->status) : -1;
    }

    int move_under(std::uint64_t folder, std::uint64_t parent)
    {
        room_edit_folder_request move;
        move.id = 1;
        move.channel_id = channel_id;
        move.room_id = room_id;
        move.folder_id = folder;
        move.mask = folder_parent_bit;
        move.parent_id = parent;
        const auto answer = a.ask<data_response>(move);
        return answer ? code(answer->status) : -1;
    }

    // Every folder with its parent, and whether the picture is stored.
    std::string tree(const std::string& picture) const
    {
        std::string shown;
        for (const auto& row : column("SELECT id || '<' || IFNULL(folder_id, 0) FROM room_folder ORDER BY id"))
            shown += row + ' ';
        return shown + (boost::filesystem::exists(obj_path(picture)) ? "with the picture" : "");
    }

    std::vector<std::uint64_t> chain;
    std::vector<std::uint64_t> deep;
    std::uint64_t moved = 0;
    std::uint64_t stamp = 130'000;
};

TEST_F(room_folder_depth, a_parent_at_the_bound_takes_no_folder)
{
    const std::string picture = "a folder's picture";
    const struct
    {
        const char* name;
        const char* command;
        data_status status;
        std::function<int()> send;
    } rows[] = {
        {"a folder made under a parent at the bound", "room_add_folder_command", data_status::invalid_limit,
         [&] { return add_under(at(chain, max_folder_depth), picture); }},
        {"a folder made under a parent one past the bound", "room_add_folder_command", data_status::invalid_limit,
         [&] { return add_under(at(deep, max_folder_depth + 1), picture); }},
        {"a folder moved under a parent at the bound", "room_edit_folder_command", data_status::invalid_limit,
         [&] { return move_under(moved, at(chain, max_folder_depth)); }},
        {"a folder moved under a parent one past the bound", "room_edit_folder_command", data_status::invalid_limit,
         [&] { return move_under(moved, at(deep, max_folder_depth + 1)); }},
        {"a chain's top moved under its own far end", "room_edit_folder_command", data_status::invalid_limit,
         [&] { return move_under(at(deep, 1), deep.back()); }},
        {"a folder moved under its own sub-folder", "room_edit_folder_command", data_status::invalid_request,
         [&] { return move_under(at(chain, 1), at(chain, max_folder_depth - 1)); }},
        {"a folder moved under itself", "room_edit_folder_command", data_status::invalid_request,
         [&] { return move_under(at(chain, 3), at(chain, 3)); }},
    };
    const std::size_t each = log_bounds::lines_per_period + 2;
    std::map<std::pair<data_status, std::string>, std::size_t> refusals;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = tree(picture);
        for (std::size_t i = 0; i < each; ++i) {
            EXPECT_EQ(row.send(), code(row.status));
            drain_server_strand();
            EXPECT_EQ(tree(picture), before) << "nothing of the change is kept";
        }
        refusals[{row.status, row.command}] += each;
    }
    EXPECT_TRUE(a.reads_requests());

    // One level less deep, each goes: a folder made, and one moved there and back.
    EXPECT_EQ(add_under(at(chain, max_folder_depth - 1)), 0);
    EXPECT_EQ(move_under(moved, at(chain, max_folder_depth - 1)), 0);
    EXPECT_EQ(move_under(moved, at(deep, max_folder_depth - 1)), 0);
    EXPECT_EQ(move_under(moved, 0), 0);

    for (const auto& [kind, count] : refusals) {
        std::ostringstream line;
        line << kind.first << " in " << kind.second;
        const char* level = kind.first == data_status::invalid_limit ? "audit" : "error";
        await_bounded({{level, line.str().c_str(), ""}}, count);
    }
    stop_server();
    for (const auto& [kind, count] : refusals) {
        std::ostringstream line;
        line << kind.first << " in " << kind.second;
        SCOPED_TRACE(line.str());
        const std::string text = line.str() + " (Al)";
        const char* level = kind.first == data_status::invalid_limit ? "audit" : "error";
        expect_bounded({{level, line.str().c_str(), text.c_str()}}, count);
    }
}

} // namespace
} // namespace tav
