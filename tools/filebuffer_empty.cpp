// The in-program pack for the tools that make it: the tools link the engine,
// whose kernel refers to the pack, before the pack exists.
#include "zu_velkoran.h"

alignas(4) extern const uint8_t zu_velkoran_filebuffer[ZU_VELKORAN_FILEBUFFERSIZE] = {};
