// The second declaration set: host/enums.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/enums.h"
