/* Another board driver library under the name libvelkor.so, to show that one
 * found first on the loader's search path serves boardlink: every call fails
 * with a status whose text names it. */
#include "velkor.h"

VELKOR2_STATUS VELKOR2_OpenCardByIndex(uint32_t cardIndex, VELKOR2_HANDLE* handle) {
  (void)cardIndex;
  (void)handle;
  return 1;
}
VELKOR2_STATUS VELKOR2_GetCardInfo(VELKOR2_HANDLE handle, VELKOR2_CARD_INFO* info) {
  (void)handle;
  (void)info;
  return 1;
}
VELKOR2_STATUS VELKOR2_ConfigureFromFile(VELKOR2_HANDLE handle, const char* path) {
  (void)handle;
  (void)path;
  return 1;
}
VELKOR2_STATUS VELKOR2_SetClockRate(VELKOR2_HANDLE handle, uint32_t clock, double hz,
                                    uint32_t flags) {
  (void)handle;
  (void)clock;
  (void)hz;
  (void)flags;
  return 1;
}
VELKOR2_STATUS VELKOR2_Write(VELKOR2_HANDLE handle, uint32_t space, uint32_t flags,
                             uint32_t address, uint32_t word, uint32_t length) {
  (void)handle;
  (void)space;
  (void)flags;
  (void)address;
  (void)word;
  (void)length;
  return 1;
}
VELKOR2_STATUS VELKOR2_Read(VELKOR2_HANDLE handle, uint32_t space, uint32_t flags, uint32_t address,
                            uint32_t* word, uint32_t length) {
  (void)handle;
  (void)space;
  (void)flags;
  (void)address;
  (void)word;
  (void)length;
  return 1;
}
VELKOR2_STATUS VELKOR2_CloseCard(VELKOR2_HANDLE handle) {
  (void)handle;
  return 1;
}
const char* VELKOR2_GetStatusString(VELKOR2_STATUS status) {
  (void)status;
  return "other driver";
}
