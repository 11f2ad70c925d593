/*
 * Splits a statement into tokens in one left-to-right pass, choosing each token's type from its
 * first character or two. A token's text holds its value: quotes are removed, doubled quotes
 * become single and hex digits become bytes, while words and numbers keep their spelling.
 * Brackets, 0x literals, names starting with @ or # and a few operators are read only for SQL
 * Server. The first malformed token throws, so the caller gets the whole list or none.
 */
#include "platform/sql/tokenizer.h"

#include "automation/ascii.h"
#include "platform/sql/error.h"

namespace nw::sql {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentPart(char c) { return IsIdentStart(c) || IsAsciiDigit(c) || c == '$' || c == '#'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void Fail(std::string_view what, size_t offset) {
  throw Error(ErrorCode::kSyntax, std::string(what) + " at offset " + std::to_string(offset));
}

}  // namespace

std::vector<Token> Tokenize(Dialect dialect, std::string_view s) {
  const bool sqlserver = dialect == Dialect::kSqlServer;
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      // Comments and optimizer hints alike: the engine underneath plans on its own.
      size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) Fail("Unterminated comment", i);
      i = end + 2;
      continue;
    }
    Token t;
    t.offset = i;
    if (c == '\'') {
      t.type = TokenType::kString;
      ++i;
      for (;;) {
        if (i >= n) Fail("Unclosed quotation mark", t.offset);
        if (s[i] == '\'') {
          // A doubled quote stands for one quote and does not end the string: 'it''s' yields it's,
          // and '' alone yields an empty string token.
          if (i + 1 < n && s[i + 1] == '\'') {
            t.text.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text.push_back(s[i++]);
      }
    } else if (c == '"' || (sqlserver && c == '[')) {
      const char close = c == '"' ? '"' : ']';
      t.type = TokenType::kQuotedIdent;
      ++i;
      for (;;) {
        if (i >= n) Fail("Unclosed quoted identifier", t.offset);
        if (s[i] == close) {
          // Only the closing character is doubled: [a]]b] names a]b.
          if (i + 1 < n && s[i + 1] == close) {
            t.text.push_back(close);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text.push_back(s[i++]);
      }
      if (t.text.empty()) Fail("Empty quoted identifier", t.offset);
    } else if (sqlserver && c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
      t.type = TokenType::kHex;
      size_t j = i + 2;
      while (j < n && HexValue(s[j]) >= 0) ++j;
      // Without this check 0x1G would split into a hex token and a word G.
      if (j < n && IsIdentPart(s[j])) Fail("Incorrect syntax in hexadecimal literal", i);
      std::string_view digits = s.substr(i + 2, j - i - 2);
      // An odd count reads as if a leading zero were written.
      size_t k = 0;
      // 0xABC gives the two bytes 0A and BC; a bare 0x gives an empty text.
      if (digits.size() % 2 == 1) {
        t.text.push_back(static_cast<char>(HexValue(digits[0])));
        k = 1;
      }
      for (; k < digits.size(); k += 2) {
        t.text.push_back(static_cast<char>(HexValue(digits[k]) * 16 + HexValue(digits[k + 1])));
      }
      i = j;
    } else if (IsAsciiDigit(c) || (c == '.' && i + 1 < n && IsAsciiDigit(s[i + 1]))) {
      t.type = TokenType::kNumber;
      size_t j = i;
      while (j < n && IsAsciiDigit(s[j])) ++j;
      if (j < n && s[j] == '.') {
        ++j;
        while (j < n && IsAsciiDigit(s[j])) ++j;
      }
      // The exponent is taken only when a digit follows the optional sign: 1e+5 is one number, but
      // in 1e+ the scan stays at the e and the check below throws.
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && IsAsciiDigit(s[k])) {
          j = k;
          while (j < n && IsAsciiDigit(s[j])) ++j;
        }
      }
      if (j < n && IsIdentStart(s[j])) Fail("Incorrect syntax in number", i);
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (IsIdentStart(c) || (sqlserver && (c == '@' || c == '#'))) {
      t.type = TokenType::kWord;
      size_t j = i + 1;
      while (j < n && IsIdentPart(s[j])) ++j;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else {
      t.type = TokenType::kOp;
      // Pairs are tried before single characters, or <= would split into < and =. Outside SQL
      // Server, *= does split into * and =.
      auto two = i + 1 < n ? s.substr(i, 2) : std::string_view();
      if (two == "<>" || two == "!=" || two == "<=" || two == ">=" || two == "||" ||
          (sqlserver && (two == "*=" || two == "=*" || two == "!<" || two == "!>"))) {
        t.text = std::string(two);
        i += 2;
      } else if (std::string_view("(),.;*/%+-=<>&|^~?:!").find(c) != std::string_view::npos) {
        t.text = std::string(1, c);
        ++i;
      } else {
        Fail("Unexpected character", i);
      }
    }
    out.push_back(std::move(t));
  }
  // The list ends with this token even for empty input; its offset is the input's length, one past
  // the last character.
  Token end;
  end.type = TokenType::kEnd;
  end.offset = n;
  out.push_back(end);
  return out;
}

std::string Upper(std::string_view s) { return AsciiUpper(s); }

}  // namespace nw::sql
