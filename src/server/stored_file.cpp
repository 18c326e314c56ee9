#include "server/stored_file.h"

#include "core/entity.h"
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/log_format.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "db/sql_row.h"
#include "db/table/file_reference_table.h"

namespace tav {

int remove_stored_file(std::string_view hash)
{
    if (hash_is_referenced(hash) || image_hash_is_referenced(hash))
        return 0;
    const std::string name = base58_encode(hash);
    const auto paths = global_entity ? global_entity->get<paths_component>() : nullptr;
    if (!paths || !remove_file(path(paths->obj_folder) / name)) {
        log_format(log_level::info, "Unable to remove hash: %s", name);
        return 0;
    }
    return 1;
}

int remove_stored_files(const std::shared_ptr<sql_row>& row)
{
    if (!row)
        return 0;
    int removed = 0;
    for (const char* column : {"hash", "image_hash"}) {
        if (row->get_bool(column))
            removed += remove_stored_file(row->get_string_view(column));
    }
    return removed;
}

int remove_stored_files(const std::vector<std::shared_ptr<sql_row>>& rows)
{
    int removed = 0;
    for (const auto& row : rows)
        removed += remove_stored_files(row);
    return removed;
}

} // namespace tav
