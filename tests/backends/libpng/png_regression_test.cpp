// End images the fuzzer found harmful, kept in tests/fuzz/regressions and loaded again here.

#include <gtest/gtest.h>

#include <string>

#include "platform/image.h"

namespace {

struct Finding {
  const char* file;
  const char* harm;  // what the file did before it was refused
  const char* says;
};

constexpr Finding kFindings[] = {
    {"png-itxt-claims-a-gigabyte.png",
     "716 bytes whose iTXt chunk claims 1.4 GB: libpng allocated and cleared all of it",
     "iTXt chunk at byte 241 needs 1398014191 bytes for its data and CRC, but only 467 follow"},
};

TEST(PngFuzzFindings, EachIsRefusedWithAMessageNamingTheFault) {
  for (const Finding& f : kFindings) {
    SCOPED_TRACE(std::string(f.file) + ": " + f.harm);
    const std::string path = std::string(FUZZ_REGRESSIONS_DIR) + "/" + f.file;
    std::string error;
    EXPECT_EQ(platform::LoadImage(path, true, &error), nullptr);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(f.says), std::string::npos) << error;
  }
}

}  // namespace
