#include "platform/fulltext/query.h"

#include <algorithm>
#include <array>

#include "platform/fulltext/words.h"

namespace nw::fulltext {

namespace {

// Dropped from English queries: they occur in nearly every document and say nothing.
constexpr std::array<std::string_view, 72> kStopWords = {
    "a",     "about", "after", "all",   "also",  "an",    "and",   "any",   "are",   "as",
    "at",    "be",    "been",  "but",   "by",    "can",   "could", "did",   "do",    "does",
    "for",   "from",  "had",   "has",   "have",  "he",    "her",   "his",   "how",   "i",
    "if",    "in",    "into",  "is",    "it",    "its",   "me",    "my",    "no",    "not",
    "of",    "on",    "or",    "our",   "she",   "so",    "than",  "that",  "the",   "their",
    "them",  "then",  "there", "these", "they",  "this",  "to",    "too",   "was",   "we",
    "were",  "what",  "when",  "where", "which", "who",   "why",   "will",  "with",  "would",
    "you",   "your"};

constexpr int kMaxNesting = 100;
// Words a query may hold (a phrase counts its words). The matcher's work on a long OR grows
// faster than the query, and a search box never needs more.
constexpr std::size_t kMaxTerms = 1000;
constexpr const char* kTooManyTerms = "The query has more than 1000 words to search for.";

bool IsStopWord(std::string_view term) {
  return std::find(kStopWords.begin(), kStopWords.end(), term) != kStopWords.end();
}

enum class TokenKind { kWord, kPhrase, kAnd, kOr, kNot, kOpen, kClose, kEnd };

struct Token {
  TokenKind kind;
  std::string text;
  bool wildcard = false;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Runs of punctuation alone carry no word and are left out here.
bool Lex(std::string_view text, std::vector<Token>* tokens, std::string* error) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '(' || c == ')') {
      tokens->push_back({c == '(' ? TokenKind::kOpen : TokenKind::kClose, {}});
      ++i;
    } else if (c == '"') {
      std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) {
        *error = "The query has a phrase without its closing quote.";
        return false;
      }
      std::string_view inner = text.substr(i + 1, close - i - 1);
      if (!Words(inner).empty()) tokens->push_back({TokenKind::kPhrase, std::string(inner)});
      i = close + 1;
    } else {
      std::size_t start = i;
      while (i < text.size() && !IsBlank(text[i]) && text[i] != '(' && text[i] != ')' &&
             text[i] != '"') {
        ++i;
      }
      std::string_view run = text.substr(start, i - start);
      if (run == "AND") {
        tokens->push_back({TokenKind::kAnd, {}});
      } else if (run == "OR") {
        tokens->push_back({TokenKind::kOr, {}});
      } else if (run == "NOT") {
        tokens->push_back({TokenKind::kNot, {}});
      } else if (!Words(run).empty()) {
        bool wildcard = run.back() == '*';
        while (!run.empty() && run.back() == '*') run.remove_suffix(1);
        tokens->push_back({TokenKind::kWord, std::string(run), wildcard && Words(run).size() == 1});
      }
    }
  }
  tokens->push_back({TokenKind::kEnd, {}});
  return true;
}

struct Node {
  Xapian::Query query;
  bool negated = false;
};

// Xapian's shared MatchAll object counts references without atomics, and threads parse at
// the same time, so every query gets its own.
Xapian::Query MatchAll() { return Xapian::Query(std::string()); }

Xapian::Query Positive(const Node& node) {
  if (!node.negated) return node.query;
  return Xapian::Query(Xapian::Query::OP_AND_NOT, MatchAll(), node.query);
}

class FindParser {
 public:
  FindParser(std::vector<Token> tokens, bool conflate)
      : tokens_(std::move(tokens)), conflate_(conflate) {}

  std::optional<ParsedQuery> Parse(std::string* error) {
    if (Peek() == TokenKind::kEnd) {
      *error = "The query has no words to search for.";
      return std::nullopt;
    }
    std::optional<Node> node = ParseOr();
    if (node && Peek() != TokenKind::kEnd) Fail("The query has a ')' without its '('.");
    if (!node || !error_.empty()) {
      *error = error_;
      return std::nullopt;
    }
    return ParsedQuery{Positive(*node), std::move(hits_)};
  }

 private:
  TokenKind Peek() const { return tokens_[pos_].kind; }
  bool StartsOperand() const {
    TokenKind k = Peek();
    return k == TokenKind::kWord || k == TokenKind::kPhrase || k == TokenKind::kNot ||
           k == TokenKind::kOpen;
  }
  std::nullopt_t Fail(const char* message) {
    if (error_.empty()) error_ = message;
    return std::nullopt;
  }
  // Called where a word or phrase must come next and something else stands.
  std::nullopt_t Unexpected() {
    switch (Peek()) {
      case TokenKind::kAnd: return Fail("AND must stand between two words or phrases.");
      case TokenKind::kOr: return Fail("OR must stand between two words or phrases.");
      case TokenKind::kClose: return Fail("The query has a ')' without its '('.");
      default: return Fail("The query ends where a word or phrase is expected.");
    }
  }

  std::optional<Node> ParseOr() {
    std::vector<Node> parts;
    do {
      if (!parts.empty()) ++pos_;
      if (!StartsOperand()) return Unexpected();
      std::optional<Node> part = ParseAnd();
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
    } while (Peek() == TokenKind::kOr);
    if (parts.size() == 1) return parts.front();
    std::vector<Xapian::Query> queries;
    for (const Node& part : parts) queries.push_back(Positive(part));
    return Node{Xapian::Query(Xapian::Query::OP_OR, queries.begin(), queries.end())};
  }

  // Words side by side must all be present, as with AND.
  std::optional<Node> ParseAnd() {
    std::vector<Node> parts;
    while (true) {
      if (Peek() == TokenKind::kAnd) {
        if (parts.empty()) return Unexpected();
        ++pos_;
        if (!StartsOperand()) return Unexpected();
      } else if (!StartsOperand()) {
        break;
      }
      std::optional<Node> part = ParseUnary();
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
    }
    if (parts.size() == 1) return parts.front();
    std::vector<Xapian::Query> wanted, unwanted;
    for (const Node& part : parts) (part.negated ? unwanted : wanted).push_back(part.query);
    Xapian::Query excluded(Xapian::Query::OP_OR, unwanted.begin(), unwanted.end());
    if (wanted.empty()) return Node{excluded, true};
    Xapian::Query required(Xapian::Query::OP_AND, wanted.begin(), wanted.end());
    if (unwanted.empty()) return Node{required};
    return Node{Xapian::Query(Xapian::Query::OP_AND_NOT, required, excluded)};
  }

  // A run of NOTs is counted, not recursed into; parentheses nest at most kMaxNesting deep,
  // since queries come straight from a search form.
  std::optional<Node> ParseUnary() {
    int nots = 0;
    while (Peek() == TokenKind::kNot) {
      ++pos_;
      if (!StartsOperand()) return Unexpected();
      ++nots;
    }
    negations_ += nots;
    std::optional<Node> inner = ParseOperand();
    negations_ -= nots;
    if (inner && nots % 2 == 1) inner->negated = !inner->negated;
    return inner;
  }

  std::optional<Node> ParseOperand() {
    if (Peek() == TokenKind::kOpen) {
      ++pos_;
      if (Peek() == TokenKind::kClose) return Fail("The query has empty parentheses.");
      if (depth_ == kMaxNesting) return Fail("The query nests parentheses too deeply.");
      ++depth_;
      std::optional<Node> inner = ParseOr();
      --depth_;
      if (!inner) return std::nullopt;
      if (Peek() != TokenKind::kClose) return Fail("The query has a '(' without its ')'.");
      ++pos_;
      return inner;
    }
    const Token& token = tokens_[pos_++];
    terms_ += token.kind == TokenKind::kPhrase ? Words(token.text).size() : 1;
    if (terms_ > kMaxTerms) return Fail(kTooManyTerms);
    return Node{Leaf(token)};
  }

  Xapian::Query Leaf(const Token& token) {
    std::vector<std::string> terms;
    for (const WordSpan& w : Words(token.text)) {
      terms.push_back(w.length > kMaxWordLength ? std::string() : Term(token.text.substr(w.begin, w.length)));
    }
    bool counts = negations_ % 2 == 0;
    if (terms.size() == 1) {
      const std::string& term = terms.front();
      if (term.empty()) return Xapian::Query::MatchNothing;
      if (token.wildcard) {
        if (counts) hits_.prefixes.push_back(term);
        return Xapian::Query(Xapian::Query::OP_WILDCARD, term);
      }
      if (conflate_ && token.kind == TokenKind::kWord) {
        std::string stem = StemTerm(term);
        if (counts) hits_.stems.insert(stem);
        return Xapian::Query(stem);
      }
      if (counts) hits_.words.insert(term);
      return Xapian::Query(term);
    }
    if (std::any_of(terms.begin(), terms.end(), [](const std::string& t) { return t.empty(); })) {
      return Xapian::Query::MatchNothing;
    }
    if (counts) hits_.phrases.push_back(terms);
    return Xapian::Query(Xapian::Query::OP_PHRASE, terms.begin(), terms.end());
  }

  std::vector<Token> tokens_;
  bool conflate_;
  std::size_t pos_ = 0;
  int negations_ = 0;
  int depth_ = 0;
  std::size_t terms_ = 0;
  HitPattern hits_;
  std::string error_;
};

}  // namespace

std::optional<ParsedQuery> ParseFindQuery(std::string_view text, bool conflate, std::string* error) {
  std::vector<Token> tokens;
  if (!Lex(text, &tokens, error)) return std::nullopt;
  return FindParser(std::move(tokens), conflate).Parse(error);
}

std::optional<ParsedQuery> ParseEnglishQuery(std::string_view text, std::string* error) {
  ParsedQuery parsed;
  std::vector<Xapian::Query> terms;
  for (const WordSpan& w : Words(text)) {
    if (w.length > kMaxWordLength) continue;
    std::string term = Term(text.substr(w.begin, w.length));
    if (IsStopWord(term)) continue;
    std::string stem = StemTerm(term);
    parsed.hits.stems.insert(stem);
    terms.emplace_back(stem);
  }
  if (terms.empty()) {
    *error = "The query has no words to search for.";
    return std::nullopt;
  }
  if (terms.size() > kMaxTerms) {
    *error = kTooManyTerms;
    return std::nullopt;
  }
  parsed.query = Xapian::Query(Xapian::Query::OP_OR, terms.begin(), terms.end());
  return parsed;
}

}  // namespace nw::fulltext
