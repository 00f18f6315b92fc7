// The second declaration set: host/format.h as ours declares it.
#include "../../../host/format.h"
