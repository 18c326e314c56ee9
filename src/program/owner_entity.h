// The root of the entity tree: the one entity that holds every server-wide component for the
// life of the process, and drives them in a fixed order when the server starts, stops,
// reloads its access folders and shuts down. Device, user and room entities reach the
// server-wide components by climbing to it; code without an entity at hand reaches it
// through global_entity. start, stop, update and restart run on the main thread; an
// exception from a component ends start or stop at that point (nothing is rolled back) and
// reaches the caller, while update and restart fail before they change anything where they can.
#pragma once

#include "core/shared_entity.h"

#include <functional>
#include <memory>

namespace tav {

class owner_entity final : public shared_entity
{
public:
    owner_entity();
    // The event loop goes last: the machines' sockets and timers are bound to it.
    ~owner_entity() override;

    // Gateway (when enabled), worker threads, access sets, the admin-mode rule, then the
    // TCP machine and the UDP machine, each waited for: a listener or socket that cannot be
    // opened (the port taken) throws what its open could not do and why.
    void start() override;
    // Machines closed (UDP, then TCP, which drops the sessions), worker threads joined (after
    // two seconds the database refuses every statement, so a long fan-out ends at its next
    // one), the server-wide maps and sets emptied, the gateway stopped, then the summaries of
    // log lines held back written.
    void stop() override;
    // Reloads the admin and ban folders, both or neither: a folder that cannot be read whole
    // throws before either list changes. Then hands the dispatcher what the reload took from
    // connected users (command_component::access_reloaded); nothing else.
    void update() override;
    // stop, then start. What the start reads that may fail is read first: a failure there
    // throws with the server serving as it was. The start takes the admin and ban lists read
    // then (with an administrator admin mode made since), not the folders as they are after the
    // stop; it reads the blacklist and whitelist again. A failure once the stop has begun throws
    // fatal_exception, the server no longer serving.
    void restart() override;
    void shutdown() override { stop(); }

private:
    struct folder_lists;
    // start, with the admin and ban sets put in place from the lists given.
    void start_from(folder_lists lists);
};

// A new owner entity with its server-wide components, none of them started.
std::shared_ptr<owner_entity> make_owner_entity();

// Runs, when set, in a restart once what the start reads was read and before anything stops:
// lets a test take a folder away between the two. An empty hook removes it. Any thread.
void set_restart_hook(std::function<void()> hook);
// Runs, when set, in a restart once the stop has ended and before the start: lets a test take
// the port meanwhile. An empty hook removes it. Any thread.
void set_restart_stopped_hook(std::function<void()> hook);

} // namespace tav
