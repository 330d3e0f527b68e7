// The location import on an arbitrary constraint file for a fixed design,
// followed by the UCF location lines that the imported texts give; then the
// same bytes as the recipe of a generated constraint file, whose every
// statement must place its bit on its ball or be warned about.
#include <cstring>

#include "fuzz_support.h"
#include "location_property.h"
#include "ucf_writer.h"

using namespace shellgen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const PortRecord* topPortList[kTopPortListSize];
  locationproperty::selectDesign(topPortList);

  std::FILE* file = openBytes(data, size);
  if (file == nullptr) return 0;
  char detail[256];
  const ImportResult result = importLocations(file, "d_cw.xcf", 0, detail, sizeof detail);
  std::fclose(file);
  if (locationPoolLength < 0 || locationPoolLength > static_cast<int>(sizeof locationPool)) {
    __builtin_trap();
  }
  if (result == ImportOk) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    writeWrapperUcf(sink, "d_top", topPortList, 0, 10.0, '<', '>');
  }
  clearCommandWindow();

  std::string failure;
  if (!locationproperty::check(data, size, &failure)) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    __builtin_trap();
  }
  clearCommandWindow();
  return 0;
}
