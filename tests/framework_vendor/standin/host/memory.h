// The vendor-shaped set as the stand-in and the host side see it (sdk_view.h).
#include "sdk_view.h"
