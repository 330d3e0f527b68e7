/* Board driver library "velkor": the functions, status type and card
 * information record that boardlink uses. Any library exporting these
 * functions as libvelkor.so can serve the block; host/velkorsim is the kit's
 * simulated one. */
#ifndef VELKOR_HOST_VELKOR_H
#define VELKOR_HOST_VELKOR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every call but VELKOR2_GetStatusString; 0 is success. */
typedef uint32_t VELKOR2_STATUS;
#define VELKOR2_SUCCESS ((VELKOR2_STATUS)0)

/* An open card, as returned by VELKOR2_OpenCardByIndex. */
typedef uint32_t VELKOR2_HANDLE;

/* Clock numbers for VELKOR2_SetClockRate. */
#define VELKOR2_CLOCK_LCLK 0u
#define VELKOR2_CLOCK_MCLK 1u

/* Address space of the design's registers in VELKOR2_Read/VELKOR2_Write. */
#define VELKOR2_SPACE_LOCAL 2u

/* Card information, filled by VELKOR2_GetCardInfo: 40 bytes, the board model
 * code at byte offset 8. */
typedef struct VELKOR2_CARD_INFO {
  uint32_t cardIndex;       /* 0 */
  uint32_t serialNumber;    /* 4 */
  uint32_t boardModel;      /* 8 */
  uint32_t boardRevision;   /* 12 */
  uint32_t fpgaDevice;      /* 16 */
  uint32_t firmwareVersion; /* 20 */
  uint32_t reserved[4];     /* 24 */
} VELKOR2_CARD_INFO;

#ifdef __cplusplus
static_assert(sizeof(VELKOR2_CARD_INFO) == 40, "card information record is 40 bytes");
static_assert(offsetof(VELKOR2_CARD_INFO, boardModel) == 8, "board model code at byte 8");
#else
_Static_assert(sizeof(VELKOR2_CARD_INFO) == 40, "card information record is 40 bytes");
_Static_assert(offsetof(VELKOR2_CARD_INFO, boardModel) == 8, "board model code at byte 8");
#endif

/* Opens the card at cardIndex for this caller alone; *handle receives it. */
VELKOR2_STATUS VELKOR2_OpenCardByIndex(uint32_t cardIndex, VELKOR2_HANDLE* handle);

/* Fills *info for an open card. */
VELKOR2_STATUS VELKOR2_GetCardInfo(VELKOR2_HANDLE handle, VELKOR2_CARD_INFO* info);

/* Configures the card's FPGA from the bitstream file at path. */
VELKOR2_STATUS VELKOR2_ConfigureFromFile(VELKOR2_HANDLE handle, const char* path);

/* Sets clock number clock (VELKOR2_CLOCK_LCLK, VELKOR2_CLOCK_MCLK) to hz. */
VELKOR2_STATUS VELKOR2_SetClockRate(VELKOR2_HANDLE handle, uint32_t clock, double hz,
                                    uint32_t flags);

/* Writes one word of length bytes (4) at a byte address of space. */
VELKOR2_STATUS VELKOR2_Write(VELKOR2_HANDLE handle, uint32_t space, uint32_t flags,
                             uint32_t address, uint32_t word, uint32_t length);

/* Reads one word of length bytes (4) from a byte address of space. */
VELKOR2_STATUS VELKOR2_Read(VELKOR2_HANDLE handle, uint32_t space, uint32_t flags, uint32_t address,
                            uint32_t* word, uint32_t length);

/* Ends this caller's use of the card. */
VELKOR2_STATUS VELKOR2_CloseCard(VELKOR2_HANDLE handle);

/* A NUL-terminated description of status, owned by the library. */
const char* VELKOR2_GetStatusString(VELKOR2_STATUS status);

#ifdef __cplusplus
}
#endif

#endif
