/*
 * Packs text three bytes at a time into four 6-bit positions of the alphabet, and unpacks it
 * through a reverse table built at compile time from that same alphabet, so the two directions
 * cannot drift apart. Both directions first pad their input to whole groups, which lets the loops
 * read a full group without checking bounds.
 */
#include "automation/base64.h"

#include <array>

#include "automation/convert.h"
#include "calvexinary/variant.h"

namespace nw {

namespace {

// Position of each byte in the alphabet; a byte outside it acts as 63.
constexpr std::array<unsigned char, 256> MakeValues() {
  std::array<unsigned char, 256> v{};
  for (auto& x : v) x = 63;
  for (size_t i = 0; i < kBase64Alphabet.size(); ++i)
    v[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
  return v;
}
constexpr std::array<unsigned char, 256> kValues = MakeValues();

}  // namespace

std::string Base64Encode(std::string_view text) {
  std::string padded(text);
  // The outer % 3 turns a pad of 3 into 0 when the length already fits.
  padded.append((3 - padded.size() % 3) % 3, ' ');
  std::string out;
  out.reserve(padded.size() / 3 * 4);
  for (size_t i = 0; i < padded.size(); i += 3) {
    auto a = static_cast<unsigned char>(padded[i]);
    auto b = static_cast<unsigned char>(padded[i + 1]);
    auto c = static_cast<unsigned char>(padded[i + 2]);
    // "A" is padded to the bytes 65, 32, 32, which give positions 16, 18, 0 and 32: "GI0W".
    out += kBase64Alphabet[a >> 2];
    out += kBase64Alphabet[((a & 3) << 4) | (b >> 4)];
    out += kBase64Alphabet[((b & 15) << 2) | (c >> 6)];
    out += kBase64Alphabet[c & 63];
  }
  return out;
}

std::string Base64Decode(std::string_view code) {
  std::string padded(code);
  padded.append((4 - padded.size() % 4) % 4, ' ');
  std::string out;
  out.reserve(padded.size() / 4 * 3);
  for (size_t i = 0; i < padded.size(); i += 4) {
    unsigned w = kValues[static_cast<unsigned char>(padded[i])];
    unsigned x = kValues[static_cast<unsigned char>(padded[i + 1])];
    unsigned y = kValues[static_cast<unsigned char>(padded[i + 2])];
    unsigned z = kValues[static_cast<unsigned char>(padded[i + 3])];
    out += static_cast<char>(((w << 2) & 255) | ((x & 48) >> 4));
    out += static_cast<char>(((x << 4) & 255) | ((y & 60) >> 2));
    out += static_cast<char>(((y & 3) << 6) | (z & 63));
  }
  // This strips the encoder's padding, and with it any blanks the original text had at either end.
  return Trim(out);
}

}  // namespace nw
