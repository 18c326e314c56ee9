// The one store of every file a client keeps on the server (attachments, previews, profile
// and server images): each lives in the root's "obj" folder, named by the base-58 text of
// its SHA-512 digest, and nothing is ever written there in place. Uploaded bytes go into a
// partial file in "tmp", kept per digest and uploading user, and are renamed into "obj"
// only once the digest of the whole partial matches; whole bytes are hashed before they are
// written. A file found in "obj" is trusted.
//
// Writers claim what they write (file_write_claim) until the row naming the file is
// committed; a stored file goes only when no row names it and no writer claims it or claimed
// it while the rows were asked (remove_unclaimed_file). Removals are handed over and run on a
// worker of the event loop, never on the caller's thread: the rows of every file are asked
// there, in batches on one leased connection. One upload writes a digest at a time; the next
// waits for it without holding a thread. The store also counts, per session, the transfers
// in progress, which the sweep never takes for idleness.
//
// A partial left by a broken upload is kept for its user's resume, within a bound per user
// (the least recently touched go first when a new upload would pass it, when an upload ends
// past it, or when a start finds the user past it; an upload that the user's running ones
// leave no room for is refused) and until the sweep finds it untouched for `partial_expiry`.
//
// One component on the owner entity; every member may be called from any thread. Disk
// failures are answered as data_status::error (the caller ends the exchange); database
// failures of a removal throw sql_exception where it runs on the caller's thread, and are
// logged where it runs on a worker.
#pragma once

#include "core/component.h"
#include "core/file_write_claim.h"
#include "message/data_status.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class content_store : public component
{
public:
    // A SHA-512 digest names every stored file.
    static constexpr std::size_t digest_bytes = 64;
    // The most bytes one sealed frame carries: a streamed chunk, or a file read whole into
    // one answer.
    static constexpr std::uint64_t max_frame_bytes = 1'048'548;

    class writer;
    class upload;
    class transfer;
    using writer_ready = std::function<void(std::shared_ptr<writer>)>;

    explicit content_store(const std::shared_ptr<entity>& owner = {});
    ~content_store() override;

    // How long an exchange waits for one frame of a transfer; tests shorten it.
    std::atomic<std::chrono::nanoseconds> step_time_limit{std::chrono::seconds(5)};
    // What one user may keep in partials: an upload counts at its announced size while it
    // runs, a partial at rest at its length. Tests lower them.
    std::atomic<std::size_t> max_partials_per_user{8};
    std::atomic<std::uint64_t> max_partial_bytes_per_user{512ULL * 1024 * 1024};
    // A partial untouched this long is removed by the sweep (a resume within it goes on).
    std::atomic<std::chrono::nanoseconds> partial_expiry{std::chrono::hours(1)};

    static bool valid_digest(std::string_view digest) { return digest.size() == digest_bytes; }
    // True when the digest is a valid one and the SHA-512 of the bytes: lets a caller check
    // several pictures before it stores any.
    static bool matches(std::string_view bytes, std::string_view digest);

    // Where the file of a digest lives (the digest is not checked: callers pass validated
    // digests only).
    std::string stored_path(std::string_view digest) const;

    // Whole bytes: the store hashes them (mismatch or a digest of the wrong length: 4), then
    // writes them in "tmp" and renames them into "obj", or drops them when the file is
    // there: the same work either way, so its time does not tell what is stored. `claim`
    // then holds the stored file; keep it until the row naming it is committed. A failed
    // write answers data_status::error.
    data_status store_whole(std::string_view bytes, std::string_view digest, file_write_claim& claim);
    // The whole stored file: 0 and its bytes; 0 and nothing for a missing file or an
    // invalid digest; 7 for a file larger than one frame carries; error when it cannot be read.
    data_status read_whole(std::string_view digest, std::string& bytes) const;
    // The length of a stored file for a stream: 13 when it is missing or empty.
    data_status stored_size(std::string_view digest, std::uint64_t& size) const;

    // Waits for the one writer slot of the digest for the user: `ready` runs with it at once
    // when it is free (the answer is then 0), else later on the thread that frees it (so
    // `ready` should post its work elsewhere) and the answer is the wait's ticket for
    // `abandon`. Dropping the slot hands it to the next waiter. Uploads of other users never
    // wait for each other: each writes a partial of its own.
    std::uint64_t acquire_writer(std::string_view digest, std::uint64_t user_id, writer_ready ready);
    // Takes a waiting upload out of the line: true when its `ready` will never run; false when
    // the slot is already on its way to it.
    bool abandon(std::string_view digest, std::uint64_t user_id, std::uint64_t ticket);
    // Uploads of the user waiting for the digest's slot.
    std::size_t waiting(std::string_view digest, std::uint64_t user_id) const;

    // The most digests a worker removes on one lease before it lets other work of the event
    // loop run.
    static constexpr std::size_t removal_batch = 64;

    // Hands the digests of stored files whose rows are gone (or were never written) to the
    // removal and returns at once: on a worker of the owner's event loop, one batch at a time,
    // each file goes unless a row names it or a writer claims it. Without an event loop (a
    // store outside a server) they are removed before it returns. Empty digests are skipped.
    void remove(std::vector<std::string> digests);
    void remove(std::string_view digest);
    // The removal itself, on the caller's thread and one lease: answers how many files went.
    std::size_t remove_now(const std::vector<std::string>& digests);
    // True while digests handed to `remove` wait or are being removed.
    bool removing() const;
    // The console's purge: every unclaimed file of "tmp", then every stored file no row names
    // and no writer claims. Writes "<n> file(s) purged", and how many could not be removed
    // when any, and answers n; a failure ends it there and throws, saying why (purge_cache).
    std::uint64_t purge(std::ostream& out);
    // Before the listener opens: takes in what an earlier run left in "tmp" (one listing).
    // Its partials join the ledger at their files' modification times (at `now`, in
    // system-clock nanoseconds, when later than it), each user's trimmed to the bound, the
    // least recently touched going first, and those untouched for `partial_expiry` before
    // `now` go; so do the temporaries of whole bytes a crash left. Answers how many files
    // went. Throws boost::filesystem::filesystem_error when "tmp" cannot be listed; the sweep
    // then tries again.
    std::size_t take_in_leftovers(std::int64_t now);
    // The sweep's step, off the server strand: removes the partials untouched for
    // `partial_expiry` before `now` and answers how many files went. Until a listing of
    // "tmp" has succeeded, it is take_in_leftovers.
    std::size_t expire_partials(std::int64_t now);

    // Marks a transfer of the session in progress until the handle goes.
    std::shared_ptr<transfer> begin_transfer(const std::string& session_id);
    // True while the session has a transfer in progress.
    bool in_transfer(const std::string& session_id) const;

private:
    struct state;
    std::string folder(bool stored) const;
    std::shared_ptr<state> state_;
};

// One digest's writer slot; see acquire_writer.
class content_store::writer
{
public:
    writer(std::shared_ptr<content_store::state> owner, std::string digest, std::uint64_t user_id);
    ~writer();
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;

    const std::string& digest() const { return digest_; }

private:
    std::shared_ptr<content_store::state> owner_;
    std::string digest_;
    std::uint64_t user_id_;
};

// One upload of one digest by one user, holding the digest's writer slot and claims on the
// stored file and the partial. Made by the exchange once the slot is its own; not shared
// between threads. When it goes, what is left of its partial is kept for a resume.
class content_store::upload
{
public:
    upload(const content_store& store, std::shared_ptr<writer> slot, std::uint64_t user_id);
    ~upload();
    upload(const upload&) = delete;
    upload& operator=(const upload&) = delete;

    // Looks at what is there for the expected length: 0 with `remaining()`, 4 for a partial
    // of the full length whose digest does not match (it is deleted), error for a disk
    // failure. The stored file is looked at only when `caller_holds` (asked of every upload
    // before this): one of that length then counts (remaining 0). For anyone else the
    // upload goes on as if nothing were stored, so neither an answer nor the work before it
    // tells what the store holds. `remaining()` is then the full size, less the user's own
    // partial; the user's least recently touched partials go when this one would pass the
    // bound, and 7 refuses it when the user's other running uploads leave it no room.
    data_status open(std::uint64_t upload_size, bool caller_holds);
    // After the last byte: the digest of the whole partial against the expected one. A match
    // is renamed into "obj", or dropped when the file is stored already (0); a mismatch
    // deletes the partial (4); error for a disk failure.
    data_status finish(std::string_view digest_of_partial);

    std::uint64_t offset() const { return offset_; }
    std::uint64_t remaining() const { return remaining_; }
    const std::string& partial_path() const { return partial_; }
    // The claim on the stored file, for the caller to keep until its row is committed; the
    // writer slot and the partial's claim end with the upload.
    file_write_claim take_claim() { return std::move(stored_claim_); }

private:
    data_status complete_partial(std::string_view digest_of_partial);
    data_status make_room();

    std::shared_ptr<content_store::state> owner_;
    std::shared_ptr<writer> slot_;
    std::uint64_t user_id_;
    std::string tmp_folder_;
    std::size_t max_partials_;
    std::uint64_t max_partial_bytes_;
    std::string stored_;
    std::string partial_;
    file_write_claim stored_claim_;
    file_write_claim partial_claim_;
    std::uint64_t offset_ = 0;
    std::uint64_t remaining_ = 0;
    std::uint64_t size_ = 0;
};

// A transfer in progress on one session; see begin_transfer.
class content_store::transfer
{
public:
    transfer(std::shared_ptr<content_store::state> owner, std::string session_id);
    ~transfer();
    transfer(const transfer&) = delete;
    transfer& operator=(const transfer&) = delete;

private:
    std::shared_ptr<content_store::state> owner_;
    std::string session_id_;
};

// Removes the stored file of each digest unless a row names it or a writer claims it (see
// remove_unclaimed_file), asking the rows on one connection, leased when the first file is
// found. Answers how many went. Throws sql_exception when the database cannot answer (the
// file asked about, and those after it, then stay).
std::size_t remove_unreferenced_files(const std::string& obj_folder, const std::vector<std::string>& digests);

} // namespace tav
