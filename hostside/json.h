// Small helpers for writing JSON by hand: string escaping and base64. Used by the trace writer
// and by cvhost (options --json, charsets --json, check --json, the summary).
#ifndef CORVANE_HOSTSIDE_JSON_H_
#define CORVANE_HOSTSIDE_JSON_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvhostside {

// Appends `text` as a JSON string with its quotes. Bytes that do not form UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// Base64 (RFC 4648, with padding) of a byte stream given in pieces of any size.
class Base64Encoder {
 public:
  explicit Base64Encoder(std::string& out) : out_(out) {}
  void Add(const std::uint8_t* data, std::size_t size);
  // Writes the last group with its padding.
  void Finish();

 private:
  std::string& out_;
  std::uint8_t pending_[2] = {0, 0};
  int pendingCount_ = 0;
};

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_JSON_H_
