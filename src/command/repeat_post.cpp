#include "command/repeat_post.h"

#include "command/command_call.h"
#include "db/table/posted_text.h"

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

bool ends_at_repeat(command_call& call, const earlier_post& earlier, std::uint64_t& answered_id, data_status& status)
{
    if (earlier.id == 0)
        return false;
    call.set_changed(false);
    if (earlier.same)
        answered_id = earlier.id;
    else
        status = data_status::exception;
    return true;
}

bool same_text_post(const posted_text& stored, std::string_view text, std::uint64_t files, std::uint64_t quoted_id,
                    const std::function<bool()>& quote_gone)
{
    if (stored.text != text || stored.files != files)
        return false;
    if (stored.quoted_id == quoted_id)
        return true;
    return stored.quoted_id == 0 && quote_gone();
}

} // namespace tav
