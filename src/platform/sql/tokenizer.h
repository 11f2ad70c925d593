#pragma once
// Splits one statement text into tokens, dialect by dialect: quoted literals with ''
// escapes, identifiers (plain, "quoted", and [bracketed] on SQL Server), numbers, 0x hex
// literals (SQL Server), operators. Comments and /*+ ... */ optimizer hints are dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/dialect.h"

namespace nw::sql {

enum class TokenType {
  kWord,         // identifier or keyword, as written
  kQuotedIdent,  // "name" or [name]; text is the name
  kString,       // 'text'; text holds the bytes with '' undone
  kNumber,       // 12, 2.5, 1e3
  kHex,          // 0x4142; text holds the decoded bytes
  kOp,           // operator or punctuation
  kEnd,
};

struct Token {
  TokenType type = TokenType::kEnd;
  std::string text;
  size_t offset = 0;  // byte offset in the statement, for messages
};

// Throws sql::Error (kSyntax) on an unterminated literal, comment or identifier, or on a
// character that no token starts with.
std::vector<Token> Tokenize(Dialect dialect, std::string_view statement);

// ASCII upper case, for keywords and names (other bytes stay as they are).
std::string Upper(std::string_view s);

}  // namespace nw::sql
