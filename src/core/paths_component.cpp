#include "core/paths_component.h"

#include "core/exception.h"

#include <cstdlib>

#include <boost/filesystem/operations.hpp>

namespace tav {

namespace fs = boost::filesystem;

void ensure_folder(const std::string& folder)
{
    if (fs::is_directory(folder))
        return;
    if (!fs::create_directories(folder))
        throw exception("Unable to create: " + folder);
}

void paths_component::init()
{
    if (root.empty()) {
        if (const char* env = std::getenv("TAVRINE_SERVER_PATH"); env != nullptr) {
            root = env;
            ensure_folder(root);
        } else {
            // The working directory as the process first saw it.
            static const std::string initial = fs::current_path().string();
            root = initial;
        }
    }

    const struct
    {
        std::string* field;
        const char* name;
        // An operator's list: read, never made, once an earlier start laid the root out.
        bool list;
    } folders[] = {{&ban_folder, "ban", true},
                   {&admin_folder, "admin", true},
                   {&log_folder, "log", false},
                   {&obj_folder, "obj", false},
                   {&tmp_folder, "tmp", false}};
    // Only a start makes these: one of them there, an earlier start laid the root out. A list
    // folder missing then may be in a swap's gap, its files about to be renamed in; made empty
    // here, it would be read empty and its files could not take its place. Left missing, the
    // start's read waits the gap out or fails naming it.
    bool laid_out = false;
    for (const auto& folder : folders)
        laid_out = laid_out || (!folder.list && fs::is_directory(fs::path(root) / folder.name));
    for (const auto& folder : folders) {
        *folder.field = (fs::path(root) / folder.name).string();
        if (!folder.list || !laid_out)
            ensure_folder(*folder.field);
    }
}

} // namespace tav
