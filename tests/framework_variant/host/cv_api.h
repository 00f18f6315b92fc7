// The second declaration set: host/cv_api.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/cv_api.h"
