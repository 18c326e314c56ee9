// Must not compile: a record whose stated element count is not its list's.
#include "message/mention_data.h"

namespace tav {

static_assert(wire_element_count<mention_data> == 4, "the list holds the stated number of elements");

} // namespace tav
