/*
 * Holds the shared root pointer, which is null until it is assigned.
 */
#include "core/global_entity.h"

#include "core/entity.h"

namespace tav {

std::shared_ptr<entity> global_entity;

} // namespace tav
