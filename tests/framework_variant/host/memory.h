// The second declaration set: host/memory.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/memory.h"
