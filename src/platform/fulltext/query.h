#pragma once
// The two query languages of the engine. A find query holds words, "phrases", AND, OR, NOT,
// parentheses and prefix wildcards (word*); an English query is plain language whose stop
// words are dropped. Parsing yields the Xapian query and the word forms that count as hits
// when a document is shown.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <xapian.h>

namespace nw::fulltext {

// The terms a document's words are compared with to mark hits. Terms under NOT are left out.
struct HitPattern {
  std::unordered_set<std::string> words;          // exact terms
  std::unordered_set<std::string> stems;          // stemmed terms, with their prefix
  std::vector<std::string> prefixes;              // wildcards: exact terms starting so
  std::vector<std::vector<std::string>> phrases;  // exact terms in a row
};

struct ParsedQuery {
  Xapian::Query query;
  HitPattern hits;
};

// The database to be searched gives wildcards their words, and words how many documents hold
// them: a query searches at most 1,000 terms (a phrase or a compound counts its words, a
// wildcard the words it stands for), each distinct part once and counted once, and fails when
// its match would read more of the index than a search may.

// conflate: single words match every form with the same stem; otherwise words match as typed.
// Phrases and wildcards always match words as typed. On a syntax error, *error says why.
std::optional<ParsedQuery> ParseFindQuery(std::string_view text, bool conflate, const Xapian::Database& db,
                                          std::string* error);

// Natural language: the words that are not stop words, ORed, with conflation.
std::optional<ParsedQuery> ParseEnglishQuery(std::string_view text, const Xapian::Database& db, std::string* error);

}  // namespace nw::fulltext
