// Changes queued on the server strand while another process holds the database's write lock
// past the busy timeout, among them changes that end without writing (a folder refused as a
// conflict on the strand, which only reads): each change that must write is refused about one
// busy timeout after it came, not one more for each change ahead of it that wrote nothing.
#include "room_file_fixture.h"

#include "command/command_frame.h"
#include "command/write_lock.h"
#include "core/async_result.h"
#include "core/paths_component.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/table/sql_util_component.h"
#include "message/data_response.h"
#include "message/room/room_add_folder_request.h"
#include "message/user/user_edit_request.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tav {
namespace {

using std::chrono::steady_clock;

// The sqlite3 shell on the live file, in a transaction begun with BEGIN IMMEDIATE, as an
// operator's would be: held from when it is made until it ends (its input closed).
class shell_lock
{
public:
    explicit shell_lock(const std::string& root)
    {
        const std::string path = sql_database_path(root);
        shell_ = ::popen(("sqlite3 '" + path + "'").c_str(), "w");
        if (!shell_)
            return;
        std::fputs("BEGIN IMMEDIATE;\n", shell_);
        std::fflush(shell_);
        // Held once a write of ours is refused at once.
        sqlite_connection probe;
        probe.open(path);
        probe.set_lock_wait(false);
        held_ = test::eventually([&] {
            if (!probe.try_execute("BEGIN IMMEDIATE"))
                return true;
            probe.try_execute("ROLLBACK");
            return false;
        });
    }
    ~shell_lock() { end(); }
    shell_lock(const shell_lock&) = delete;
    shell_lock& operator=(const shell_lock&) = delete;

    bool held() const { return held_; }
    void end()
    {
        if (shell_)
            ::pclose(std::exchange(shell_, nullptr));
    }

private:
    std::FILE* shell_ = nullptr;
    bool held_ = false;
};

class room_folder_lock_wait : public test::room_file_fixture
{
public:
    room_folder_lock_wait() { busy_timeout_ms = 2000; }

    void TearDown() override
    {
        frame::set_change_hook({});
        frame::set_checked_hook({});
        room_file_fixture::TearDown();
    }

    // A folder under a new folder of the owner's, with the timestamp of the owner's folder
    // already there: its checks pass, and the strand refuses it as a conflict having read,
    // never written.
    std::string refused_folder(std::uint64_t owner, int n)
    {
        const auto parent = add_folder(room_id, "parent " + std::to_string(n), owner);
        run("UPDATE room_folder SET nonce = " + id(taken) + " WHERE id = " +
            id(add_folder(room_id, "held " + std::to_string(n), owner, parent)));
        room_add_folder_request add;
        add.id = 1;
        add.channel_id = channel_id;
        add.room_id = room_id;
        add.parent_id = parent;
        add.timestamp = taken;
        add.name = "new " + std::to_string(n);
        return add.serialize();
    }

    static std::string renamed(int n)
    {
        user_edit_request edit;
        edit.id = 1;
        edit.mask = 0x80;
        edit.name = "held" + std::to_string(n);
        return edit.serialize();
    }

    const std::uint64_t taken = 55'000;
};

// Each round queues, in this order, a rename, a folder refused without a write, a rename, a
// folder, a rename: the renames on new users' connections, the folders Al's and Bo's. The first
// change is held on the strand until every request passed its checks, so that all queue
// together; each rename is timed from its release, when the server has every request, so that
// the row's own set-up counts for none of it. What the row catches lies in rename 0: refused for
// busy once it has waited out the whole busy timeout, having written nothing, it is the change
// that would give its whole wait back to those behind it were it counted as having held the
// lock, and renames 1 and 2 would each wait about one busy timeout more. The folders are refused
// as conflicts at once, so they have next to no wait to give back: a fault confined to the
// folder command passes the row. Knobs: TAV_LOCK_WAIT_ROUNDS (1);
// TAV_LOCK_HOLDER=shell for the sqlite3 shell as the lock's holder.
TEST_F(room_folder_lock_wait, changes_that_wrote_nothing_give_no_wait_back_to_those_behind)
{
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const char* const knob = std::getenv("TAV_LOCK_WAIT_ROUNDS");
    const int rounds = knob ? std::max(1, std::atoi(knob)) : 1;
    const char* const holder = std::getenv("TAV_LOCK_HOLDER");
    const bool by_shell = holder && std::string(holder) == "shell";
    int late = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<test::text_client>> renamers;
        for (int i = 0; i < 3; ++i) {
            renamers.push_back(std::make_unique<test::text_client>());
            renamers.back()->connect(port);
            ASSERT_EQ(renamers.back()->handshake(), 0);
            renamers.back()->socket->time_limit = std::chrono::seconds(60);
        }
        const std::string folders[] = {refused_folder(a_id, 2 * round), refused_folder(b_id, 2 * round + 1)};

        const auto order_mutex = std::make_shared<std::mutex>();
        const auto order = std::make_shared<std::vector<std::string>>();
        const auto checked = std::make_shared<int>(0);
        const auto all_checked = std::make_shared<std::promise<void>>();
        auto checked_all = all_checked->get_future().share();
        frame::set_checked_hook([order_mutex, checked, all_checked](const char*) {
            const std::lock_guard held(*order_mutex);
            if (++*checked == 5)
                all_checked->set_value();
        });
        const auto first = std::make_shared<bool>(true);
        // When the first change was let go, every request on the strand; under order_mutex.
        const auto released = std::make_shared<std::optional<steady_clock::time_point>>();
        frame::set_change_hook([order_mutex, order, first, checked_all, released](const char* name) {
            {
                const std::lock_guard held(*order_mutex);
                order->emplace_back(name);
            }
            if (std::exchange(*first, false)) {
                checked_all.wait();
                // The last request goes to the strand right after its checked hook.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const std::lock_guard held(*order_mutex);
                *released = steady_clock::now();
            }
        });
        const auto checked_count = [&] {
            const std::lock_guard held(*order_mutex);
            return *checked;
        };

        std::optional<test::write_lock> lock;
        std::optional<shell_lock> shell;
        if (by_shell) {
            shell.emplace(owner->get<paths_component>()->root);
            ASSERT_TRUE(shell->held());
        } else {
            lock.emplace(owner->get<paths_component>()->root);
        }
        // Each sent once the one before passed its checks: the strand takes them in this order.
        std::vector<test::async_result<std::pair<int, steady_clock::time_point>>> renames;
        for (int i = 0; i < 3; ++i) {
            renames.push_back(test::run_async([&client = *renamers[i], i] {
                client.send(renamed(i));
                const auto answer = client.read_as<data_response>();
                return std::make_pair(answer ? static_cast<int>(answer->status) : 255, steady_clock::now());
            }));
            ASSERT_TRUE(test::eventually([&] { return checked_count() == 2 * i + 1; }));
            if (i < 2) {
                (i == 0 ? a : b).send(folders[i]);
                ASSERT_TRUE(test::eventually([&] { return checked_count() == 2 * i + 2; }));
            }
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("rename " + std::to_string(i));
            const auto [status, answered] = renames[i].get();
            EXPECT_EQ(status, static_cast<int>(data_status::exception));
            const auto from = [&] {
                const std::lock_guard held(*order_mutex);
                return *released;
            }();
            ASSERT_TRUE(from);
            const auto took = answered - *from;
            // One busy timeout at most, with room for a loaded machine: each was refused about one
            // busy timeout after it came, and all came before the release. A second busy timeout
            // behind a change that wrote nothing would make it two.
            if (took >= wait * 7 / 4)
                ++late;
            EXPECT_LT(took, wait * 7 / 4) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                          << " ms";
        }
        for (auto* client : {&a, &b}) {
            const auto answer = client->read_as<data_response>();
            ASSERT_TRUE(answer);
            EXPECT_NE(answer->status, data_status::none);
        }
        if (lock)
            lock->end();
        if (shell)
            shell->end();
        frame::set_change_hook({});
        frame::set_checked_hook({});
        drain_server_strand();
        const std::vector<std::string> expected = {"user_edit_command", "room_add_folder_command", "user_edit_command",
                                                   "room_add_folder_command", "user_edit_command"};
        EXPECT_EQ(*order, expected);
    }
    std::printf("rounds %d, renames past 7/4 of the busy timeout %d of %d\n", rounds, late, 3 * rounds);
}

} // namespace
} // namespace tav
