// The inputs kept from fuzzing, run through the parts they broke (the whole
// suite also runs under ASan and UBSan in CI).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entity_reader.h"
#include "location_import.h"
#include "mexhost.h"
#include "port_selection.h"
#include "test_support.h"

namespace shellgen {
namespace {

// Returns the bytes of each file kept for one target. A missing folder makes directory_iterator
// throw, so a wrong path fails the test instead of passing with no inputs.
std::vector<std::string> keptInputs(const char* target) {
  std::vector<std::string> inputs;
  const std::filesystem::path dir = std::filesystem::path(FUZZ_REGRESSIONS_DIR) / target;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    inputs.push_back(text.str());
  }
  return inputs;
}

// The stream reads the string's own buffer, so text must outlive it. The added NUL is left out of
// the length, except for an empty input, which becomes a stream of that one byte.
std::FILE* openText(std::string& text) {
  text.push_back('\0');  // fmemopen needs a non-empty buffer
  return fmemopen(text.data(), text.size() - 1 > 0 ? text.size() - 1 : 1, "r");
}

TEST(FuzzRegressions, EntityReaderInputs) {
  for (std::string text : keptInputs("entity_reader")) {
    std::FILE* file = openText(text);
    ASSERT_NE(file, nullptr);
    char detail[256];
    readDesignEntity(file, "d_cw", "d_cw.vhd", detail, sizeof detail);
    std::fclose(file);
    // Any result code will do; the count must stay within the table.
    EXPECT_LE(designPortCount, kDesignPortCapacity);
  }
  mexhost::takeOutput();
  mexhost::takeWarnings();
}

TEST(FuzzRegressions, LocationImportInputs) {
  for (std::string text : keptInputs("location_import")) {
    // With the count at 0 no ports of an earlier test take part in the selection, which comes
    // before the import.
    designPortCount = 0;
    const PortRecord* list[kTopPortListSize];
    selectTopPorts(0, list);
    std::FILE* file = openText(text);
    ASSERT_NE(file, nullptr);
    char detail[256];
    importLocations(file, "d_cw.xcf", 0, detail, sizeof detail);
    std::fclose(file);
    EXPECT_LE(locationPoolLength, kLocationPoolSize);
  }
  mexhost::takeOutput();
  mexhost::takeWarnings();
}

}  // namespace
}  // namespace shellgen
