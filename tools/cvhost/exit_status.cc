/*
 * Builds messages that end in the system's error text and prints notes to standard error, gated by
 * one process-wide flag that starts out letting them through.
 */
#include "tools/cvhost/exit_status.h"

#include <cstdio>
#include <cstring>

namespace cvhost {
namespace {

bool silent = false;

}  // namespace

std::string WithReason(const std::string& what, int errnum) {
  return what + ": " + std::strerror(errnum);
}

void Note(const std::string& message) {
  if (!silent) std::fprintf(stderr, "cvhost: %s\n", message.c_str());
}

void SilenceNotes(bool silence) {
  silent = silence;
}

bool NotesSilenced() {
  return silent;
}

}  // namespace cvhost
