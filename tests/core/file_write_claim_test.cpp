// A claimed file survives remove_unclaimed_file until every claim on it has ended, and a
// claim taken while a removal asks whether the file is in use keeps it.
#include "core/file_write_claim.h"

#include "core/file_util.h"
#include "core/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tav {
namespace {

TEST(file_write_claim, a_claimed_file_stays_until_its_last_claim_ends)
{
    test::temp_folder folder;
    const path file = folder / "upload";
    write_file(file, "partial");

    file_write_claim first(file);
    // Another spelling of the same path is the same file.
    file_write_claim second(folder.path() / "." / "upload");
    EXPECT_TRUE(is_file_claimed(file));
    EXPECT_FALSE(remove_unclaimed_file(file));

    file_write_claim moved = std::move(first);
    EXPECT_TRUE(first.empty());
    first.release();
    moved.release();
    EXPECT_TRUE(is_file_claimed(file)) << "the second claim still holds";
    EXPECT_FALSE(remove_unclaimed_file(file));
    EXPECT_TRUE(file_exists(file));

    second = file_write_claim();
    EXPECT_FALSE(is_file_claimed(file));
    EXPECT_TRUE(remove_unclaimed_file(file));
    EXPECT_FALSE(file_exists(file));
    EXPECT_FALSE(remove_unclaimed_file(file)) << "nothing left to remove";
}

// What happens while the removal's check runs (the check itself answers "not in use"), and
// whether the file is gone afterwards.
TEST(file_write_claim, a_claim_taken_during_the_check_keeps_the_file)
{
    test::temp_folder folder;
    const path file = folder / "stored";
    const struct
    {
        const char* name;
        std::function<void(std::optional<file_write_claim>& held)> meanwhile;
        bool removed;
    } rows[] = {
        {"nothing", [](auto&) {}, true},
        {"a claim taken and given up again", [&](auto&) { file_write_claim(file).release(); }, false},
        {"a claim still held", [&](auto& held) { held.emplace(file); }, false},
        {"a claim on another file", [&](auto&) { file_write_claim(folder / "other").release(); }, true},
        {"another removal of the same file that finds it in use",
         [&](auto&) { EXPECT_FALSE(remove_unclaimed_file(file, [] { return true; })); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(file, "bytes");
        std::optional<file_write_claim> held;
        EXPECT_EQ(remove_unclaimed_file(file,
                                        [&] {
                                            row.meanwhile(held);
                                            return false;
                                        }),
                  row.removed);
        EXPECT_EQ(file_exists(file), !row.removed);
        held.reset();
        // Nothing of the check is left behind: the next removal decides afresh.
        if (!row.removed) {
            EXPECT_TRUE(remove_unclaimed_file(file, [] { return false; }));
            EXPECT_FALSE(file_exists(file));
        }
    }
}

// The check may take as long as a database read does: claims go on meanwhile, from any thread.
TEST(file_write_claim, the_check_runs_without_the_claims_lock)
{
    test::temp_folder folder;
    const path file = folder / "stored";
    write_file(file, "bytes");
    // Outside the check: were the lock held, its thread could end only once the check has.
    std::future<bool> elsewhere;
    const bool removed = remove_unclaimed_file(file, [&] {
        elsewhere = std::async(std::launch::async, [&] {
            file_write_claim other(folder / "other");
            file_write_claim same(file);
            return is_file_claimed(file);
        });
        EXPECT_EQ(elsewhere.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        return false;
    });
    EXPECT_TRUE(elsewhere.get());
    EXPECT_FALSE(removed) << "claimed while the check ran";
    EXPECT_TRUE(file_exists(file));
}

TEST(file_write_claim, a_failing_check_leaves_the_file_and_no_mark)
{
    test::temp_folder folder;
    const path file = folder / "stored";
    write_file(file, "bytes");
    EXPECT_THROW(remove_unclaimed_file(file, []() -> bool { throw std::runtime_error("no database"); }),
                 std::runtime_error);
    EXPECT_TRUE(file_exists(file));
    EXPECT_FALSE(is_file_claimed(file));
    EXPECT_TRUE(remove_unclaimed_file(file, [] { return false; }));
}

} // namespace
} // namespace tav
