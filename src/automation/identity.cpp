/*
 * Holds the identifiers of the library, its classes and interfaces, and converts identifiers to
 * and from their 36-character hyphenated text, written with braces and read with or without them.
 */
#include "calvexinary/identity.h"

#include <cstdio>

#include "automation/ascii.h"

namespace nw {

const Guid kLibidQuorvixNWBO = {0xE7A0ECAA, 0x5666, 0x414C, {0xBF, 0x8B, 0x60, 0x8E, 0x7F, 0xF5, 0x4B, 0xF7}};
const Guid kClsidBusLogic = {0xBE2BD51B, 0x73BD, 0x4165, {0x96, 0xFD, 0x4E, 0x46, 0x8C, 0x0A, 0x3A, 0x2E}};
const Guid kIidBusLogic = {0x2E16176A, 0x217C, 0x4C95, {0x9A, 0x45, 0x9E, 0xD2, 0xE2, 0x73, 0xC3, 0xAD}};
const Guid kClsidClsZELOLE = {0x806EB22A, 0xD91F, 0x4A44, {0xBD, 0xB1, 0x30, 0x68, 0xE8, 0x63, 0xB4, 0xDF}};
const Guid kIidClsZELOLE = {0x99C23BAB, 0x96E7, 0x4404, {0x85, 0x89, 0x8A, 0x7B, 0xB3, 0x34, 0xED, 0xB0}};
// This and the next are the standard COM interface identifiers, fixed by the platform.
const Guid kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const Guid kIidIClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::string GuidToString(const Guid& g) {
  // The text takes 38 characters and a terminator, which fits the buffer.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

bool ParseGuid(std::string_view text, Guid& out) {
  // Braces are removed only as a pair; a single one leaves a wrong length and fails below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  std::string hex;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
      continue;
    }
    if (!IsAsciiXDigit(c)) return false;
    hex += c;
  }
  // By now hex holds exactly 32 checked digits, so stoul cannot throw. out is first written after
  // all checks, so a failed parse leaves it unchanged.
  auto num = [&](size_t pos, size_t len) { return std::stoul(hex.substr(pos, len), nullptr, 16); };
  out.data1 = static_cast<uint32_t>(num(0, 8));
  out.data2 = static_cast<uint16_t>(num(8, 4));
  out.data3 = static_cast<uint16_t>(num(12, 4));
  // Each byte takes two digits, starting at digit 16: byte 1 comes from digits 18 and 19.
  for (int i = 0; i < 8; ++i) out.data4[i] = static_cast<uint8_t>(num(16 + 2 * i, 2));
  return true;
}

}  // namespace nw
