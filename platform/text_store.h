#pragma once

// Short text values kept beyond the run: the browser's localStorage.

#include <optional>
#include <string>

namespace platform {

// Short text values under names, kept beyond the program's run: the browser's localStorage.
class TextStore {
 public:
  virtual ~TextStore() = default;

  struct Read {
    std::optional<std::string> value;  // nothing when no value is stored under the name
    std::string refused;               // why the store could not be read; empty when it could
  };
  virtual Read Get(const std::string& name) = 0;
  // False with the store's reason when the value was not kept (full, or refused).
  virtual bool Set(const std::string& name, const std::string& value, std::string* reason) = 0;
};

}  // namespace platform
