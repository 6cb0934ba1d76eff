// What an uncaught exception prints on Windows: its message, without the library's own handler,
// which brings the C++ name demangler (45 kB of the executable) to print the exception's type.

#include <cstdio>
#include <cstdlib>
#include <exception>

// Defined here, the library's handler of this name is never linked in; it must be an object of
// the executable itself, since an archive scanned before the C++ library would not be asked for
// it. std::terminate calls it by default.
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "skerrilan: ended by an uncaught exception: %s\n", e.what());
    } catch (...) {
      std::fputs("skerrilan: ended by an uncaught exception\n", stderr);
    }
  } else {
    std::fputs("skerrilan: ended by std::terminate\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
