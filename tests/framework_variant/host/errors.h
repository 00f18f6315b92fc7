// The second declaration set: host/errors.h as ours declares it.
#include "../../../host/errors.h"
