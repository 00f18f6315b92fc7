// The second declaration set: host/format.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/format.h"
