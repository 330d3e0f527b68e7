/*
 * Finds the text for a status code in two places: a table with the last failure text a bus design
 * gave for each status, and a fixed switch of built-in texts. Both lookups return null when they
 * have nothing, which lets the caller go on to the next source. Design texts are copied into a map
 * that lasts until the process ends, and a pointer to one holds until the same status gets a new
 * text.
 */
#include "status.h"

#include <map>
#include <string>

namespace velkorsim {
namespace {

std::map<VELKOR2_STATUS, std::string>& designTexts() {
  // Never destroyed: texts are handed out until the process ends.
  static auto* texts = new std::map<VELKOR2_STATUS, std::string>;
  return *texts;
}

}  // namespace

void setDesignStatusText(VELKOR2_STATUS status, const char* text) {
  // Null and empty texts both become the stock reason. The key is the status alone, so cards share
  // one entry for each status and the latest failure wins.
  designTexts()[status] = text && *text ? text : "the design gave no reason";
}

const char* designStatusText(VELKOR2_STATUS status) {
  // Entries of a std::map stay in place, so adding a text for another status leaves pointers
  // handed out earlier intact.
  const auto it = designTexts().find(status);
  return it == designTexts().end() ? nullptr : it->second.c_str();
}

const char* builtinStatusText(VELKOR2_STATUS status) {
  // One status and its text a line.
  // clang-format off
  switch (status) {
    case StatusOk: return "success";
    case StatusNoSuchCard: return "no card at this index";
    case StatusCardInUse: return "card is in use by another program";
    case StatusCardAlreadyOpen: return "card is already open";
    case StatusUnknownHandle: return "unknown card handle";
    case StatusHandleClosed: return "card handle already closed";
    case StatusNullArgument: return "null pointer argument";
    case StatusBitstreamNotFound: return "bitstream file not found";
    case StatusBitstreamNoAccess: return "no permission to read the bitstream file";
    case StatusBitstreamUnreadable: return "bitstream file cannot be read";
    case StatusBitstreamEmpty: return "bitstream file is empty";
    case StatusDesignNotLoaded: return "the design could not be loaded from the bitstream";
    case StatusNoSuchClock: return "no such clock";
    case StatusBadFrequency: return "clock frequency is not a positive number";
    case StatusBadAccess: return "unsupported address space, flags or length";
    case StatusUnalignedAddress: return "address is not word-aligned";
    case StatusAddressOutOfRange: return "address outside the design's register map";
    case StatusNotConfigured: return "FPGA is not configured";
    case StatusDesignRefused: return "the design did not complete the bus cycle";
    case StatusDesignLost: return "the design's simulation has stopped";
    // StatusConfigError ends here as well, as its text is held by the driver.
    default: return nullptr;
  }
  // clang-format on
}

}  // namespace velkorsim
