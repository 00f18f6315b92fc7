// The second declaration set: host/cv_api.h as ours declares it.
#include "../../../host/cv_api.h"
