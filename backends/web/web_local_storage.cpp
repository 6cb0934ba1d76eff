// platform::TextStore over the browser's localStorage.

#include "backends/web/web_local_storage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace platform {

namespace {

// The values come from the page's copy (frame.js), which the page keeps as its localStorage has
// them: a worker has no localStorage. Strings come back in memory the caller frees. *refused is
// 1 when the storage would not be read (switched off, or the page's origin may not use it); the
// result then holds the browser's reason.
EM_JS(char*, web_storage_get, (const char* name, int* refused), {
  var text;
  try {
    text = Module.skerrilanStore.get(UTF8ToString(name));
  } catch (e) {
    HEAP32[refused >> 2] = 1;
    text = String(e && e.message || e);
  }
  if (text == null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Gives the browser's reason when the value was not kept, else nothing. The page stores it as
// soon as it hears of it; a refusal it meets comes back later (skerrilan_store_refused).
EM_JS(char*, web_storage_set, (const char* name, const char* value), {
  try {
    Module.skerrilanStore.set(UTF8ToString(name), UTF8ToString(value));
    return 0;
  } catch (e) {
    var text = String(e && (e.name + ': ' + e.message) || e);
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  }
});

std::string Take(char* text) {
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace

TextStore::Read LocalStorage::Get(const std::string& name) {
  int refused = 0;
  char* text = web_storage_get(name.c_str(), &refused);
  Read read;
  if (refused != 0) {
    read.refused = text ? Take(text) : "refused";
  } else if (text) {
    read.value = Take(text);
  }
  return read;
}

bool LocalStorage::Set(const std::string& name, const std::string& value, std::string* reason) {
  char* refused = web_storage_set(name.c_str(), value.c_str());
  if (!refused) return true;
  const std::string why = Take(refused);
  if (reason) *reason = why;
  return false;
}

}  // namespace platform
