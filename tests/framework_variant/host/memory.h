// The second declaration set: host/memory.h as ours declares it.
#include "../../../host/memory.h"
