#include "core/global_entity.h"
#include "core/log.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "core/status_exception.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace tav {
namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class log_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_shared<shared_entity>();
        log = root->add<log_component>();
        log->set_folder(folder.path().string());
        global_entity = root;
    }
    void TearDown() override { global_entity.reset(); }

    test::temp_folder folder;
    std::shared_ptr<shared_entity> root;
    std::shared_ptr<log_component> log;
};

TEST_F(log_test, nothing_is_written_without_flags)
{
    log_message(log_level::error, "dropped");
    EXPECT_TRUE(boost::filesystem::is_empty(folder.path()));
}

TEST_F(log_test, each_level_lands_in_its_own_file)
{
    log->set_flag(log_flags::files);
    struct row { log_level level; const char* file; const char* name; };
    const row rows[] = {
        {log_level::none, "none.log", "none"},
        {log_level::reserved, "reserved.log", "reserved"},
        {log_level::debug, "debug.log", "debug"},
        {log_level::warning, "warning.log", "warning"},
        {log_level::error, "error.log", "error"},
        {log_level::audit, "audit.log", "audit"},
        {static_cast<log_level>(9), ".log", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        log_message(r.level, "a|b");
        std::string line = slurp(folder / r.file);
        std::regex format(std::string(R"(^\d+\|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (AM|PM)\|)") + r.name + R"(\|a\|b\n$)");
        EXPECT_TRUE(std::regex_match(line, format)) << line;
    }
}

TEST_F(log_test, helpers_forward_exceptions_error_codes_and_status)
{
    log->set_flag(log_flags::files);
    log_exception(log_level::fatal, std::runtime_error("boom"));
    log_error_code(log_level::error, boost::system::error_code(ENOENT, boost::system::system_category()));
    log_status(status_exception("forged", 12));
    log_status(status_exception("old", 16));
    log_status(status_exception("odd", 17));
    log->debug("never written");

    EXPECT_NE(slurp(folder / "fatal.log").find("|fatal|boom\n"), std::string::npos);
    EXPECT_NE(slurp(folder / "error.log").find("No such file or directory"), std::string::npos);
    EXPECT_NE(slurp(folder / "audit.log").find("|forged\n"), std::string::npos);
    EXPECT_NE(slurp(folder / "warning.log").find("|old\n"), std::string::npos);
    EXPECT_NE(slurp(folder / "error.log").find("|odd\n"), std::string::npos);
    EXPECT_FALSE(boost::filesystem::exists(folder / "debug.log"));
}

TEST_F(log_test, screen_lines_carry_no_escapes_off_a_terminal)
{
    log->set_flag(log_flags::screen);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    log_message(log_level::warning, "careful");
    log_message(log_level::none, "plain");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "warning: careful\n");
    EXPECT_EQ(out, "plain\n");
}

TEST(log_component_paths, folder_separator_is_not_doubled)
{
    auto root = std::make_shared<shared_entity>();
    auto log = root->add<log_component>();
    log->set_folder("/var/log/tav/");
    EXPECT_EQ(log->file_path(log_level::info), "/var/log/tav/info.log");
    log->set_folder("/var/log/tav");
    EXPECT_EQ(log->file_path(log_level::info), "/var/log/tav/info.log");
}

} // namespace
} // namespace tav
