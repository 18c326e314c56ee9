// The partial uploads each user keeps for a resume, how large and since when untouched: the
// content store holds every user to a bound and the sweep drops what nobody resumed by
// reading this, never by listing the folder. Bookkeeping only: the store removes the files
// of what leaves it. Owned by the content store; any thread (one mutex, held for no disk work
// and never for longer than one user's partials, the expired ones, or what one listing of the
// folder found, take).
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tav {

class partial_ledger
{
public:
    // What one user may keep in partials.
    struct bound
    {
        std::size_t count = 0;
        std::uint64_t bytes = 0;
    };

    // One partial: its user and the digest it is uploading.
    struct key
    {
        std::uint64_t user_id = 0;
        std::string digest;
        auto operator<=>(const key&) const = default;
    };

    // An upload asks to write the partial, up to `bytes`. Refused (`granted` false, nothing
    // changes) when the user's other running uploads, with this one at that size, would pass
    // the bound: a lone upload always runs, whatever its size, but however many connections
    // a user opens, what runs at once stays within the bound. Granted, it counts at that size
    // and is busy (never chosen to go) until `release`; `gone` holds the user's idle partials
    // that go so that the user's partials fit the bound, the least recently touched first.
    // They leave the ledger and the caller removes their files.
    struct reservation
    {
        bool granted = false;
        std::vector<key> gone;
    };
    reservation reserve(const key& partial, std::uint64_t bytes, bound limit);
    // The upload of the partial ended: it stays, `bytes` long and touched at `now`
    // (system-clock nanoseconds), or it is gone (no value). Answers the user's idle partials
    // that go so that, with the running ones at their announced size, the user keeps within
    // the bound, the least recently touched first (this one among them when nothing older is
    // left): once every upload has ended, what stays is within the bound. They leave the
    // ledger and the caller removes their files.
    std::vector<key> release(const key& partial, std::optional<std::uint64_t> bytes, std::int64_t now, bound limit);
    // A partial found on disk: its length, and when it was last written.
    struct found
    {
        key partial;
        std::uint64_t bytes = 0;
        std::int64_t touched = 0;
    };
    // Partials an earlier run left, found on disk in any order: each is entered unless it is
    // known already, then each of their users keeps within the bound as after `release`, the
    // least recently touched going first. Answers those that go; they leave the ledger and
    // the caller removes their files.
    std::vector<key> adopt(const std::vector<found>& partials, bound limit);
    // The partials not busy and untouched since `cutoff` (touched at or before it): they
    // leave the ledger, oldest first.
    std::vector<key> expire(std::int64_t cutoff);

private:
    struct entry
    {
        std::uint64_t bytes = 0;
        std::int64_t touched = 0;
        bool busy = false;
    };
    using order = std::tuple<std::int64_t, std::uint64_t, std::string>;

    using partials = std::map<std::string, entry>;

    // The user's idle partials, least recently touched first, leave until the user's
    // partials fit the bound or no idle one is left; appended to `gone`. May erase the
    // user's map when it empties. Sorts once: a start may find thousands of one user's.
    void trim(partials& mine, std::uint64_t user_id, bound limit, std::vector<key>& gone);
    void erase(partials& mine, partials::iterator found, std::uint64_t user_id);

    std::mutex mutex_;
    // Per user, per digest.
    std::map<std::uint64_t, partials> users_;
    // The partials not busy, least recently touched first: the sweep reads only what expired.
    std::set<order> idle_;
};

} // namespace tav
