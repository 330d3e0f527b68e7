// Windows: velkor.dll stays loaded once loaded, as libvelkor.so does through
// -z nodelete, so the driver's cards live as long as the process even when
// the last block that linked it is unloaded.
#include "../platform/keep_loaded.h"

namespace {

const bool kKeptLoaded = platform::keepLoaded(&kKeptLoaded);

}  // namespace
