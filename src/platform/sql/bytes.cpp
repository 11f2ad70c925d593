/*
 * Turns bytes into hex text and back, decoding two digits at a time and giving up at the first
 * non-hex character.
 */
#include "platform/sql/bytes.h"

namespace nw::sql {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexEncode(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would otherwise shift to a negative index.
    auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::optional<std::string> HexDecode(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2 + 1);
  size_t i = 0;
  // "ABC" gives 0x0A, then 0xBC; the digits left are even in number, so hex[i + 1] stays in range.
  if (hex.size() % 2 == 1) {
    int v = HexValue(hex[0]);
    if (v < 0) return std::nullopt;
    out.push_back(static_cast<char>(v));
    i = 1;
  }
  for (; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]);
    int lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace nw::sql
