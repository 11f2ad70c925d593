#pragma once
// The front end of a provider: one statement of a dialect in, the SQLite statement that
// gives the same result out. Translations are cached by dialect, schema and statement
// text, since the component sends the same texts again and again.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/sql/dialect.h"
#include "platform/sql/rewrite.h"
#include "platform/sql/schema.h"

namespace nw::sql {

struct Translation {
  std::string sql;           // empty when the statement has nothing to run ("set rowcount 0")
  ResultKinds result_kinds;  // see rewrite.h
};

// Throws sql::Error when the statement does not parse in its dialect or holds a construct
// that cannot be carried over unchanged in meaning.
Translation Translate(Dialect dialect, std::string_view statement, const Schema& schema);

// A bounded, thread-safe cache of translations. The schema key tells apart databases whose
// columns differ, since a translation reads the declared column kinds.
class TranslationCache {
 public:
  explicit TranslationCache(size_t capacity);
  TranslationCache(const TranslationCache&) = delete;
  TranslationCache& operator=(const TranslationCache&) = delete;

  // The process-wide cache the providers share.
  static TranslationCache& Shared();

  // Failures are not cached: they throw each time.
  std::shared_ptr<const Translation> Get(Dialect dialect, uint64_t schema_key, std::string_view statement,
                                         const Schema& schema);
  size_t size() const;

 private:
  using Lru = std::list<std::pair<std::string, std::shared_ptr<const Translation>>>;
  const size_t capacity_;
  mutable std::mutex mu_;
  Lru lru_;  // most recent first
  std::unordered_map<std::string_view, Lru::iterator> index_;
};

}  // namespace nw::sql
