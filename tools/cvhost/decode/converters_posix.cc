// The converters of POSIX builds: the built tables, then iconv (part of the C library, loaded
// already), then ICU (loaded on first need), each for the names a catalogue row gives it.
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {

std::span<const SystemConverter> SystemConverters() {
  static const SystemConverter kConverters[] = {kTableConverter, kIconvConverter, kIcuConverter};
  return kConverters;
}

}  // namespace cvhost
