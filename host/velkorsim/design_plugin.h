/* C interface of a design library for the simulated velkor cards.
 *
 * A design library is a shared library that exports
 *     const VelkorsimDesignApi* velkorsim_design(void);
 * or, for a design that owns the whole register map and sees every access
 * as a bus cycle,
 *     const VelkorsimBusDesignApi* velkorsim_bus_design(void);
 * (the bus entry is used when both are exported).
 * A card configuration names it with design = "path/to/library.so"; the
 * simulated driver loads it with dlopen when it reads its configuration and
 * creates one design object per card that names it. */
#ifndef VELKOR_HOST_VELKORSIM_DESIGN_PLUGIN_H
#define VELKOR_HOST_VELKORSIM_DESIGN_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VELKORSIM_DESIGN_ABI 1u
#define VELKORSIM_DESIGN_ENTRY "velkorsim_design"

typedef struct VelkorsimDesignApi {
  uint32_t abi; /* VELKORSIM_DESIGN_ABI */
  /* A new design object; arg is the card's design_arg text ("" if none).
   * Null refuses the configuration. */
  void* (*create)(const char* arg);
  void (*destroy)(void* design);
  /* Back to the power-up state; called when a bitstream is loaded. */
  void (*reset)(void* design);
  /* Input word index of the port data window was written. */
  void (*writeWord)(void* design, uint32_t index, uint32_t word);
  /* Output word index of the port data window. */
  uint32_t (*readWord)(void* design, uint32_t index);
  /* The design's clock enable was active for cycles clock cycles. */
  void (*clock)(void* design, uint32_t cycles);
} VelkorsimDesignApi;

typedef const VelkorsimDesignApi* (*VelkorsimDesignEntry)(void);

#define VELKORSIM_BUS_DESIGN_ABI 2u
#define VELKORSIM_BUS_DESIGN_ENTRY "velkorsim_bus_design"

/* Results of the bus design calls. */
#define VELKORSIM_BUS_OK 0        /* done */
#define VELKORSIM_BUS_REFUSED 1   /* this call failed; the design goes on */
#define VELKORSIM_BUS_NO_DESIGN 2 /* configuring failed; the FPGA is blank */
#define VELKORSIM_BUS_LOST 3      /* the design is gone until configured again */

/* Every call but create and destroy returns one of the results above; on
 * any other than VELKORSIM_BUS_OK it points *text at a description that
 * stays valid until the next call on the design. The card checks alignment
 * and that the FPGA is configured before it passes an access on. */
typedef struct VelkorsimBusDesignApi {
  uint32_t abi; /* VELKORSIM_BUS_DESIGN_ABI */
  /* A new design object; arg is the card's design_arg text ("" if none),
   * clocksPerCall the card's clocks_per_call, settings the card's
   * [card.settings] as name, value, name, value, ..., NULL (values as
   * text). Null refuses the configuration, with *text saying why (or left
   * null); the text stays valid until the next call. */
  void* (*create)(const char* arg, uint32_t clocksPerCall, const char* const* settings,
                  const char** text);
  void (*destroy)(void* design);
  /* The bitstream file at path was loaded (it exists and is not empty). */
  int (*configure)(void* design, const char* path, const char** text);
  /* Clock 0 (LCLK) or 1 (MCLK) set to hz (positive, finite). */
  int (*setClock)(void* design, uint32_t clock, double hz, const char** text);
  /* One 32-bit word written to / read from a local byte address. */
  int (*write)(void* design, uint32_t address, uint32_t word, const char** text);
  int (*read)(void* design, uint32_t address, uint32_t* word, const char** text);
} VelkorsimBusDesignApi;

typedef const VelkorsimBusDesignApi* (*VelkorsimBusDesignEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
