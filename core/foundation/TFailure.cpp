/*
 * Turns a failure into one log line, prefixed with "file(line): " when a location is given.
 */
#include "core/foundation/TFailure.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

TFailure gFailure;

void TFailure::Report(const char* message, int line, const char* sourceFile) {
  Log(FormatString("%s(%d): %s", sourceFile, line, message));
}

void TFailure::Report(const char* message) { Log(FormatString("%s", message)); }

}  // namespace VK50
