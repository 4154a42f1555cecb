// The layer's own reading of the version block, for the registry file name.
#pragma once

#include <string>

namespace platform_posix {

// The block's "ProductName", or "" when the block or the value is missing.
std::string ProductName();

}  // namespace platform_posix
