// One request's journey through the command frame: the caller, its connection and a database
// lease taken on first use. Made by the frame, shared by the tasks the request starts (strand
// task, fan-out, after-answer work) and released by the last of them. The lease belongs to
// the thread running `execute` and is given back before the answer; a strand task takes its
// own. Not thread-safe: each phase runs on one thread, one after the other.
#pragma once

#include "message/data_status.h"
#include "net/net_fwd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class content_store;
class file_write_claim;
class entity;
class sql_connection;
class sql_connection_proxy;
class user_component;

class command_call
{
public:
    command_call(std::shared_ptr<entity> user, std::shared_ptr<pqc_socket> socket);
    ~command_call();
    command_call(const command_call&) = delete;
    command_call& operator=(const command_call&) = delete;

    const std::shared_ptr<entity>& user() const { return user_; }
    const std::shared_ptr<pqc_socket>& socket() const { return socket_; }
    // The caller's component; throws tav::exception when the entity has none.
    user_component& requester() const;
    std::uint64_t requester_id() const;
    bool is_admin() const;
    // The caller's name, for refusal texts.
    std::string user_name() const;
    // The store of every client file; throws tav::exception when the server has none.
    content_store& store() const { return *shared_store(); }
    // The same, for a stream that outlives the call.
    std::shared_ptr<content_store> shared_store() const;
    // A stored picture (an image or a preview) whole into `bytes` for an answer: 0 with its
    // bytes, 0 and nothing for an empty digest or a missing file, 7 when one frame cannot
    // carry it. Throws tav::exception when it cannot be read (the frame answers 2).
    data_status read_picture(std::string_view digest, std::string& bytes) const;

    // Stores a picture whole for this call (content_store::store_whole) and notes its digest.
    data_status store_whole(std::string_view bytes, std::string_view digest, file_write_claim& claim);
    // Notes a file this call stored or claimed (a picture, an attachment). Unless the call's
    // change commits the row naming it, the digest goes to the store's removal when the call
    // ends, after the claims of its state are gone: a refused, failed or empty change leaves
    // no stored file that no row names.
    void note_stored(std::string digest);
    // The change committed and wrote its rows: the noted files are named (the frame says so).
    void keep_stored() { stored_.clear(); }

    // The leased connection, leased on first use; throws what the pool throws.
    sql_connection& connection();
    // Gives the lease back (nothing when none is held).
    void release_lease();

    // The role-or-admin selector: the admin flag, or a role of the caller (role 1 standing
    // in for a caller without roles) holding every bit of `mask`. Never refuses by itself.
    bool allowed(std::uint64_t mask);

    // Set by a command to run instead of reading the next request once its answer is written
    // with status 0: a stream, which ends in exactly one command::async_read or a close.
    void follow_answer(std::function<void()> step) { follow_ = std::move(step); }
    std::function<void()> take_follow() { return std::move(follow_); }

    // A change that touched no row says so: the frame then tells nobody of it.
    void set_changed(bool changed) { changed_ = changed; }
    bool changed() const { return changed_; }

    // True for the first caller only: the frame answers each request once.
    bool claim_answer() { return !answered_.exchange(true); }
    bool answered() const { return answered_.load(); }

private:
    std::shared_ptr<entity> user_;
    std::shared_ptr<pqc_socket> socket_;
    std::unique_ptr<sql_connection_proxy> lease_;
    std::atomic<bool> answered_{false};
    bool changed_ = true;
    std::function<void()> follow_;
    std::vector<std::string> stored_;
};

} // namespace tav
