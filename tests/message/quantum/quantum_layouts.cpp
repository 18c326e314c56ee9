#include "message/quantum/quantum_remove_user_notify.h"
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> quantum_layouts()
{
    static const wire_layout rows[] = {
        layout<quantum_remove_user_notify>("5598a53bc0400785"),
    };
    return rows;
}

} // namespace tav::test
