/*
 * Picks the kind by the failure's dynamic type; the counting object must live until the failure is
 * written.
 */
#include "db/sql_failure_log.h"

#include "core/bounded_lines.h"
#include "core/log.h"
#include "db/sql_exception.h"

namespace tav {

void log_failure(const std::exception& failure, std::string_view kind)
{
    const bounded_lines counted(dynamic_cast<const sql_exception*>(&failure) ? kind : std::string_view());
    log_exception(log_level::error, failure);
}

} // namespace tav
