// Where the server keeps its files: a root folder (the database file) and five folders
// under it. The command line may set the root, then calls init on the main thread before
// any worker exists; afterwards the fields are only read, from any thread.
#pragma once

#include "core/component.h"

#include <string>

namespace tav {

class paths_component : public component
{
public:
    using component::component;

    // Settles the root (the option, else TAVRINE_SERVER_PATH, else the working directory)
    // and creates "ban", "admin", "log", "obj" and "tmp" under it; on a root that holds the
    // laid-out mark, "ban" and "admin" are the operator's to make, and are left as they are
    // for the start to read. Throws boost::filesystem::filesystem_error or tav::exception when
    // a folder cannot be made.
    void init() override;

    // A file in the root that only a start makes (the database), set before init: there, an
    // earlier start laid the root out, and an admin or ban folder missing now may be in an
    // operator's swap, its files about to be renamed in; made empty, it would be read empty.
    // Empty: every folder is made.
    std::string laid_out_mark;

    std::string root;
    std::string ban_folder;   // one file per banned user, named by the user's number
    std::string admin_folder; // one file per admin, named by the user's hash
    std::string log_folder;   // one file per log level
    std::string obj_folder;   // stored files, named by the base-58 text of their SHA-512
    std::string tmp_folder;   // temporary files; the cache purge empties it
};

// Makes sure a folder exists, creating missing parents; throws when it cannot.
void ensure_folder(const std::string& folder);

} // namespace tav
