// The system converters of POSIX builds: ICU first, then iconv for what ICU lacks.
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {

std::span<const SystemConverter> SystemConverters() {
  static const SystemConverter kConverters[] = {kIcuConverter, kIconvConverter};
  return kConverters;
}

}  // namespace cvhost
