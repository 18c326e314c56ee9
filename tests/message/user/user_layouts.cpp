#include "message/user/user_add_notify.h"
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> user_layouts()
{
    static const wire_layout rows[] = {
        layout<user_add_notify>("806efde23c2b2ed9"),
    };
    return rows;
}

} // namespace tav::test
