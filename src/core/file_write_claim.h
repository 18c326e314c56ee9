// Claims on files that are being written, so that no removal deletes a file under a writer.
// A writer (an upload) takes a claim on the file's path before it looks at or opens the file
// and keeps it until the row naming the file is committed; files are removed only through
// remove_unclaimed_file, which never removes a claimed file. Paths are compared in their
// lexically normal form. Any thread; nothing throws but allocation (and what a caller's
// check throws).
#pragma once

#include "core/file_util.h"

#include <functional>

namespace tav {

class file_write_claim
{
public:
    file_write_claim() = default;
    explicit file_write_claim(const path& file);
    ~file_write_claim();

    file_write_claim(file_write_claim&& other) noexcept;
    file_write_claim& operator=(file_write_claim&& other) noexcept;
    file_write_claim(const file_write_claim&) = delete;
    file_write_claim& operator=(const file_write_claim&) = delete;

    // Gives the claim up early; the destructor then does nothing.
    void release();
    bool empty() const { return file_.empty(); }

private:
    std::string file_;
};

bool is_file_claimed(const path& file);

// remove_file unless a writer holds a claim on the path; answers whether a file was removed,
// and sets `failed`, when given, when the removal was tried and failed.
bool remove_unclaimed_file(const path& file, bool* failed = nullptr);
// As above, and also unless `in_use` answers true or a writer claimed the path while it
// ran. `in_use` runs outside the claims' lock (it may read a database for as long as it
// takes; claims go on meanwhile) and must read what is committed when it runs, no older
// snapshot, so that it sees the row of every writer whose claim ended before the check
// began. A writer that claims the path while it runs keeps the file (the writer then
// commits a row naming it, or hands the file back to a removal of its own); one that claims
// it after the unlink finds it gone and writes it anew. What `in_use` throws leaves the file
// in place and goes to the caller.
bool remove_unclaimed_file(const path& file, const std::function<bool()>& in_use, bool* failed = nullptr);

} // namespace tav
