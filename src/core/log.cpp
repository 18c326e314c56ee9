#include "core/log.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/status_exception.h"

#include <cstdio>

namespace tav {

namespace {

std::shared_ptr<log_component> find_log()
{
    auto root = global_entity;
    return root ? root->get<log_component>() : nullptr;
}

} // namespace

void log_message(log_level level, std::string_view text)
{
    if (auto log = find_log())
        log->log(level, text);
}

void log_exception(log_level level, const std::exception& e)
{
    if (auto log = find_log())
        log->log(level, e);
}

void log_error_code(log_level level, const boost::system::error_code& ec)
{
    if (auto log = find_log())
        log->log(level, ec);
}

void log_status(const status_exception& e)
{
    if (auto log = find_log())
        log->log_status(e);
}

void log_print(std::string_view text)
{
    if (auto log = find_log())
        log->print(text);
}

void log_flush()
{
    if (auto log = find_log())
        log->flush();
}

bool log_admit(log_level level, std::string_view kind)
{
    const auto log = find_log();
    return log && log->admit(level, kind);
}

std::string log_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace tav
