// The location import on an arbitrary constraint file for a fixed design,
// followed by the UCF location lines that the imported texts give.
#include <cstring>

#include "entity_reader.h"
#include "fuzz_support.h"
#include "location_import.h"
#include "port_selection.h"
#include "ucf_writer.h"

using namespace shellgen;

namespace {

// External user ports of every shape, a tri-state triple and a board port.
const PortRecord kDesign[] = {
    {"din", DirIn, 8, 0, nullptr},    {"led", DirOut, 4, 4, nullptr},
    {"s", DirOut, 0, 0, nullptr},     {"io_o", DirOut, 3, 0, nullptr},
    {"io_i", DirIn, 3, 0, nullptr},   {"io_t", DirOut, 3, 0, nullptr},
    {"lads_l", DirIn, 0, 0, nullptr}, {"clk", DirIn, 0, 0, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  designPortCount = 0;
  for (const PortRecord& port : kDesign) {
    designPortUsed[designPortCount] = 0;
    designPortTable[designPortCount++] = port;
  }
  ssramInUse = ddrInUse = lad32InUse = 0;
  const PortRecord* topPortList[kTopPortListSize];
  selectTopPorts(0, topPortList);

  std::FILE* file = openBytes(data, size);
  if (file == nullptr) return 0;
  char detail[256];
  const ImportResult result = importLocations(file, "d_cw.xcf", 0, detail, sizeof detail);
  std::fclose(file);
  if (locationPoolLength < 0 || locationPoolLength > kLocationPoolSize) __builtin_trap();

  if (result == ImportOk) {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    writeWrapperUcf(sink, "d_top", topPortList, 0, 10.0, '<', '>');
  }
  clearCommandWindow();
  return 0;
}
