// The second declaration set: host/resources.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/resources.h"
