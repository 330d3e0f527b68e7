#include "status.h"

namespace velkorsim {

const char* builtinStatusText(VELKOR2_STATUS status) {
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
    case StatusNoSuchClock: return "no such clock";
    case StatusBadFrequency: return "clock frequency is not a positive number";
    case StatusBadAccess: return "unsupported address space, flags or length";
    case StatusUnalignedAddress: return "address is not word-aligned";
    case StatusAddressOutOfRange: return "address outside the design's register map";
    case StatusNotConfigured: return "FPGA is not configured";
    default: return nullptr;
  }
}

}  // namespace velkorsim
