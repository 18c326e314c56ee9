// A strand of the server's event loop belonging to one room; made with every room entity on
// the loop of the context component found up the tree (tav::exception without one).
#pragma once

#include "core/strand_component.h"

namespace tav {

class room_strand_component : public strand_component
{
public:
    using strand_component::strand_component;
};

} // namespace tav
