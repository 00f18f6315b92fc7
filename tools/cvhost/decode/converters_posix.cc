// The converters of POSIX builds: iconv (part of the C library, loaded already), then ICU
// (loaded on first need), then the built tables, each for the names a catalogue row gives it.
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {

std::span<const SystemConverter> SystemConverters() {
  static const SystemConverter kConverters[] = {kIconvConverter, kIcuConverter, kTableConverter};
  return kConverters;
}

std::string MissingConverter(const plaintext::TextConversion& conversion) {
  return MissingIcu(conversion);
}

}  // namespace cvhost
