// Our string-table notes of ELF modules.
#include "../../../../host/resources.h"
