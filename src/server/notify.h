// The notification fan-out: one notify, built once by a command or the sweep, delivered to
// every device of the chosen users. Each device keeps it in its ring (when `store` is set)
// for its next ping, and gets it at once as one datagram sealed with its own key, when it
// has an endpoint (learnt from its last UDP ping) and a key (set by its join). The notify
// object is shared by every ring and every task and never changed.
//
// Only devices the server still serves get it: those of a user it no longer admits
// (blacklisted; on a private server neither administrator nor whitelisted) and a device that
// is a banned client are passed over, by the request loop's own in-memory tests
// (served_test), at the time of the delivery; nothing is kept for them, so a user admitted
// again hears only what comes after.
//
// The plain forms run on the caller's thread and let lock failures through; the posting
// forms run later on the server's event loop and log what they throw. Map locks are held
// only while the devices are copied out, never together with a ring's lock or a send.
#pragma once

#include "server/sight_ask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace tav {

class data_notify;
class entity;

// The kind of a fan-out's database failures, bounded: while the database is out of reach an
// audience read fails for every change, and a client may make change after change.
inline constexpr std::string_view fan_out_failures = "Database failures in fan-outs";

// Every known device whose user entity still exists.
void notify_all(const std::shared_ptr<data_notify>& notify, bool store);
// Every device of one user entity (none while the server does not admit it).
void notify_entity(const std::shared_ptr<entity>& user, const std::shared_ptr<data_notify>& notify, bool store);
// Every device of the known user with that id; nothing for a user without an entity.
void notify_user(std::uint64_t id, const std::shared_ptr<data_notify>& notify, bool store);
// notify_user for each id in ascending order; a failure for one id is logged and the rest
// are still notified.
void notify_users(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store);
// The same for a set that may hold many users who are not connected (those who lost sight
// through a role that thousands hold): once it outnumbers the connected devices, one walk of
// those devices finds the users of the set among them (connected_audience::of_users), so that
// its cost follows who is connected, never the size of the set.
void notify_connected(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store);
// Every device of the users connected now whom `sight` admits (every user, or those of a set,
// and the administrators; nobody once the object is gone), asked from the smaller side
// (connected_audience::asking): a secret channel's news costs what the smaller of its own
// audience and the connected costs.
void notify_sight(const sight_ask& sight, const std::shared_ptr<data_notify>& notify, bool store);

void post_notify_all(const std::shared_ptr<data_notify>& notify, bool store);
void post_notify_entity(const std::shared_ptr<entity>& user, const std::shared_ptr<data_notify>& notify, bool store);
void post_notify_user(std::uint64_t id, const std::shared_ptr<data_notify>& notify, bool store);
// One task per user.
void post_notify_users(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store);
// One task that first asks who the users are (a query that need not hold up the caller),
// then notifies them as notify_users.
void post_notify_computed(std::function<std::set<std::uint64_t>()> users, const std::shared_ptr<data_notify>& notify,
                          bool store);
// One task that first asks who the users are, then notifies them as notify_connected.
void post_notify_connected(std::function<std::set<std::uint64_t>()> users, const std::shared_ptr<data_notify>& notify,
                           bool store);
// One task that asks which of the connected users may see the news (a query that need not
// hold up the caller) and notifies them, as notify_sight.
void post_notify_sight(sight_ask sight, const std::shared_ptr<data_notify>& notify, bool store);

// Runs, when set, for each user a fan-out looks at: each id that a delivery by id looks up in
// the user map, and each connected user that a walk of the connected devices finds. Lets a
// test see which users a fan-out touched. An empty hook removes it. Any thread.
void set_fanout_user_hook(std::function<void(std::uint64_t user_id)> hook);
// Runs, when set, in notify_sight asked of the connected, once who may see the news is read and
// before it is sealed: lets a test land a loss of sight between the two. Any thread.
void set_sight_read_hook(std::function<void(const data_notify&)> hook);
// Runs, when set, in notify_sight before the channel's lock is taken and who may see the news
// is read: lets a test land a change, told whole, between a change's commit and that read. Any
// thread.
void set_sight_ask_hook(std::function<void(const data_notify&)> hook);
void run_fanout_user_hook(std::uint64_t user_id);

} // namespace tav
