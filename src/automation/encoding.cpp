#include "automation/encoding.h"

#include <cstdint>
#include <optional>

namespace nw {

namespace {
// Code points of 0x80..0x9F; 0 where the code page leaves the byte undefined (kept as C1).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

char32_t Cp1252CodePoint(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80]) return kHigh[c - 0x80];
  return c;
}

void AppendCp1252AsUtf8(unsigned char c, std::string& out) { AppendUtf8(out, Cp1252CodePoint(c)); }

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendCp1252AsUtf8(c, out);
  return out;
}

unsigned char UpperCp1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  if (c == 0xFF) return 0x9F;
  return c;
}

unsigned char LowerCp1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  return c;
}

namespace {

// The code page's byte for a code point; nullopt where it has none. The five bytes it leaves
// undefined stand for the C1 code points of their own value.
std::optional<char> Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<char>(cp);
  if (cp < 0xA0) return kHigh[cp - 0x80] ? std::nullopt : std::optional<char>(static_cast<char>(cp));
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == cp) return static_cast<char>(0x80 + k);
  return std::nullopt;
}

// Reads text as UTF-8, calling each(code point, its bytes) per character and each(nullopt, its
// bytes) per maximal subpart of an invalid sequence (overlong forms, surrogates, code points past
// U+10FFFF, cut sequences, stray continuation bytes), as Unicode recommends: a bad byte never
// swallows the bytes after it.
template <class Each>
void ForEachCharacter(std::string_view text, Each each) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t need = 0;
    char32_t cp = c;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the next byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;  // shorter forms are overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else if (c >= 0x80) {
      each(std::nullopt, text.substr(i, 1));
      ++i;
      continue;
    }
    size_t len = 1;
    for (; len <= need && i + len < text.size(); ++len) {
      const unsigned char b = static_cast<unsigned char>(text[i + len]);
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    each(len == need + 1 ? std::optional<char32_t>(cp) : std::nullopt, text.substr(i, len));
    i += len;
  }
}

}  // namespace

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCharacter(text, [&](std::optional<char32_t> cp, std::string_view) {
    out += cp ? Cp1252Byte(*cp).value_or('?') : '?';
  });
  return out;
}

std::optional<LackingCharacter> FirstLackingCp1252(std::string_view text) {
  std::optional<LackingCharacter> first;
  ForEachCharacter(text, [&](std::optional<char32_t> cp, std::string_view bytes) {
    if (!first && cp && !Cp1252Byte(*cp)) first = LackingCharacter{*cp, std::string(bytes)};
  });
  return first;
}

}  // namespace nw
