// Bus width of the block being built: 64 (busmodel64) or 32 (busmodel32),
// chosen by the compile definition BUSMODEL_WIDTH.
#ifndef BUSMODEL_BUS_WIDTH_H
#define BUSMODEL_BUS_WIDTH_H

#ifndef BUSMODEL_WIDTH
#error "define BUSMODEL_WIDTH as 64 or 32"
#endif
#if BUSMODEL_WIDTH != 64 && BUSMODEL_WIDTH != 32
#error "BUSMODEL_WIDTH must be 64 or 32"
#endif

namespace busmodel {

// Doubles per FIFO entry and per DMA transfer: a low and a high word, or one word.
inline constexpr int kValuesPerEntry = BUSMODEL_WIDTH / 32;

}  // namespace busmodel

#endif
