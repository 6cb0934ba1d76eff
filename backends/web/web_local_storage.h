#pragma once

// platform::TextStore over the browser's localStorage.

#include "platform/text_store.h"

namespace platform {

// The page's localStorage: what the browser keeps for this page's origin, read from the page's
// copy and written through the page.
class LocalStorage final : public TextStore {
 public:
  Read Get(const std::string& name) override;
  bool Set(const std::string& name, const std::string& value, std::string* reason) override;
};

}  // namespace platform
