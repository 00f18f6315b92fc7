// The second declaration set: host/errors.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/errors.h"
