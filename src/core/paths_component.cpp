#include "core/paths_component.h"

#include "core/exception.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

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

namespace {

// A file under the name, through its links: a link that names nothing yet (the database to be
// made on another volume) is no earlier start's. What cannot be looked at counts, and fails
// where it is opened.
bool present(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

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
    const bool laid_out = !laid_out_mark.empty() && present((fs::path(root) / laid_out_mark).string());
    for (const auto& folder : folders) {
        *folder.field = (fs::path(root) / folder.name).string();
        if (!folder.list || !laid_out)
            ensure_folder(*folder.field);
    }
}

} // namespace tav
