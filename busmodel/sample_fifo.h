// SampleFifo: the fixed-capacity ring of DMA entries between host and design.
#ifndef BUSMODEL_SAMPLE_FIFO_H
#define BUSMODEL_SAMPLE_FIFO_H

#include <cstdint>

#include "bus_width.h"

namespace busmodel {

// One FIFO entry: the first value (low word) and, in the 64-bit block, the
// second value (high word).
struct FifoEntry {
  double value[kValuesPerEntry];
};

struct SampleFifo {
  FifoEntry* entries;  // capacity entries, owned
  int32_t count;
  int32_t head;  // oldest entry
  int32_t tail;  // where the next entry goes
  int32_t capacity;
};

// An entry is dropped when the FIFO is full.
inline void fifoPush(SampleFifo& fifo, const FifoEntry& entry) {
  if (fifo.count >= fifo.capacity) return;
  fifo.entries[fifo.tail] = entry;
  fifo.tail = (fifo.tail + 1) % fifo.capacity;
  ++fifo.count;
}

// A zero entry when empty.
inline FifoEntry fifoPop(SampleFifo& fifo) {
  if (fifo.count == 0) return FifoEntry{};
  FifoEntry entry = fifo.entries[fifo.head];
  fifo.head = (fifo.head + 1) % fifo.capacity;
  --fifo.count;
  return entry;
}

inline FifoEntry fifoPeek(const SampleFifo& fifo) {
  return fifo.count == 0 ? FifoEntry{} : fifo.entries[fifo.head];
}

inline bool fifoEmpty(const SampleFifo& fifo) {
  return fifo.count == 0;
}
inline bool fifoFull(const SampleFifo& fifo) {
  return fifo.count >= fifo.capacity;
}

}  // namespace busmodel

#endif
