#pragma once
// The word index's own record layouts inside WORD and MATR.
//   WORD (28): 0/20 word (upper case, key 0), 20/8 word number.
//   MATR (1023): 0/5 word number in base 36; 5/1000 up to 125 internal numbers of 8 digits,
//   ascending, blank when unused; 1005/1 field, 1006/6 block number, 1012/3 count.
//   MATR key 0 is word number + field + block, so one word's postings of one field are adjacent.
#include <cstdint>
#include <string>
#include <string_view>

namespace nw::wordindex {

inline constexpr int kWordOffset = 0;
inline constexpr int kWordLength = 20;
inline constexpr int kWordNumberOffset = 20;
inline constexpr int kWordNumberLength = 8;

inline constexpr int kMatrWordOffset = 0;
inline constexpr int kMatrWordLength = 5;
inline constexpr int kMatrPostingsOffset = 5;
inline constexpr int kPostingLength = 8;
inline constexpr int kPostingsPerBlock = 125;
inline constexpr int kMatrFieldOffset = 1005;
inline constexpr int kMatrBlockOffset = 1006;
inline constexpr int kMatrBlockLength = 6;
inline constexpr int kMatrCountOffset = 1012;
inline constexpr int kMatrCountLength = 3;

inline constexpr int32_t kMaxWordNumber = 60466175;  // 36^5 - 1

inline std::string Base36(int32_t n) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(kMatrWordLength, '0');
  for (int i = kMatrWordLength - 1; i >= 0 && n > 0; --i, n /= 36) s[i] = kDigits[n % 36];
  return s;
}

// The value of a field of digits; -1 when it holds anything else.
inline int32_t Number(std::string_view digits) {
  int32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace nw::wordindex
