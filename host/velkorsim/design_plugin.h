/* C interface of a design library for the simulated velkor cards.
 *
 * A design library is a shared library that exports
 *     const VelkorsimDesignApi* velkorsim_design(void);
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

#ifdef __cplusplus
}
#endif

#endif
