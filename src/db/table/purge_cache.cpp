#include "db/table/purge_cache.h"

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
#include <vector>

namespace tav {
namespace {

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
    for (const auto& file : entries(paths->tmp_folder))
        if (remove_unclaimed_file(file))
            ++count;

    // A stored file is named by the base-58 text of its hash; a name that is not base 58
    // decodes to nothing, which no row names.
    sql_connection_proxy lease;
    for (const auto& file : entries(paths->obj_folder)) {
        const auto hash = base58_decode(file.filename().string());
        // An upload that claims the file while its rows are asked keeps it, so a row it
        // commits never names a file removed on an older answer.
        if (remove_unclaimed_file(file, [&] { return digest_is_named(lease.get(), hash); }))
            ++count;
    }
    out << count << " file(s) purged\n" << std::endl;
    return count;
}

} // namespace tav
