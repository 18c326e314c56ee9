// A claimed file survives remove_unclaimed_file until every claim on it has ended.
#include "core/file_write_claim.h"

#include "core/file_util.h"
#include "core/temp_folder.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tav
