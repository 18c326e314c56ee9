#include "server/content_store.h"

#include "core/clock.h"
#include "core/context_component.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/file_util.h"
#include "core/log.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "crypto/hash_impl.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_failure_log.h"
#include "db/table/file_reference_table.h"
#include "db/table/purge_cache.h"
#include "server/partial_ledger.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace tav {

struct content_store::state
{
    std::mutex mutex;
    // One upload waiting for a slot, with the ticket that can take it out of the line.
    struct waiter
    {
        std::uint64_t ticket;
        writer_ready ready;
    };
    // Slots taken (digest, user), with the uploads waiting for them, first come first served.
    std::map<std::pair<std::string, std::uint64_t>, std::deque<waiter>, std::less<>> writers;
    std::uint64_t next_ticket = 0;
    // Transfers in progress per session id.
    std::map<std::string, int, std::less<>> transfers;
    // Makes the names of whole-byte temporaries unique within the process.
    std::atomic<std::uint64_t> next_temporary{0};
    // The partials kept for a resume; the partials of an earlier run join at the start.
    partial_ledger partials;
    std::atomic<bool> taken_in{false};

    // Digests handed to the removal, first come first served, and whether a worker has them:
    // one batch runs at a time, however many removals hand digests over.
    mutable std::mutex removal_mutex;
    std::deque<std::string> removals;
    bool removal_running = false;

    // Removes the next batch on this worker, then posts the batch after it; ends when none is
    // left.
    static void remove_next_batch(const std::shared_ptr<state>& self, const std::string& obj_folder,
                                  const boost::asio::io_context::executor_type& loop);
};

namespace {

// The re-hash of a stored partial reads through one buffer of this size.
constexpr std::size_t hash_block_bytes = 1'048'576;

// When a partial found on disk was last written, in system-clock nanoseconds, read from the
// file system itself: the library's file clock holds only about 1882 to 2466, and turns a time
// before that into one far ahead. A time ahead of `now` (a clock set back, files brought from
// elsewhere) counts as written now: else the partial would outlast its hour and outrank every
// new one until the clock caught up. A time too early for the nanoseconds counts as their
// earliest: long past, it goes at once. No value when the file cannot be read.
std::optional<std::int64_t> last_written(const std::string& file, std::int64_t now)
{
    struct stat status;
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    std::int64_t written = 0;
    if (__builtin_mul_overflow(status.st_mtim.tv_sec, std::int64_t{1'000'000'000}, &written) ||
        __builtin_add_overflow(written, status.st_mtim.tv_nsec, &written))
        return status.st_mtim.tv_sec < 0 ? std::numeric_limits<std::int64_t>::min() : now;
    return std::min(written, now);
}

// The digest of a file's first `length` bytes; empty when it cannot supply them.
std::string hash_file(const std::string& file, std::uint64_t length)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(hash_block_bytes);
    sha512_hash digest;
    for (std::uint64_t done = 0; done < length;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(length - done, block.size()));
        in.read(block.data(), n);
        if (in.gcount() != n)
            return {};
        digest.update(block.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
    return digest.final();
}

std::string hash_bytes(std::string_view bytes)
{
    sha512_hash digest;
    digest.update(bytes.data(), bytes.size());
    return digest.final();
}

constexpr std::string_view partial_suffix = ".part";
constexpr std::string_view whole_infix = ".whole.";

// The name of whole bytes being written aside: "<digest>.whole.<n>", n unique in the run.
std::string whole_temporary_name(std::string_view digest, std::uint64_t n)
{
    return base58_encode(digest) + std::string(whole_infix) + std::to_string(n);
}

// The number a part of a name of "tmp" is, only as the store spells one: under another
// spelling ("01") it is no name the store wrote. The digest's text needs no such look: base 58
// spells bytes one way only.
std::optional<std::uint64_t> number_named(std::string_view digits)
{
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits != std::to_string(number))
        return std::nullopt;
    return number;
}

// Whether a name of "tmp" is one of those: what a crash left of one is of no use to anyone.
bool whole_temporary_named(const std::string& name)
{
    const auto at = name.find(whole_infix);
    return at != std::string::npos && number_named(std::string_view(name).substr(at + whole_infix.size())) &&
           content_store::valid_digest(base58_decode(name.substr(0, at)));
}

// Per user: only the user who sent the bytes resumes them.
path partial_file(const std::string& tmp_folder, const partial_ledger::key& partial)
{
    return path(tmp_folder) /
           (base58_encode(partial.digest) + "." + std::to_string(partial.user_id) + std::string(partial_suffix));
}

// The partial a name of "tmp" is, when it is one: "<digest>.<user>.part".
std::optional<partial_ledger::key> partial_named(const std::string& name)
{
    if (name.size() <= partial_suffix.size() || !name.ends_with(partial_suffix))
        return std::nullopt;
    const std::string stem = name.substr(0, name.size() - partial_suffix.size());
    const auto dot = stem.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    // Under another spelling of the user id ("<digest>.01.part") the file would count for the
    // user while a removal looks for a name that is not there.
    const auto user_id = number_named(std::string_view(stem).substr(dot + 1));
    if (!user_id)
        return std::nullopt;
    std::string digest = base58_decode(stem.substr(0, dot));
    if (!content_store::valid_digest(digest))
        return std::nullopt;
    return partial_ledger::key{*user_id, std::move(digest)};
}

// Removes the partials' files, unless an upload claims one again meanwhile.
std::size_t remove_partials(const std::string& tmp_folder, const std::vector<partial_ledger::key>& gone)
{
    std::size_t removed = 0;
    for (const auto& partial : gone)
        if (remove_unclaimed_file(partial_file(tmp_folder, partial)))
            ++removed;
    return removed;
}

} // namespace

std::size_t remove_unreferenced_files(const std::string& obj_folder, const std::vector<std::string>& digests)
{
    std::size_t removed = 0;
    std::optional<sql_connection_proxy> lease;
    for (const auto& digest : digests) {
        if (digest.empty())
            continue;
        const path file = path(obj_folder) / base58_encode(digest);
        if (!file_exists(file))
            continue;
        if (!lease)
            lease.emplace();
        if (remove_unclaimed_file(file, [&] { return digest_is_named(lease->get(), digest); }))
            ++removed;
    }
    return removed;
}

void content_store::state::remove_next_batch(const std::shared_ptr<state>& self, const std::string& obj_folder,
                                             const boost::asio::io_context::executor_type& loop)
{
    std::vector<std::string> batch;
    {
        std::lock_guard hold(self->removal_mutex);
        const auto count = std::min(self->removals.size(), removal_batch);
        if (count == 0) {
            self->removal_running = false;
            return;
        }
        const auto end = self->removals.begin() + static_cast<std::ptrdiff_t>(count);
        batch.assign(std::make_move_iterator(self->removals.begin()), std::make_move_iterator(end));
        self->removals.erase(self->removals.begin(), end);
    }
    try {
        remove_unreferenced_files(obj_folder, batch);
    } catch (const std::exception& e) {
        // What the batch could not ask about stays, unnamed, until the console's purge. While
        // the database is out of reach any client's broken-off upload asks again.
        log_failure(e, "Stored files unremoved");
    }
    // A task of its own: the loop's other work runs between batches.
    boost::asio::post(loop, [self, obj_folder, loop] { remove_next_batch(self, obj_folder, loop); });
}

content_store::content_store(const std::shared_ptr<entity>& owner)
    : component(owner), state_(std::make_shared<state>())
{
}

content_store::~content_store() = default;

std::string content_store::folder(bool stored) const
{
    const auto owner = get_entity();
    const auto paths = owner ? owner->get<paths_component>() : nullptr;
    if (!paths)
        throw exception("Missing paths component");
    return stored ? paths->obj_folder : paths->tmp_folder;
}

std::string content_store::stored_path(std::string_view digest) const
{
    return (path(folder(true)) / base58_encode(digest)).string();
}

bool content_store::matches(std::string_view bytes, std::string_view digest)
{
    return valid_digest(digest) && hash_bytes(bytes) == digest;
}

data_status content_store::store_whole(std::string_view bytes, std::string_view digest, file_write_claim& claim)
{
    if (!matches(bytes, digest))
        return data_status::invalid_hash;
    const std::string stored = stored_path(digest);
    claim = file_write_claim(stored);
    // Written aside and renamed: a reader never sees a half-written file under the name.
    const std::string temporary =
        (path(folder(false)) / whole_temporary_name(digest, ++state_->next_temporary)).string();
    file_write_claim temporary_claim(temporary);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Written whether or not the file is stored: the caller's wait must not tell which.
    if (out && (file_exists(stored) ? remove_file(temporary) : rename_file(temporary, stored)))
        return data_status::none;
    remove_file(temporary);
    claim.release();
    return data_status::error;
}

data_status content_store::read_whole(std::string_view digest, std::string& bytes) const
{
    bytes.clear();
    if (!valid_digest(digest))
        return data_status::none;
    const std::string stored = stored_path(digest);
    if (!file_exists(stored))
        return data_status::none;
    if (file_size(stored) > max_frame_bytes)
        return data_status::invalid_limit;
    std::ifstream in(stored, std::ios::binary);
    if (!in)
        return data_status::error;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() > max_frame_bytes) {
        bytes.clear();
        return data_status::invalid_limit;
    }
    return in.bad() ? data_status::error : data_status::none;
}

data_status content_store::stored_size(std::string_view digest, std::uint64_t& size) const
{
    size = valid_digest(digest) ? file_size(stored_path(digest)) : 0;
    return size == 0 ? data_status::invalid_file : data_status::none;
}

std::uint64_t content_store::acquire_writer(std::string_view digest, std::uint64_t user_id, writer_ready ready)
{
    auto key = std::make_pair(std::string(digest), user_id);
    {
        std::lock_guard hold(state_->mutex);
        const auto found = state_->writers.find(key);
        if (found != state_->writers.end()) {
            const std::uint64_t ticket = ++state_->next_ticket;
            found->second.push_back({ticket, std::move(ready)});
            return ticket;
        }
        state_->writers.emplace(key, std::deque<state::waiter>{});
    }
    ready(std::make_shared<writer>(state_, std::move(key.first), user_id));
    return 0;
}

bool content_store::abandon(std::string_view digest, std::uint64_t user_id, std::uint64_t ticket)
{
    writer_ready dropped;
    std::lock_guard hold(state_->mutex);
    const auto found = state_->writers.find(std::make_pair(std::string(digest), user_id));
    if (found == state_->writers.end())
        return false;
    auto& line = found->second;
    const auto waiter = std::find_if(line.begin(), line.end(), [ticket](const auto& w) { return w.ticket == ticket; });
    if (waiter == line.end())
        return false;
    // Released after the lock: what it holds may free other slots.
    dropped = std::move(waiter->ready);
    line.erase(waiter);
    return true;
}

std::size_t content_store::waiting(std::string_view digest, std::uint64_t user_id) const
{
    std::lock_guard hold(state_->mutex);
    const auto found = state_->writers.find(std::make_pair(std::string(digest), user_id));
    return found == state_->writers.end() ? 0 : found->second.size();
}

content_store::writer::writer(std::shared_ptr<content_store::state> owner, std::string digest, std::uint64_t user_id)
    : owner_(std::move(owner)), digest_(std::move(digest)), user_id_(user_id)
{
}

content_store::writer::~writer()
{
    writer_ready next;
    {
        std::lock_guard hold(owner_->mutex);
        const auto found = owner_->writers.find(std::make_pair(digest_, user_id_));
        if (found == owner_->writers.end())
            return;
        if (found->second.empty()) {
            owner_->writers.erase(found);
            return;
        }
        next = std::move(found->second.front().ready);
        found->second.pop_front();
    }
    // The slot passes on without ever being free, so no third upload slips in between.
    try {
        next(std::make_shared<writer>(owner_, digest_, user_id_));
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

void content_store::remove(std::vector<std::string> digests)
{
    std::erase_if(digests, [](const std::string& digest) { return digest.empty(); });
    if (digests.empty())
        return;
    const std::string obj_folder = folder(true);
    const auto owner = get_entity();
    const auto context = owner ? owner->find<context_component>() : nullptr;
    if (!context) {
        remove_unreferenced_files(obj_folder, digests);
        return;
    }
    {
        std::lock_guard hold(state_->removal_mutex);
        std::move(digests.begin(), digests.end(), std::back_inserter(state_->removals));
        if (state_->removal_running)
            return;
        state_->removal_running = true;
    }
    try {
        const auto loop = context->get_io_context().get_executor();
        boost::asio::post(loop,
                          [self = state_, obj_folder, loop] { state::remove_next_batch(self, obj_folder, loop); });
    } catch (...) {
        // Posted by whoever hands digests over next.
        std::lock_guard hold(state_->removal_mutex);
        state_->removal_running = false;
        throw;
    }
}

void content_store::remove(std::string_view digest)
{
    remove(std::vector<std::string>{std::string(digest)});
}

std::size_t content_store::remove_now(const std::vector<std::string>& digests)
{
    return remove_unreferenced_files(folder(true), digests);
}

bool content_store::removing() const
{
    std::lock_guard hold(state_->removal_mutex);
    return state_->removal_running;
}

std::uint64_t content_store::purge(std::ostream& out)
{
    // A partial it takes stays in the ledger until it expires or its user's bound drops it:
    // older than any partial made since, it goes first, so it never costs a live one its place.
    return purge_cache(out);
}

std::size_t content_store::take_in_leftovers(std::int64_t now)
{
    const std::string tmp = folder(false);
    std::size_t removed = 0;
    std::vector<partial_ledger::found> partials;
    // One listing, and nothing asked of the database: a folder of many files costs their names.
    for (const auto& entry : boost::filesystem::directory_iterator(tmp)) {
        // The store writes plain files only; a folder or a link under one of its names is
        // left as it is, never counted, followed or emptied.
        boost::system::error_code kind;
        if (!boost::filesystem::is_regular_file(entry.symlink_status(kind)) || kind)
            continue;
        const std::string name = entry.path().filename().string();
        // Nobody resumes whole bytes; this run's are claimed while they are written.
        if (whole_temporary_named(name)) {
            if (remove_unclaimed_file(entry.path()))
                ++removed;
            continue;
        }
        // Anything else that is not a partial is left as it is; the console's purge removes it.
        auto partial = partial_named(name);
        if (!partial)
            continue;
        const auto touched = last_written(entry.path().string(), now);
        if (!touched)
            continue;
        partials.push_back({std::move(*partial), tav::file_size(entry.path()), *touched});
    }
    // Taken in again should a sweep meet a start here: adopting is idempotent, and a removal
    // that finds nothing counts nothing. A crash while they go leaves more of the same files,
    // which the next start trims to the same partials.
    const auto gone =
        state_->partials.adopt(partials, {max_partials_per_user.load(), max_partial_bytes_per_user.load()});
    state_->taken_in = true;
    removed += remove_partials(tmp, gone);
    return removed + remove_partials(tmp, state_->partials.expire(now - partial_expiry.load().count()));
}

std::size_t content_store::expire_partials(std::int64_t now)
{
    if (!state_->taken_in.load())
        return take_in_leftovers(now);
    return remove_partials(folder(false), state_->partials.expire(now - partial_expiry.load().count()));
}

std::shared_ptr<content_store::transfer> content_store::begin_transfer(const std::string& session_id)
{
    return std::make_shared<transfer>(state_, session_id);
}

bool content_store::in_transfer(const std::string& session_id) const
{
    std::lock_guard hold(state_->mutex);
    return state_->transfers.contains(session_id);
}

content_store::transfer::transfer(std::shared_ptr<content_store::state> owner, std::string session_id)
    : owner_(std::move(owner)), session_id_(std::move(session_id))
{
    std::lock_guard hold(owner_->mutex);
    ++owner_->transfers[session_id_];
}

content_store::transfer::~transfer()
{
    std::lock_guard hold(owner_->mutex);
    const auto found = owner_->transfers.find(session_id_);
    if (found != owner_->transfers.end() && --found->second <= 0)
        owner_->transfers.erase(found);
}

content_store::upload::upload(const content_store& store, std::shared_ptr<writer> slot, std::uint64_t user_id)
    : owner_(store.state_), slot_(std::move(slot)), user_id_(user_id), tmp_folder_(store.folder(false)),
      max_partials_(store.max_partials_per_user.load()), max_partial_bytes_(store.max_partial_bytes_per_user.load())
{
    stored_ = store.stored_path(slot_->digest());
    partial_ = partial_file(tmp_folder_, {user_id_, slot_->digest()}).string();
    // Claimed before anything is looked at: a removal either finished before or waits.
    stored_claim_ = file_write_claim(stored_);
    partial_claim_ = file_write_claim(partial_);
}

content_store::upload::~upload()
{
    // Before the claim goes: what is left is kept, touched now, for the user's resume, unless
    // the user's bound leaves no room for it.
    std::optional<std::uint64_t> left;
    if (file_exists(partial_))
        left = file_size(partial_);
    const auto gone = owner_->partials.release({user_id_, slot_->digest()}, left, system_nanoseconds(),
                                               {max_partials_, max_partial_bytes_});
    // This one may be among them: no other writer claims it while the digest's slot is ours.
    partial_claim_.release();
    remove_partials(tmp_folder_, gone);
}

data_status content_store::upload::open(std::uint64_t upload_size, bool caller_holds)
{
    size_ = upload_size;
    offset_ = 0;
    remaining_ = upload_size;
    // Trusted (only verified bytes are ever renamed into "obj"), but served without its bytes
    // only to whoever holds the content already: a digest is no proof of having the file.
    if (caller_holds && file_exists(stored_) && file_size(stored_) == upload_size) {
        remaining_ = 0;
        return data_status::none;
    }
    if (file_exists(partial_)) {
        const std::uint64_t held = file_size(partial_);
        if (held == upload_size)
            return complete_partial(hash_file(partial_, held));
        // Longer: not this upload's bytes, so it starts again.
        if (held > upload_size && !remove_file(partial_))
            return data_status::error;
        if (held < upload_size) {
            offset_ = held;
            remaining_ = upload_size - held;
        }
    }
    return make_room();
}

data_status content_store::upload::make_room()
{
    const auto made =
        owner_->partials.reserve({user_id_, slot_->digest()}, size_, {max_partials_, max_partial_bytes_});
    remove_partials(tmp_folder_, made.gone);
    return made.granted ? data_status::none : data_status::invalid_limit;
}

data_status content_store::upload::finish(std::string_view digest_of_partial)
{
    return complete_partial(digest_of_partial);
}

data_status content_store::upload::complete_partial(std::string_view digest_of_partial)
{
    if (digest_of_partial != slot_->digest()) {
        remove_file(partial_);
        offset_ = 0;
        remaining_ = size_;
        return data_status::invalid_hash;
    }
    // Verified bytes of a file stored already: the stored copy stays as it is.
    if (file_exists(stored_) ? !remove_file(partial_) : !rename_file(partial_, stored_))
        return data_status::error;
    offset_ = size_;
    remaining_ = 0;
    return data_status::none;
}

} // namespace tav
