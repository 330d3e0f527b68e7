// Status codes of the simulated velkor driver and their texts.
#ifndef VELKOR_HOST_VELKORSIM_STATUS_H
#define VELKOR_HOST_VELKORSIM_STATUS_H

#include "velkor.h"

namespace velkorsim {

enum Status : VELKOR2_STATUS {
  StatusOk = 0,
  StatusNoSuchCard = 0x101,
  StatusCardInUse = 0x102,
  StatusCardAlreadyOpen = 0x103,
  StatusUnknownHandle = 0x104,
  StatusHandleClosed = 0x105,
  StatusNullArgument = 0x106,
  StatusBitstreamNotFound = 0x201,
  StatusBitstreamNoAccess = 0x202,
  StatusBitstreamUnreadable = 0x203,
  StatusBitstreamEmpty = 0x204,
  StatusDesignNotLoaded = 0x205,
  StatusNoSuchClock = 0x301,
  StatusBadFrequency = 0x302,
  StatusBadAccess = 0x401,
  StatusUnalignedAddress = 0x402,
  StatusAddressOutOfRange = 0x403,
  StatusNotConfigured = 0x404,
  StatusDesignRefused = 0x405,
  StatusDesignLost = 0x501,
  StatusConfigError = 0xF01,
};

// The text of a built-in status, or nullptr.
const char* builtinStatusText(VELKOR2_STATUS status);

// The texts a bus design gave with its last failure of each status: they
// take the place of the built-in text until replaced.
void setDesignStatusText(VELKOR2_STATUS status, const char* text);
// The design's text for status, or nullptr.
const char* designStatusText(VELKOR2_STATUS status);

}  // namespace velkorsim

#endif
