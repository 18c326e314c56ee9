// How a fan-out asks which users may see its news, from the smaller side: the object's own rows
// (a secret channel's owner, members and role holders), read no further than half the count of
// the connected devices, when they name no more users; else the connected users a walk of the
// devices finds, asked in statements restricted to their ids. So a secret channel of three members costs
// three ids beside twenty thousand connected users, and one of fifty thousand holders costs what
// its connected audience costs. Administrators see everything and are never asked, while the
// object lives: news of one already gone when its audience is read goes to nobody. Copied into
// fan-out tasks; called on any thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace tav {

struct sight_ask
{
    // No value: every user (a public channel's news); else those users.
    using admitted = std::optional<std::set<std::uint64_t>>;
    // A read from the object's own rows: whom it admits, unless those rows name more users than
    // the bound (`more`: ask the connected instead).
    struct bounded
    {
        bool more = false;
        admitted users;
    };
    using among_connected = std::function<admitted(const std::set<std::uint64_t>& connected)>;
    using within_limit = std::function<bounded(std::size_t limit)>;
    using gone_now = std::function<bool()>;

    sight_ask() = default;
    // A sight asked only of the connected.
    template <class Among>
        requires std::convertible_to<Among, among_connected>
    sight_ask(Among among_them) : among(std::move(among_them))
    {
    }
    sight_ask(among_connected among_them, within_limit within_rows, gone_now gone_yet = {})
        : among(std::move(among_them)), within(std::move(within_rows)), gone(std::move(gone_yet))
    {
    }

    // A sight known already (read on the strand before a change took its rows): asks nothing.
    static sight_ask known(admitted users)
    {
        return {[users](const std::set<std::uint64_t>&) { return users; },
                [users](std::size_t) { return bounded{false, users}; }};
    }

    // Of the connected users a walk found (administrators aside), those the sight admits.
    among_connected among;
    // The sight read from the object's own rows, bounded; unset when there is no such read.
    within_limit within;
    // Whether the object is gone (its row removed), asked after a read that admits nobody: an
    // object that lives and that nobody else sees is still the administrators', one gone is
    // nobody's. Asked after the read, so a live answer holds for the read too (ids are never
    // used again). Unset for a sight of nothing that goes.
    gone_now gone;
};

} // namespace tav
