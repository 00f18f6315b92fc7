// The second declaration set: host/document_model.h as ours declares it (tests/framework_variant/README.md).
#include "../../../host/document_model.h"
