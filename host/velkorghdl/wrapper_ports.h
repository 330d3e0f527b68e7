// The entity of a wrapper VHDL file, as the test bench needs it: its name and
// its ports with their modes and type texts.
#ifndef VELKOR_HOST_VELKORGHDL_WRAPPER_PORTS_H
#define VELKOR_HOST_VELKORGHDL_WRAPPER_PORTS_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkorghdl {

struct WrapperPort {
  std::string name;  // lower case
  std::string mode;  // "in", "out", "inout" or "buffer"
  std::string type;  // as declared, e.g. "std_logic_vector(63 downto 0)"
};

struct WrapperEntity {
  std::string name;  // lower case
  std::vector<WrapperPort> ports;

  const WrapperPort* port(const std::string& name) const;
};

class WrapperError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first entity declared in the file; throws WrapperError when there is
// none or its port clause cannot be read.
WrapperEntity readWrapperEntity(const std::filesystem::path& file);

// The entity in VHDL text (exposed for tests).
WrapperEntity parseWrapperEntity(const std::string& vhdl);

}  // namespace velkorghdl

#endif
