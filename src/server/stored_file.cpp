#include "server/stored_file.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/paths_component.h"
#include "server/content_store.h"

namespace tav {

int remove_stored_file(std::string_view hash)
{
    // Through the store's one removal step, so that an upload claiming the file meanwhile
    // never commits a row naming a file that is gone.
    const auto store = global_entity ? global_entity->get<content_store>() : nullptr;
    if (store)
        return store->remove(hash) ? 1 : 0;
    const auto paths = global_entity ? global_entity->get<paths_component>() : nullptr;
    return paths && remove_unreferenced_file(paths->obj_folder, hash) ? 1 : 0;
}

int remove_stored_files(const std::vector<std::string>& digests)
{
    int removed = 0;
    for (const auto& digest : digests)
        removed += remove_stored_file(digest);
    return removed;
}

} // namespace tav
