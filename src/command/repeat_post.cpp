/*
 * Decides whether a post is new, a repeat of a stored one or a clash over the same nonce. A
 * comparison yields the earlier id and a same flag, and the verdict functions turn these into
 * proceed, answer or conflict, first in check and again in apply.
 */
#include "command/repeat_post.h"

#include "command/command_call.h"
#include "db/sql_connection_proxy.h"
#include "server/content_store.h"

namespace tav {

verdict repeat_verdict(const earlier_post& earlier, std::uint64_t& answered_id)
{
    if (earlier.id == 0)
        return verdict::proceed();
    if (!earlier.same)
        return verdict::conflict();
    answered_id = earlier.id;
    return verdict::answer();
}

verdict repeat_verdict(const earlier_post& earlier, std::uint32_t files, std::uint64_t& answered_id,
                       std::uint64_t& repeat_of)
{
    // Only a matching text with attachments goes on: earlier id 42 with 2 files sets repeat_of to
    // 42 and proceeds, while with 0 files it is answered with 42 at once.
    if (earlier.id == 0 || !earlier.same || files == 0)
        return repeat_verdict(earlier, answered_id);
    repeat_of = earlier.id;
    return verdict::proceed();
}

verdict repeat_in_change(const earlier_post& earlier, std::uint64_t& answered_id, std::uint64_t repeat_of)
{
    // The text that check matched is gone, so going on would insert a post whose checks were
    // skipped.
    if (earlier.id == 0 && repeat_of != 0)
        return verdict::conflict();
    return repeat_verdict(earlier, answered_id);
}

earlier_post same_text_post(const std::optional<posted_text>& stored, std::uint64_t quoted_id,
                            const std::function<bool()>& quote_gone, std::uint64_t files,
                            const std::function<bool(std::uint64_t index)>& attachment_same)
{
    if (!stored)
        return {};
    // The cheap tests run first, and the matching file count lets the loop below pair attachments
    // by index. With the stored quote removed, a request quoting text 9 matches only if 9 is gone
    // too, and one quoting nothing never matches.
    const auto same = [&] {
        if (!stored->same || stored->files != files)
            return false;
        // A quote removed since left only its mark: the request's quote must name a text that
        // is gone too, as the first one's does now.
        if (stored->quote_removed ? quoted_id == 0 || !quote_gone() : stored->quoted_id != quoted_id)
            return false;
        // Without a comparer only the number of attachments is compared.
        if (!attachment_same)
            return true;
        for (std::uint64_t index = 0; index < files; ++index)
            if (!attachment_same(index))
                return false;
        return true;
    };
    // The id is returned even on a mismatch, as it tells a conflict from a free nonce.
    return {stored->id, same()};
}

bool on_own_lease(const std::function<bool(sql_connection&)>& ask)
{
    sql_connection_proxy lease;
    return ask(*lease.get());
}

bool stored_whole(const command_call& call, std::string_view digest, std::uint64_t upload_size)
{
    std::uint64_t size = 0;
    return call.store().stored_size(digest, size) == data_status::none && size == upload_size;
}

} // namespace tav
