// The second declaration set: host/enums.h as ours declares it.
#include "../../../host/enums.h"
