#include "platform/fulltext/query.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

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
// Terms a query may search: a phrase or a compound counts its words, a wildcard the words it
// stands for. The matcher's work on a long OR grows faster than the query, and a search box
// never needs more.
constexpr std::size_t kMaxTerms = 1000;
constexpr const char* kTooManyTerms = "The query has more than 1000 words to search for.";
// Postings the match may read: a hundred per document of the index, so that no query takes
// the engine more than about a second on 50,000 documents; small indexes get the floor. A
// phrase's candidate (a document holding all its words) costs about six postings to check,
// and one more per word: reading a position list is what a posting costs, and a candidate
// that holds the phrase stops at its first match.
constexpr std::uint64_t kWorkPerDocument = 100;
constexpr std::uint64_t kLeastWork = 100000;
constexpr std::uint64_t kPhraseWork = 6;
constexpr const char* kTooCostly =
    "The query asks too much of the index: it searches too many words or phrases that most documents hold.";

bool IsStopWord(std::string_view term) {
  return std::find(kStopWords.begin(), kStopWords.end(), term) != kStopWords.end();
}

std::uint64_t WorkAllowed(const Xapian::Database& db) {
  return std::max<std::uint64_t>(kLeastWork, kWorkPerDocument * db.get_doccount());
}

// The words of text, counted up to one past most.
std::size_t CountWords(std::string_view text, std::size_t most) {
  std::size_t count = 0, pos = 0;
  while (count <= most && NextWord(text, &pos)) ++count;
  return count;
}

enum class TokenKind { kWord, kPhrase, kAnd, kOr, kNot, kOpen, kClose, kEnd };

struct Token {
  TokenKind kind;
  std::string_view text;  // of the query
  bool wildcard = false;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads tokens one at a time, so that a query of any length costs no more memory than its
// text. Runs of punctuation alone carry no word and are left out.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) { Advance(); }
  const Token& Peek() const { return token_; }
  Token Next() {
    Token token = token_;
    Advance();
    return token;
  }

 private:
  void Advance() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (IsBlank(c)) {
        ++pos_;
      } else if (c == '(' || c == ')') {
        ++pos_;
        token_ = {c == '(' ? TokenKind::kOpen : TokenKind::kClose, {}};
        return;
      } else if (c == '"') {
        // Quotes are paired before parsing starts.
        std::size_t close = text_.find('"', pos_ + 1);
        std::string_view inner = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        if (CountWords(inner, 0) > 0) {
          token_ = {TokenKind::kPhrase, inner};
          return;
        }
      } else {
        std::size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '(' && text_[pos_] != ')' &&
               text_[pos_] != '"') {
          ++pos_;
        }
        std::string_view run = text_.substr(start, pos_ - start);
        if (run == "AND" || run == "OR" || run == "NOT") {
          token_ = {run == "AND" ? TokenKind::kAnd : run == "OR" ? TokenKind::kOr : TokenKind::kNot, {}};
          return;
        }
        if (CountWords(run, 0) > 0) {
          bool wildcard = run.back() == '*';
          while (!run.empty() && run.back() == '*') run.remove_suffix(1);
          token_ = {TokenKind::kWord, run, wildcard && CountWords(run, 1) == 1};
          return;
        }
      }
    }
    token_ = {TokenKind::kEnd, {}};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Token token_{TokenKind::kEnd, {}};
};

// A part of the query. Equal parts get the same id, so a part repeated is searched once; work
// is what the part's match may read, lists the posting lists it walks.
struct Node {
  Xapian::Query query;
  bool negated = false;
  std::size_t id = 0;
  std::uint64_t work = 0;
  std::uint64_t lists = 1;
};

// An AND walks its rarest part and skips the others' lists to each candidate.
std::uint64_t SkipWork(std::uint64_t candidates, const Node& part) {
  return std::min(part.work, candidates * part.lists);
}

// Xapian's shared MatchAll object counts references without atomics, and threads parse at
// the same time, so every query gets its own.
Xapian::Query MatchAll() { return Xapian::Query(std::string()); }

class FindParser {
 public:
  FindParser(std::string_view text, bool conflate, const Xapian::Database& db)
      : lexer_(text), conflate_(conflate), db_(db), documents_(db.get_doccount()) {}

  std::optional<ParsedQuery> Parse(std::string* error) {
    if (Peek() == TokenKind::kEnd) {
      *error = "The query has no words to search for.";
      return std::nullopt;
    }
    std::optional<Node> node = ParseOr();
    if (node && Peek() != TokenKind::kEnd) Fail("The query has a ')' without its '('.");
    if (node && error_.empty()) {
      *node = Positive(*node);
      if (node->work > WorkAllowed(db_)) Fail(kTooCostly);
    }
    if (!node || !error_.empty()) {
      *error = error_;
      return std::nullopt;
    }
    return ParsedQuery{node->query, std::move(hits_)};
  }

 private:
  TokenKind Peek() const { return lexer_.Peek().kind; }
  void Skip() { lexer_.Next(); }
  bool StartsOperand() const {
    TokenKind k = Peek();
    return k == TokenKind::kWord || k == TokenKind::kPhrase || k == TokenKind::kNot ||
           k == TokenKind::kOpen;
  }
  std::nullopt_t Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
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

  std::size_t Id(std::string key) { return ids_.emplace(std::move(key), ids_.size()).first->second; }

  Node Positive(const Node& node) {
    if (!node.negated) return node;
    return Node{Xapian::Query(Xapian::Query::OP_AND_NOT, MatchAll(), node.query), false,
                Id("!" + std::to_string(node.id)), documents_ + SkipWork(documents_, node), node.lists + 1};
  }

  // The parts joined by op, each distinct part once, in the order they came.
  Node Join(Xapian::Query::op op, char tag, const std::vector<Node>& parts) {
    std::vector<const Node*> distinct;
    std::set<std::size_t> ids;
    for (const Node& part : parts) {
      if (ids.insert(part.id).second) distinct.push_back(&part);
    }
    if (distinct.size() == 1) return *distinct.front();
    std::string key(1, tag);
    for (std::size_t id : ids) key += std::to_string(id) + ",";
    std::vector<Xapian::Query> queries;
    std::uint64_t least = distinct.front()->work, work = 0, lists = 0;
    for (const Node* part : distinct) least = std::min(least, part->work);
    for (const Node* part : distinct) {
      queries.push_back(part->query);
      work += op == Xapian::Query::OP_AND ? SkipWork(least, *part) : part->work;
      lists += part->lists;
    }
    return Node{Xapian::Query(op, queries.begin(), queries.end()), false, Id(std::move(key)), work, lists};
  }

  // A part repeated is kept once as it is read, so a long repetition holds no more than the part.
  std::optional<Node> ParseOr() {
    std::vector<Node> parts;
    std::set<std::size_t> seen;
    bool first = true;
    do {
      if (!first) Skip();
      first = false;
      if (!StartsOperand()) return Unexpected();
      std::optional<Node> part = ParseAnd();
      if (!part) return std::nullopt;
      Node positive = Positive(*part);
      if (seen.insert(positive.id).second) parts.push_back(std::move(positive));
    } while (Peek() == TokenKind::kOr);
    if (parts.size() == 1) return parts.front();
    return Join(Xapian::Query::OP_OR, '|', parts);
  }

  // Words side by side must all be present, as with AND.
  std::optional<Node> ParseAnd() {
    std::vector<Node> parts;
    std::set<std::pair<std::size_t, bool>> seen;
    while (true) {
      if (Peek() == TokenKind::kAnd) {
        if (parts.empty()) return Unexpected();
        Skip();
        if (!StartsOperand()) return Unexpected();
      } else if (!StartsOperand()) {
        break;
      }
      std::optional<Node> part = ParseUnary();
      if (!part) return std::nullopt;
      if (seen.emplace(part->id, part->negated).second) parts.push_back(std::move(*part));
    }
    if (parts.size() == 1) return parts.front();
    std::vector<Node> wanted, unwanted;
    for (Node& part : parts) {
      const bool negated = part.negated;
      part.negated = false;
      (negated ? unwanted : wanted).push_back(std::move(part));
    }
    if (wanted.empty()) {
      Node excluded = Join(Xapian::Query::OP_OR, '|', unwanted);
      excluded.negated = true;
      return excluded;
    }
    Node required = Join(Xapian::Query::OP_AND, '&', wanted);
    if (unwanted.empty()) return required;
    Node excluded = Join(Xapian::Query::OP_OR, '|', unwanted);
    return Node{Xapian::Query(Xapian::Query::OP_AND_NOT, required.query, excluded.query), false,
                Id("-" + std::to_string(required.id) + "," + std::to_string(excluded.id)),
                required.work + SkipWork(required.work, excluded), required.lists + excluded.lists};
  }

  // A run of NOTs is counted, not recursed into; parentheses nest at most kMaxNesting deep,
  // since queries come straight from a search form.
  std::optional<Node> ParseUnary() {
    int nots = 0;
    while (Peek() == TokenKind::kNot) {
      Skip();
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
      Skip();
      if (Peek() == TokenKind::kClose) return Fail("The query has empty parentheses.");
      if (depth_ == kMaxNesting) return Fail("The query nests parentheses too deeply.");
      ++depth_;
      std::optional<Node> inner = ParseOr();
      --depth_;
      if (!inner) return std::nullopt;
      if (Peek() != TokenKind::kClose) return Fail("The query has a '(' without its ')'.");
      Skip();
      return inner;
    }
    const Token token = lexer_.Next();
    // One part that alone holds more words than a query may fails before they are read.
    if (CountWords(token.text, kMaxTerms) > kMaxTerms) return Fail(kTooManyTerms);
    return Leaf(token);
  }

  // A word, phrase or wildcard; its words count against the cap the first time it comes.
  std::optional<Node> Leaf(const Token& token) {
    // The same text in the same form again, its words already hits where they count: the part
    // as it was built, so a long repetition costs little more than reading it.
    std::unordered_map<std::string_view, Built*>& typed =
        typed_[token.wildcard ? 1 : token.kind == TokenKind::kPhrase ? 2 : 0];
    if (auto seen = typed.find(token.text);
        seen != typed.end() && (negations_ % 2 == 1 || seen->second->hits)) {
      return seen->second->node;
    }
    const std::vector<WordSpan> words = Words(token.text);
    std::vector<std::string> terms;
    for (const WordSpan& w : words) {
      terms.push_back(w.length > kMaxWordLength ? std::string() : Term(token.text.substr(w.begin, w.length)));
    }
    const bool nothing = std::any_of(terms.begin(), terms.end(), [](const std::string& t) { return t.empty(); });
    const bool stemmed = conflate_ && token.kind == TokenKind::kWord && !token.wildcard && terms.size() == 1;
    std::string key;
    if (nothing) {
      key = "0" + std::string(token.text);
    } else if (terms.size() > 1) {
      key = "p";
      for (const std::string& term : terms) (key += term) += '\0';
    } else {
      key = (token.wildcard ? "*" : "t") + (stemmed ? Stem(terms.front()) : terms.front());
    }
    auto known = leaves_.find(key);
    if (known == leaves_.end()) {
      std::optional<Node> node = NewLeaf(token, words, terms, key, nothing);
      if (!node) return std::nullopt;
      known = leaves_.emplace(key, Built{*node, false}).first;
    }
    Built& built = known->second;
    if (negations_ % 2 == 0 && !nothing && !built.hits) {
      built.hits = true;
      if (token.wildcard) hits_.prefixes.push_back(terms.front());
      else if (terms.size() > 1) hits_.phrases.push_back(terms);
      else (stemmed ? hits_.stems : hits_.words).insert(key.substr(1));
    }
    typed.emplace(token.text, &built);
    return built.node;
  }

  // A word's stem, worked out once however often the word comes.
  const std::string& Stem(const std::string& term) {
    auto known = stems_.find(term);
    if (known == stems_.end()) known = stems_.emplace(term, StemTerm(term)).first;
    return known->second;
  }

  std::optional<Node> NewLeaf(const Token& token, const std::vector<WordSpan>& words,
                              const std::vector<std::string>& terms, const std::string& key, bool nothing) {
    if (token.wildcard && !nothing && terms.size() == 1) {
      return Wildcard(token.text.substr(words[0].begin, words[0].length), terms.front());
    }
    terms_ += terms.size();
    if (terms_ > kMaxTerms) return Fail(kTooManyTerms);
    if (nothing) return Node{Xapian::Query::MatchNothing, false, Id("0"), 0};
    if (terms.size() == 1) {
      const std::string term = key.substr(1);
      return Node{Xapian::Query(term), false, Id(key), db_.get_termfreq(term)};
    }
    std::uint64_t candidates = documents_;
    for (const std::string& term : terms) candidates = std::min<std::uint64_t>(candidates, db_.get_termfreq(term));
    return Node{Xapian::Query(Xapian::Query::OP_PHRASE, terms.begin(), terms.end()), false, Id(key),
                (kPhraseWork + terms.size()) * candidates, terms.size()};
  }

  // The index's words starting so, each counted as a word of the query in place of the
  // wildcard's own.
  std::optional<Node> Wildcard(std::string_view typed, const std::string& prefix) {
    const std::size_t before = terms_;
    std::vector<std::string> expansion;
    std::uint64_t work = 0;
    for (auto it = db_.allterms_begin(prefix); it != db_.allterms_end(prefix); ++it) {
      expansion.push_back(*it);
      work += it.get_termfreq();
      if (expansion.size() > kMaxTerms) {
        return Fail("The wildcard " + std::string(typed) + "* stands for more than " + std::to_string(kMaxTerms) +
                    " words of the index; give more of the word.");
      }
      if (before + expansion.size() > kMaxTerms) return Fail(kTooManyTerms);
    }
    terms_ = before + std::max<std::size_t>(expansion.size(), 1);
    if (terms_ > kMaxTerms) return Fail(kTooManyTerms);
    if (expansion.empty()) return Node{Xapian::Query::MatchNothing, false, Id("0"), 0};
    return Node{Xapian::Query(Xapian::Query::OP_SYNONYM, expansion.begin(), expansion.end()), false,
                Id("*" + prefix), work, expansion.size()};
  }

  Lexer lexer_;
  bool conflate_;
  const Xapian::Database& db_;
  std::uint64_t documents_;
  int negations_ = 0;
  int depth_ = 0;
  std::size_t terms_ = 0;
  std::map<std::string, std::size_t> ids_;
  // A leaf built once, and whether its words are in hits_ yet.
  struct Built {
    Node node;
    bool hits;
  };
  std::unordered_map<std::string, Built> leaves_;  // by their key
  std::unordered_map<std::string_view, Built*> typed_[3];  // by the text of a word, wildcard, phrase
  std::unordered_map<std::string, std::string> stems_;
  HitPattern hits_;
  std::string error_;
};

}  // namespace

std::optional<ParsedQuery> ParseFindQuery(std::string_view text, bool conflate, const Xapian::Database& db,
                                          std::string* error) {
  if (std::count(text.begin(), text.end(), '"') % 2 == 1) {
    *error = "The query has a phrase without its closing quote.";
    return std::nullopt;
  }
  return FindParser(text, conflate, db).Parse(error);
}

std::optional<ParsedQuery> ParseEnglishQuery(std::string_view text, const Xapian::Database& db, std::string* error) {
  ParsedQuery parsed;
  std::vector<Xapian::Query> terms;
  std::size_t words = 0, pos = 0;
  std::uint64_t work = 0;
  std::unordered_set<std::string> seen;
  while (std::optional<WordSpan> w = NextWord(text, &pos)) {
    if (w->length > kMaxWordLength) continue;
    std::string term = Term(text.substr(w->begin, w->length));
    if (IsStopWord(term) || !seen.insert(term).second) continue;
    // A word repeated is searched, and counted, once.
    std::string stem = StemTerm(term);
    if (!parsed.hits.stems.insert(stem).second) continue;
    if (++words > kMaxTerms) {
      *error = kTooManyTerms;
      return std::nullopt;
    }
    work += db.get_termfreq(stem);
    terms.emplace_back(stem);
  }
  if (terms.empty()) {
    *error = "The query has no words to search for.";
    return std::nullopt;
  }
  if (work > WorkAllowed(db)) {
    *error = kTooCostly;
    return std::nullopt;
  }
  parsed.query = Xapian::Query(Xapian::Query::OP_OR, terms.begin(), terms.end());
  return parsed;
}

}  // namespace nw::fulltext
