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

    const std::pair<std::string*, const char*> folders[] = {
        {&ban_folder, "ban"}, {&admin_folder, "admin"}, {&log_folder, "log"}, {&obj_folder, "obj"}, {&tmp_folder, "tmp"}};
    for (auto [field, name] : folders) {
        *field = (fs::path(root) / name).string();
        ensure_folder(*field);
    }
}

} // namespace tav
