/*
 * Parses a statement, rewrites it against the schema and prints it as SQLite text, keeping results
 * in a least-recently-used cache. A hit moves its entry to the front of a list; a miss translates,
 * inserts there and trims the back. The list owns the key strings and the index only views them,
 * so both change together under one mutex.
 */
#include "platform/sql/translator.h"

#include "platform/sql/flat_subselects.h"
#include "platform/sql/parser.h"
#include "platform/sql/printer.h"

namespace nw::sql {

Translation Translate(Dialect dialect, std::string_view statement, const Schema& schema) {
  Statement st = Parse(dialect, statement);
  Translation out;
  out.result_kinds = Rewrite(dialect, schema, st);
  out.sql = Print(st, SubselectsToHoist(st, schema));
  return out;
}

// A capacity of 0 becomes 1, or the trimming loop would drop each entry just added.
TranslationCache::TranslationCache(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

TranslationCache& TranslationCache::Shared() {
  static TranslationCache cache(4096);
  return cache;
}

std::shared_ptr<const Translation> TranslationCache::Get(Dialect dialect, uint64_t schema_key,
                                                         std::string_view statement, const Schema& schema) {
  std::string key;
  key.reserve(statement.size() + 9);
  key.push_back(dialect == Dialect::kSqlServer ? 'S' : 'O');
  // Eight bytes, lowest first: with the dialect letter the prefix is always 9 bytes, so different
  // inputs never share a key.
  for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>((schema_key >> (8 * i)) & 0xFF));
  key.append(statement);
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = index_.find(key);
    if (it != index_.end()) {
      lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->second;
    }
  }
  // Translate outside the lock; a race only translates the same text twice.
  auto translation = std::make_shared<const Translation>(Translate(dialect, statement, schema));
  std::lock_guard<std::mutex> lock(mu_);
  auto it = index_.find(key);
  if (it != index_.end()) return it->second->second;
  lru_.emplace_front(std::move(key), translation);
  // The view must point into the list node, since key has been moved from; splicing keeps nodes in
  // place.
  index_.emplace(lru_.front().first, lru_.begin());
  while (lru_.size() > capacity_) {
    // Index first: its view reads the string that pop_back frees.
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return translation;
}

size_t TranslationCache::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lru_.size();
}

}  // namespace nw::sql
