#include "server/stored_file.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/paths_component.h"
#include "server/content_store.h"

namespace tav {

void remove_stored_file(std::string_view hash)
{
    remove_stored_files({std::string(hash)});
}

void remove_stored_files(std::vector<std::string> digests)
{
    // Through the store's one removal, so that an upload claiming a file meanwhile never
    // commits a row naming a file that is gone.
    const auto store = global_entity ? global_entity->get<content_store>() : nullptr;
    if (store) {
        store->remove(std::move(digests));
        return;
    }
    const auto paths = global_entity ? global_entity->get<paths_component>() : nullptr;
    if (paths)
        remove_unreferenced_files(paths->obj_folder, digests);
}

} // namespace tav
