// How a reader module carries its resources (its string table) for the framework to find
// without calling reader code: as ELF notes of the loaded module image, the counterpart of a
// Windows module's resource section.
//
// A string table is one note with owner "Corvane" and type kCVResourceStringTable. Its
// description is a sequence of entries, each a CVStringResourceHeader followed by `length`
// bytes of text (no terminator), padded with zero bytes to a multiple of 4.
#ifndef CORVANE_HOST_RESOURCES_H_
#define CORVANE_HOST_RESOURCES_H_

#include <cstdint>

inline constexpr char kCVResourceNoteOwner[] = "Corvane";
inline constexpr std::uint32_t kCVResourceStringTable = 0x43565354;  // 'CVST'

struct CVStringResourceHeader {
  std::uint32_t id;
  std::uint32_t language;  // 1033 for English (United States)
  std::uint32_t length;    // bytes of text that follow
};

#endif  // CORVANE_HOST_RESOURCES_H_
