#include "db/table/purge_cache.h"

#include "core/bounded_lines.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/file_write_claim.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "db/sql_connection_proxy.h"
#include "db/table/file_reference_table.h"

#include <boost/filesystem/operations.hpp>

#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace tav {
namespace {

// Each file that could not be removed logs its reason under this kind: a folder the server
// may not write fails every file in it, which must not write a line each.
constexpr std::string_view unremoved_kind = "Cache file not removed";

// Listed before anything is removed, so that removing does not disturb the listing.
std::vector<path> entries(const std::string& folder)
{
    std::vector<path> found;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator entry(folder, error), end;; entry.increment(error)) {
        if (error)
            throw exception("Could not read " + log_escaped(folder) + " (" + error.message() + ")");
        if (entry == end)
            return found;
        found.push_back(entry->path());
    }
}

} // namespace

std::uint64_t purge_cache(std::ostream& out)
{
    const auto paths = global_entity ? global_entity->get<paths_component>() : nullptr;
    if (!paths)
        throw exception("No paths component");

    std::uint64_t count = 0;
    bool failed = false;
    std::uint64_t failures = 0;
    for (const auto& file : entries(paths->tmp_folder)) {
        const bounded_lines bounded(unremoved_kind);
        if (remove_unclaimed_file(file, &failed))
            ++count;
        failures += std::exchange(failed, false);
    }

    // A stored file is named by the base-58 text of its hash; a name that is not base 58
    // decodes to nothing, which no row names.
    sql_connection_proxy lease;
    for (const auto& file : entries(paths->obj_folder)) {
        const auto hash = base58_decode(file.filename().string());
        const bounded_lines bounded(unremoved_kind);
        // The database's own lines are not the removal's: written as they come.
        const auto named = [&] {
            const bounded_lines unbounded({});
            return digest_is_named(lease.get(), hash);
        };
        // An upload that claims the file while its rows are asked keeps it, so a row it
        // commits never names a file removed on an older answer.
        if (remove_unclaimed_file(file, named, &failed))
            ++count;
        failures += std::exchange(failed, false);
    }
    out << count << " file(s) purged\n";
    if (failures > 0)
        out << failures << " file(s) could not be removed\n";
    out << std::endl;
    return count;
}

} // namespace tav
