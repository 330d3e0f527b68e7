// The entity reader on arbitrary text, and every port it reads formatted back.
#include <cstring>

#include "entity_reader.h"
#include "fuzz_support.h"

using namespace shellgen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::FILE* file = openBytes(data, size);
  if (file == nullptr) return 0;
  char detail[256];
  // The result is ignored because rejecting the text is a valid outcome; the checks below apply to
  // whatever the table then holds.
  readDesignEntity(file, "d_cw", "d_cw.vhd", detail, sizeof detail);
  std::fclose(file);
  // Checked first, as the loop indexes the table up to this count.
  if (designPortCount < 0 || designPortCount > kDesignPortCapacity) __builtin_trap();
  for (int i = 0; i < designPortCount; ++i) {
    const PortRecord& port = designPortTable[i];
    if (port.width < 0 || port.width > kMaxPortWidth) __builtin_trap();
    // A name must leave one spare byte besides its terminator.
    if (std::strlen(port.name) >= sizeof port.name - 1) __builtin_trap();
    char text[kLineBufferSize];
    formatPortDeclaration(port, text, sizeof text);
  }
  clearCommandWindow();
  return 0;
}
