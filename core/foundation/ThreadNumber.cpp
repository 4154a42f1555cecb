/*
 * Asks the registry, which appends a thread on its first call.
 */
#include "core/foundation/ThreadNumber.h"

#include "core/foundation/TThreadRegistry.h"

namespace VK50 {

int CurrentThreadNumber() { return TThreadRegistry::Instance().GetCurrentIndex(); }

}  // namespace VK50
