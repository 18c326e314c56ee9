/*
 * Runs the file helpers on real temporary folders and pins how trouble shows: queries answer
 * false, zero or an empty string, a failed removal or rename returns false, and folder operations
 * throw. Failures are logged through global_entity, so the test that looks for the log sets that
 * pointer first and resets it last. Name parsing, media type lookups and the folders made by
 * paths_component follow.
 */
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/media_type.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tav {
namespace {

namespace fs = boost::filesystem;

TEST(file_util, checks_never_throw)
{
    test::temp_folder tmp;
    write_file(fs::path(tmp / "f"), "abc");
    EXPECT_TRUE(file_exists(tmp / "f"));
    EXPECT_FALSE(folder_exists(tmp / "f"));
    EXPECT_EQ(file_size(tmp / "f"), 3u);
    EXPECT_FALSE(tav::file_exists(tmp.path()));
    EXPECT_TRUE(folder_exists(tmp.path()));
    EXPECT_EQ(tav::file_size(tmp.path()), 0u);
    EXPECT_FALSE(file_exists(tmp / "missing"));
    EXPECT_FALSE(folder_exists(tmp / "missing"));
    // A missing path does not count as empty, so false here does not mean that there is content.
    EXPECT_FALSE(is_empty(tmp / "missing"));
    EXPECT_FALSE(tav::is_empty(tmp.path()));
    EXPECT_EQ(read_file(tmp / "f"), "abc");
    EXPECT_EQ(read_file(tmp / "missing"), "");
    EXPECT_EQ(tav::read_file(tmp.path()), "");
}

TEST(file_util, changes_log_their_failures)
{
    test::temp_folder tmp;
    auto root = std::make_shared<shared_entity>();
    auto log = root->add<log_component>();
    log->set_folder((tmp / "log"));
    log->set_flag(log_flags::files);
    fs::create_directories(tmp / "log");
    global_entity = root;

    // Removing what is not there returns false but logs no error; this must be checked before the
    // failure below creates error.log.
    EXPECT_FALSE(remove_file(tmp / "missing"));
    EXPECT_FALSE(fs::exists(tmp / "log/error.log"));

    fs::create_directories(tmp / "full/inner");
    // The folder still holds inner, so this removal really fails and is logged.
    EXPECT_FALSE(remove_file(tmp / "full"));
    EXPECT_TRUE(fs::exists(tmp / "log/error.log"));

    write_file(fs::path(tmp / "a"), "data");
    EXPECT_TRUE(copy_file(tmp / "a", tmp / "b"));
    EXPECT_TRUE(move_file(tmp / "b", tmp / "c"));
    EXPECT_FALSE(file_exists(tmp / "b"));
    EXPECT_TRUE(rename_or_copy_file(tmp / "c", tmp / "d"));
    EXPECT_EQ(read_file(tmp / "d"), "data");
    EXPECT_TRUE(resize_file(tmp / "d", 2));
    EXPECT_EQ(read_file(tmp / "d"), "da");
    clear_file(tmp / "d");
    EXPECT_EQ(file_size(tmp / "d"), 0u);
    EXPECT_FALSE(rename_file(tmp / "missing", tmp / "e"));

    // A write into a folder that does not exist is not silent.
    write_file(fs::path(tmp / "no/such/file"), "x");
    EXPECT_FALSE(file_exists(tmp / "no/such/file"));

    create_file(tmp / "zero", 0);
    create_file(tmp / "big", 1048576);
    EXPECT_TRUE(file_exists(tmp / "zero"));
    EXPECT_EQ(file_size(tmp / "zero"), 0u);
    EXPECT_EQ(file_size(tmp / "big"), 1048576u);

    global_entity.reset();
}

TEST(file_util, rename_or_copy_across_file_systems_keeps_the_source)
{
    test::temp_folder tmp;
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no second file system";
    write_file(fs::path(tmp / "src"), "x");
    fs::path target = fs::path("/dev/shm") / fs::unique_path("tav-%%%%-%%%%");
    EXPECT_TRUE(rename_or_copy_file(tmp / "src", target));
    // A source that is still there shows that the file was copied, since a rename would have taken
    // it away. On one shared file system the test skips, but only after removing the target, which
    // lies outside tmp.
    bool cross_device = file_exists(tmp / "src");
    EXPECT_EQ(read_file(target), "x");
    fs::remove(target);
    if (!cross_device)
        GTEST_SKIP() << "/dev/shm shares the temporary folder's file system";
}

TEST(file_util, folder_operations_throw)
{
    test::temp_folder tmp;
    EXPECT_TRUE(create_folders(tmp / "x/y/z"));
    EXPECT_FALSE(create_folders(tmp / "x/y/z"));
    write_file(fs::path(tmp / "x/y/z/f"), "1");
    // The result counts each removed entry: the folders x, y and z and the file f make 4.
    EXPECT_EQ(remove_folder(tmp / "x"), 4u);
    write_file(fs::path(tmp / "plain"), "1");
    EXPECT_THROW(create_folders(tmp / "plain/sub"), fs::filesystem_error);
}

TEST(file_util, extensions_and_stems)
{
    EXPECT_EQ(get_extension(std::string("archive.TAR.GZ"), true), ".gz");
    EXPECT_EQ(get_extension(std::string("archive.TAR.GZ"), false), "gz");
    // This text is cut at its last dot without regard to slashes, so a dot in a folder name yields
    // an extension that contains the rest of the path.
    EXPECT_EQ(get_extension("dir.old/file", true), ".old/file");
    EXPECT_EQ(get_extension(fs::path("home/.profile"), false), "profile");
    EXPECT_EQ(get_extension(fs::path("Makefile"), true), "");
    // A std::string is cut at its first dot, a literal or a path at its last: a.b.c gives a or
    // a.b.
    EXPECT_EQ(get_stem(std::string("a.b.c")), "a");
    EXPECT_EQ(get_stem("a.b.c"), "a.b");
    EXPECT_EQ(get_stem(fs::path("dir/a.b.c")), "a.b");
}

TEST(media_type, lookups)
{
    // Narrow text is matched as given, so upper case fails here, while the wide text and the path
    // below match in upper case.
    EXPECT_FALSE(is_image("PNG"));
    EXPECT_TRUE(is_image(L"PNG"));
    EXPECT_TRUE(is_image(fs::path("photo.PNG")));
    EXPECT_FALSE(is_image(fs::path("photo")));
    EXPECT_TRUE(is_audio("iff"));
    EXPECT_TRUE(is_audio("aif"));
    EXPECT_FALSE(is_audio("aiffc"));
    EXPECT_TRUE(is_animated_image("gif"));
    EXPECT_TRUE(is_image("gif"));
    EXPECT_TRUE(is_video(fs::path("clip.webm")));
    EXPECT_EQ(audio_extensions().size(), 23u);
    // The value is one past the last Unicode code point, 0x10FFFF, so the wide text cannot be
    // converted.
    EXPECT_THROW(is_audio(std::wstring(1, static_cast<wchar_t>(0x110000))), std::range_error);
}

TEST(paths_component, creates_five_folders_under_the_root)
{
    test::temp_folder tmp;
    auto root = std::make_shared<shared_entity>();
    auto paths = root->add<paths_component>();
    paths->root = tmp / "server/";
    paths->init();
    EXPECT_EQ(paths->ban_folder, tmp / "server/ban");
    for (const auto* name : {"ban", "admin", "log", "obj", "tmp"})
        EXPECT_TRUE(folder_exists(tmp / (std::string("server/") + name))) << name;

    // The environment variable is used only without the option.
    ::setenv("TAVRINE_SERVER_PATH", (tmp / "env").c_str(), 1);
    // Its root is left unset, which makes init fall back to the variable.
    auto from_env = root->add<paths_component>();
    from_env->init();
    ::unsetenv("TAVRINE_SERVER_PATH");
    EXPECT_EQ(from_env->root, tmp / "env");
    EXPECT_TRUE(folder_exists(tmp / "env/obj"));

    write_file(fs::path(tmp / "file"), "x");
    auto blocked = root->add<paths_component>();
    // The root is a plain file, so no folder can be made in it.
    blocked->root = tmp / "file";
    EXPECT_THROW(blocked->init(), std::exception);
}

} // namespace
} // namespace tav
