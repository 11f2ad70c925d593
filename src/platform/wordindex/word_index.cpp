#include "platform/wordindex/word_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "platform/recfile/admin.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/wordindex/index_layout.h"
#include "platform/wordindex/noise.h"
#include "platform/wordindex/tokenize.h"

namespace nw::wordindex {
namespace {

using recfile::FCB;
using Hits = std::vector<int32_t>;

constexpr int16_t kEngineFailed = -2;
constexpr int16_t kNotOpen = -3;
constexpr int16_t kTooFewResults = -4;
constexpr int16_t kBadField = -5;
constexpr size_t kMaxPrefixWords = 10000;
constexpr int kThesWordLength = 15;
constexpr int kThesEquivalentsOffset = 15;
constexpr int kThesEquivalentsLength = 60;

struct Term {
  std::vector<std::string> alternatives;
  bool prefix = false;
};

struct Node {
  enum Kind { kNeutral, kSearch, kAnd, kOr, kNot } kind = kNeutral;
  int field = 0;
  bool phrase = false;
  std::vector<Term> terms;
  std::shared_ptr<const Node> left;
  std::shared_ptr<const Node> right;
};

using SharedHits = std::shared_ptr<const Hits>;

// The buffers of released hit lists, handed to the next searches: a search fills memory
// already faulted in and hands its list on without a copy, instead of fresh pages (a common
// word's list is over half a megabyte) at every estimate. A list may be released on any thread.
class SpareBuffers {
 public:
  static Hits Take() {
    SpareBuffers& s = Get();
    const std::lock_guard lock(s.mutex_);
    if (s.spare_.empty()) return {};
    Hits h = std::move(s.spare_.back());
    s.spare_.pop_back();
    h.clear();
    return h;
  }
  static void Give(Hits&& h) {
    // An estimate holds a list and the next one's is gathered before it is released: two
    // cover a search; huge ones are let go.
    constexpr size_t kKept = 2;
    constexpr size_t kKeptPostings = size_t{1} << 22;
    if (h.capacity() == 0 || h.capacity() > kKeptPostings) return;
    SpareBuffers& s = Get();
    const std::lock_guard lock(s.mutex_);
    if (s.spare_.size() < kKept) s.spare_.push_back(std::move(h));
  }

 private:
  // Never destroyed: lists may be released while the process ends.
  static SpareBuffers& Get() {
    static auto* s = new SpareBuffers;
    return *s;
  }
  std::mutex mutex_;
  std::vector<Hits> spare_;
};

// A list shared by the search stack and the hit lists made from it; its buffer goes back to
// the spares when the last holder lets it go.
SharedHits Share(Hits&& h) {
  return std::shared_ptr<Hits>(new Hits(std::move(h)), [](Hits* p) {
    SpareBuffers::Give(std::move(*p));
    delete p;
  });
}

struct Result {
  std::shared_ptr<const Node> node;
  SharedHits hits;
};

// The settings that make a word significant: it is important, or neither a stop word nor
// shorter than the least length.
struct Significance {
  std::set<std::string> important;
  std::shared_ptr<const NoiseSet> noise;
  int16_t min_length = 0;

  bool operator()(const std::string& word) const {
    if (important.count(word)) return true;
    if (noise && noise->find(word) != noise->end()) return false;
    return min_length <= 1 || word.size() >= static_cast<size_t>(min_length);
  }
};

struct State {
  bool open = false;
  FCB matr{};
  FCB word{};
  FCB thes{};
  int16_t prefix_search = 0;
  int16_t synonyms = 0;
  int32_t start = 0;
  Significance words;  // its stop words are taken afresh by each search
  std::vector<Result> stack;
  HitListPtr current;
};

thread_local State t;

class StoreFailure {
 public:
  explicit StoreFailure(int16_t status) : status_(status) {}
  int16_t code() const { return status_ == recfile::kNotOpen ? kNotOpen : kEngineFailed; }

 private:
  int16_t status_;
};

void Put(FCB& f, int offset, int length, const std::string& text) {
  std::memset(f.Buffer + offset, ' ', static_cast<size_t>(length));
  std::memcpy(f.Buffer + offset, text.data(), std::min<size_t>(text.size(), length));
}

std::string Field(const FCB& f, int offset, int length) {
  return std::string(f.Buffer + offset, static_cast<size_t>(length));
}

// A field read where it lies in the record buffer, valid until the buffer is read again.
std::string_view FieldView(const FCB& f, int offset, int length) {
  return std::string_view(f.Buffer + offset, static_cast<size_t>(length));
}

// THES equivalents of a word; words longer than the THES key have none.
std::vector<std::string> Equivalents(const std::string& word) {
  if (word.size() > static_cast<size_t>(kThesWordLength)) return {};
  Put(t.thes, 0, kThesWordLength, word);
  int16_t st = recfile::io_read(t.thes, 0, 0);
  if (st == recfile::kNotFound) return {};
  if (st != recfile::kOk) throw StoreFailure(st);
  std::vector<std::string> out;
  for (Token& tok : Tokenize(Field(t.thes, kThesEquivalentsOffset, kThesEquivalentsLength))) {
    out.push_back(std::move(tok.word));
  }
  return out;
}

// Word numbers of a word, or of every word beginning with a prefix.
std::vector<int32_t> WordNumbers(const std::string& word, bool prefix) {
  std::vector<int32_t> numbers;
  Put(t.word, kWordOffset, kWordLength, word);
  if (!prefix) {
    int16_t st = recfile::io_read(t.word, 0, 0);
    if (st == recfile::kNotFound) return numbers;
    if (st != recfile::kOk) throw StoreFailure(st);
    int32_t n = Number(Field(t.word, kWordNumberOffset, kWordNumberLength));
    if (n > 0) numbers.push_back(n);
    return numbers;
  }
  int16_t st = recfile::io_start(t.word, 0, 0, 1);
  if (st != recfile::kOk) throw StoreFailure(st);
  while ((st = recfile::io_next(t.word, 0)) == recfile::kOk) {
    if (Field(t.word, kWordOffset, static_cast<int>(word.size())) != word) break;
    int32_t n = Number(Field(t.word, kWordNumberOffset, kWordNumberLength));
    if (n > 0) numbers.push_back(n);
    if (numbers.size() >= kMaxPrefixWords) break;
  }
  recfile::io_endstart(t.word);
  if (st != recfile::kOk && st != recfile::kEndOfScan) throw StoreFailure(st);
  return numbers;
}

void AddPostings(int32_t number, int field, Hits* out) {
  Put(t.matr, kMatrWordOffset, kMatrWordLength, Base36(number));
  Put(t.matr, kMatrFieldOffset, 1, std::to_string(field));
  Put(t.matr, kMatrBlockOffset, kMatrBlockLength, std::string(kMatrBlockLength, '0'));
  // The scan keeps to this word and field (the key's first bytes), so its read-ahead never
  // fetches the next word's blocks.
  int16_t st = recfile::io_startPrefix(t.matr, 0, kMatrWordLength + 1);
  if (st == recfile::kOk) st = recfile::io_start(t.matr, 0, 0, 1 | 1024);
  if (st != recfile::kOk) throw StoreFailure(st);
  // The postings are decoded where they lie in the block: a block holds up to 125 of them.
  while ((st = recfile::io_next(t.matr, 0)) == recfile::kOk) {
    int32_t count = std::min(Number(FieldView(t.matr, kMatrCountOffset, kMatrCountLength)),
                             kPostingsPerBlock);
    for (int i = 0; i < count; ++i) {
      int32_t n = Number(FieldView(t.matr, kMatrPostingsOffset + i * kPostingLength, kPostingLength));
      if (n > 0) out->push_back(n);
    }
  }
  recfile::io_endstart(t.matr);
  if (st != recfile::kOk && st != recfile::kEndOfScan) throw StoreFailure(st);
}

Hits TermHits(const Term& term, int field) {
  Hits gathered = SpareBuffers::Take();
  for (const std::string& alt : term.alternatives) {
    for (int32_t number : WordNumbers(alt, term.prefix)) AddPostings(number, field, &gathered);
  }
  // One word's postings come in order already: only a merge of several needs the sort.
  if (std::adjacent_find(gathered.begin(), gathered.end(), std::greater_equal<>()) != gathered.end()) {
    std::sort(gathered.begin(), gathered.end());
    gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
  }
  return gathered;
}

Hits Intersect(const Hits& a, const Hits& b) {
  Hits out = SpareBuffers::Take();
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

int16_t Combine(Node::Kind kind) {
  if (t.stack.size() < 2) return kTooFewResults;
  Result right = std::move(t.stack.back());
  t.stack.pop_back();
  Result left = std::move(t.stack.back());
  t.stack.pop_back();
  bool ln = left.node->kind == Node::kNeutral;
  bool rn = right.node->kind == Node::kNeutral;
  if (rn) {
    t.stack.push_back(std::move(left));  // x op neutral = x for AND, OR and NOT
    return 0;
  }
  if (ln) {
    if (kind == Node::kNot) {
      t.stack.push_back(std::move(left));  // neutral without x stays neutral
    } else {
      t.stack.push_back(std::move(right));
    }
    return 0;
  }
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->left = left.node;
  node->right = right.node;
  const Hits& a = *left.hits;
  const Hits& b = *right.hits;
  Hits out = SpareBuffers::Take();
  if (kind == Node::kAnd) {
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  } else if (kind == Node::kOr) {
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  } else {
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  }
  t.stack.push_back(Result{node, Share(std::move(out))});
  return 0;
}

bool TermMatches(const Term& term, const std::string& word) {
  for (const std::string& alt : term.alternatives) {
    if (term.prefix ? word.compare(0, alt.size(), alt) == 0 : word == alt) return true;
  }
  return false;
}

bool Matches(const Node& node, const std::vector<std::string> (&parts)[4], const Significance& significant) {
  switch (node.kind) {
    case Node::kNeutral:
      return true;
    case Node::kAnd:
      return Matches(*node.left, parts, significant) && Matches(*node.right, parts, significant);
    case Node::kOr:
      return Matches(*node.left, parts, significant) || Matches(*node.right, parts, significant);
    case Node::kNot:
      return Matches(*node.left, parts, significant) && !Matches(*node.right, parts, significant);
    case Node::kSearch:
      break;
  }
  const std::vector<std::string>& words = parts[node.field];
  if (!node.phrase) {
    for (const Term& term : node.terms) {
      if (std::none_of(words.begin(), words.end(),
                       [&](const std::string& w) { return TermMatches(term, w); })) {
        return false;
      }
    }
    return true;
  }
  // A phrase: its words next to each other once the insignificant words are left out.
  std::vector<std::string> sig;
  for (const std::string& w : words) {
    if (significant(w)) sig.push_back(w);
  }
  const size_t n = node.terms.size();
  for (size_t i = 0; i + n <= sig.size(); ++i) {
    size_t k = 0;
    while (k < n && TermMatches(node.terms[k], sig[i + k])) ++k;
    if (k == n) return true;
  }
  return false;
}

}  // namespace

struct HitList {
  std::shared_ptr<const Node> request;
  // The hits from `first` on: the search's own list, shared rather than copied.
  SharedHits all;
  size_t first = 0;
  Significance words;
};

int16_t index_open(FCB& matr, FCB& word, FCB& thes) {
  if (!recfile::SameLocation(matr, word) || !recfile::SameLocation(matr, thes)) {
    t.open = false;
    return recfile::kNotOpen;
  }
  t.matr = matr;
  t.word = word;
  t.thes = thes;
  t.open = true;
  t.stack.clear();
  return 0;
}

int16_t index_close() {
  t.open = false;
  t.stack.clear();
  return 0;
}

int16_t clear_important() {
  t.words.important.clear();
  return 0;
}

int16_t index_important(const std::string& word) {
  std::string w = NormalizeWord(word);
  if (!w.empty()) t.words.important.insert(std::move(w));
  return 0;
}

int16_t index_option(int16_t a, int16_t b, int16_t c, int16_t syn) {
  (void)b;
  t.prefix_search = a;
  t.words.min_length = c;
  t.synonyms = syn;
  return 0;
}

int16_t index_start(int32_t n) {
  t.stack.clear();
  t.start = n;
  return 0;
}

int16_t index_search(const std::string& text, int16_t field, int16_t phrase) {
  if (!t.open) return kNotOpen;
  if (field < 0 || field > 3) return kBadField;
  // The search's WORD, THES and MATR reads see one snapshot and pay for one.
  const recfile::ReadSnapshot reads(t.matr);
  auto node = std::make_shared<Node>();
  node->kind = Node::kSearch;
  node->field = field;
  node->phrase = phrase != 0;
  t.words.noise = NoiseWords();
  for (Token& tok : Tokenize(text, t.prefix_search == 1 && !node->phrase)) {
    if (!t.words(tok.word)) continue;
    Term term;
    term.prefix = tok.prefix;
    term.alternatives.push_back(tok.word);
    node->terms.push_back(std::move(term));
  }
  if (node->terms.empty()) {
    t.stack.push_back(Result{std::make_shared<Node>(), Share({})});
    return 0;
  }
  Hits found;
  try {
    if (t.synonyms != 0 && !node->phrase) {
      for (Term& term : node->terms) {
        if (term.prefix) continue;
        for (std::string& eq : Equivalents(term.alternatives.front())) {
          if (std::find(term.alternatives.begin(), term.alternatives.end(), eq) ==
              term.alternatives.end()) {
            term.alternatives.push_back(std::move(eq));
          }
        }
      }
    }
    for (size_t i = 0; i < node->terms.size(); ++i) {
      Hits hits = TermHits(node->terms[i], field);
      if (i == 0) {
        found = std::move(hits);
      } else {
        Hits both = Intersect(found, hits);
        SpareBuffers::Give(std::move(found));
        SpareBuffers::Give(std::move(hits));
        found = std::move(both);
      }
      if (found.empty()) break;
    }
  } catch (const StoreFailure& failure) {
    return failure.code();
  }
  t.stack.push_back(Result{node, Share(std::move(found))});
  return 0;
}

int16_t index_and() { return Combine(Node::kAnd); }
int16_t index_or() { return Combine(Node::kOr); }
int16_t index_not() { return Combine(Node::kNot); }

int16_t index_estimate(int32_t& count) {
  auto list = std::make_shared<HitList>();
  list->words = t.words;
  list->words.noise = NoiseWords();
  if (t.stack.empty() || t.stack.back().node->kind == Node::kNeutral) {
    list->request = std::make_shared<Node>();
    t.current = std::move(list);
    return -1;
  }
  const Result& top = t.stack.back();
  list->request = top.node;
  list->all = top.hits;
  const Hits& hits = *list->all;
  list->first = static_cast<size_t>(std::lower_bound(hits.begin(), hits.end(), t.start) - hits.begin());
  count = static_cast<int32_t>(hits.size() - list->first);
  t.current = std::move(list);
  return 0;
}

int16_t index_next(int32_t& pos) { return index_next(t.current, pos); }

int16_t index_check(const std::string& text) { return index_check(t.current, text); }

HitListPtr index_hits() { return t.current; }

int16_t index_next(const HitListPtr& list, int32_t& pos) {
  if (!list || !list->all) {
    pos = 0;
    return 0;
  }
  // A walk asks for the hit after the one it was given last: the thread remembers where that
  // was, so a walk costs a step per hit instead of a search. The hint is checked against the
  // list's own contents, so a stale one only costs the search.
  struct Walk {
    const HitList* list = nullptr;
    size_t next = 0;
  };
  thread_local Walk walk;
  const std::vector<int32_t>& hits = *list->all;
  const size_t first = list->first;
  size_t i;
  if (walk.list == list.get() && walk.next > first && walk.next <= hits.size() && hits[walk.next - 1] == pos) {
    i = walk.next;
    while (i < hits.size() && hits[i] <= pos) ++i;
  } else {
    i = static_cast<size_t>(std::upper_bound(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), pos) -
                            hits.begin());
  }
  pos = i == hits.size() ? 0 : hits[i];
  walk = {list.get(), i + 1};
  return 0;
}

int16_t index_check(const HitListPtr& list, const std::string& text) {
  if (!list || !list->request) return kNotOpen;
  std::vector<std::string> parts[4];
  int field = -1;
  size_t begin = 0;
  auto flush = [&](size_t end) {
    if (field < 0) return;
    for (Token& tok : Tokenize(std::string_view(text).substr(begin, end - begin))) {
      parts[field].push_back(std::move(tok.word));
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 1 && c <= 4) {
      flush(i);
      field = c - 1;
      begin = i + 1;
    }
  }
  flush(text.size());
  return Matches(*list->request, parts, list->words) ? 1 : 0;
}

}  // namespace nw::wordindex
