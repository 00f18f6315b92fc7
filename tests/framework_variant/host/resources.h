// The second declaration set: host/resources.h as ours declares it.
#include "../../../host/resources.h"
