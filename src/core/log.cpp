#include "core/log.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/status_exception.h"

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

} // namespace tav
