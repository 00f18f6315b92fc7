// The second declaration set: host/document_model.h as ours declares it.
#include "../../../host/document_model.h"
