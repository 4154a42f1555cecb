// Set-up and checks shared by the schema readers' fuzz targets (each
// includes this once): the log goes nowhere; what a read accepts
// the runtime's own (more lenient) parse accepts too, and writing it and
// reading it back gives the same bytes again.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/foundation/Log.h"
#include "core/schema/SchemaReader.h"
#include "quiet_log.h"

template <class Message>
bool ReadAndCheck(const std::uint8_t* data, std::size_t size, Message& message) {
  if (!VK50::ReadSchemaMessage(data, size, message)) return false;
  Message lenient;
  if (!lenient.ParsePartialFromArray(data, static_cast<int>(size)) || !lenient.IsInitialized())
    __builtin_trap();
  const std::string once = message.SerializeAsString();
  Message again;
  if (!VK50::ReadSchemaMessage(once.data(), once.size(), again)) __builtin_trap();
  if (again.SerializeAsString() != once) __builtin_trap();
  return true;
}
