// Claims on files that are being written, so that the cache purge never deletes a file under
// a writer. A writer (an upload) takes a claim on the file's path before it looks at or opens
// the file and keeps it until the row naming the file is committed; the purge removes files
// only through remove_unclaimed_file, whose check and removal are one step with respect to
// claims. Paths are compared in their lexically normal form. Any thread; nothing throws but
// allocation.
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

// remove_file unless a writer holds a claim on the path; answers whether a file was removed.
bool remove_unclaimed_file(const path& file);
// As above, and also unless `in_use` answers true. The test of both and the removal are one
// step with respect to claims: a claim taken meanwhile waits until the file is gone. So that
// a claim is never committed to a row the removal did not see, `in_use` must look at what
// is committed; it runs under the claims' lock, so it must not take a claim itself (it
// should also not wait for a resource a claim holder may hold, such as a pool lease: take
// that first). What it throws leaves the file in place and goes to the caller.
bool remove_unclaimed_file(const path& file, const std::function<bool()>& in_use);

} // namespace tav
