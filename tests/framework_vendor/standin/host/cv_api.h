// Our export macro, for the stand-in's own extras.
#include "../../../../host/cv_api.h"
