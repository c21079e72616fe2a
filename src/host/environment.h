#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kelmar {

// A variable of the environment, set (perhaps to the empty string) or not.
inline std::optional<std::string> ReadVariable(Host& host, std::string_view name) {
  HostResult<std::string> value = host.GetVariable(std::string(name));
  if (!value.ok()) return std::nullopt;
  return std::move(value.value());
}

// A variable of the environment as DOS sees it: set to the empty string counts as not set.
inline std::optional<std::string> LookUpVariable(Host& host, std::string_view name) {
  std::optional<std::string> value = ReadVariable(host, name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace kelmar
