// The word-index hit estimates: six members of one protocol, each a row of data, with the two
// ways of making search lines (word sets joined by an operator; the document groups).
#include <optional>
#include <string>

#include "automation/convert.h"
#include "calvexinary/zelole.h"
#include "component/failure.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "native_search/record_kinds.h"
#include "platform/host/event_log.h"
#include "platform/wordindex/word_index.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw {

namespace native_search {

// How one estimate differs from the others.
struct EstimateMember {
  const char* name;           // in its messages
  bool boxes;                 // the box set, then the search set of the standard location
  int16_t field;              // the word-index field of its lines (documents: the abstracts)
  int16_t phrase;             // 0 words, -1 a phrase
  recordfiles::Field start;   // its start number in CONF "C00"
  bool synonyms;              // CInt(vntUseSyn); 0 without
  const char* event_line;     // a warning entry on every call, or none
  const char* nothing_found;  // the advisory when there is no hit
};

}  // namespace native_search

namespace {

using native_search::EstimateMember;
using recordfiles::Field;

constexpr int16_t kAbstractField = 1;
constexpr int16_t kAuthorField = 2;
constexpr int16_t kNoSignificantWords = -1;
constexpr int16_t kEngineFailed = -2;
constexpr int16_t kEngineNotOpen = -3;
constexpr int kImportantWords = 30;

constexpr const char* kNoMatch = "No record was found to match the search criteria";
constexpr const char* kNoPhrase = "No record was found with a matching phrase";

constexpr EstimateMember kFileText{"GetFileTextEstimate", false, 0, 0, Field::CONF_51_8, true, nullptr, kNoMatch};
constexpr EstimateMember kBoxText{"GetBoxTextEstimate", true, 3, 0, Field::CONF_952_8, true,
                                  "DEBUG: GetBoxTextEstimate - InitStopWords", kNoMatch};
constexpr EstimateMember kDocText{"GetDocTextEstimate", false, kAbstractField, 0, Field::CONF_43_8, true, nullptr,
                                  kNoMatch};
constexpr EstimateMember kFilePhrase{"GetFilePhraseEstimate", false, 0, -1, Field::CONF_51_8, false,
                                     "DEBUG: GetFilePhraseEstimate - InitStopWords", kNoPhrase};
constexpr EstimateMember kBoxPhrase{"GetBoxPhraseEstimate", true, 3, -1, Field::CONF_952_8, false, nullptr, kNoPhrase};
constexpr EstimateMember kDocPhrase{"GetDocPhraseEstimate", false, kAbstractField, -1, Field::CONF_43_8, false,
                                    nullptr, kNoPhrase};

std::string ErrorIn(const EstimateMember& m, const std::string& detail) {
  return std::string("Error in ") + m.name + ": " + detail;
}

// The failure text of a search line's answer ("1st" or "2nd" line of its group); "" for 0.
std::string LineFailure(const EstimateMember& m, int16_t rc, const char* line) {
  if (rc == 0) return "";
  if (rc == kEngineFailed) return ErrorIn(m, std::string("Indexing engine failed on ") + line + " search line.");
  if (rc == kEngineNotOpen) return ErrorIn(m, std::string("Indexing engine is not open for ") + line + " search line.");
  return ErrorIn(m, std::string("Search failure in ") + line + " search line #" + std::to_string(rc));
}

struct Join {
  const char* name;
  int16_t (*combine)();
};
constexpr Join kJoins[] = {
    {"OR", wordindex::index_or}, {"AND", wordindex::index_and}, {"BUTNOT", wordindex::index_not}};

// Word set 1 always (a blank one is a neutral line); word set 2, when there is one and it is
// not blank, joined to it by the operator: OR, AND or BUTNOT in any case. Any other operator
// joins nothing, so the second line is what the estimate counts.
std::string SearchWordSets(const EstimateMember& m, int16_t field, const Variant& set1, const Variant* set2,
                           const Variant* op) {
  std::string failure = LineFailure(m, wordindex::index_search(CStr(set1), field, m.phrase), "1st");
  if (!failure.empty() || set2 == nullptr) return failure;
  const std::string second = CStr(*set2);
  if (IsBlank(second)) return "";
  failure = LineFailure(m, wordindex::index_search(second, field, m.phrase), "2nd");
  if (!failure.empty()) return failure;
  const std::string passed = UCase(CStr(*op));
  const Join* join = nullptr;
  for (const Join& j : kJoins) {
    if (passed == j.name) join = &j;
  }
  if (join == nullptr) return "";
  if (int16_t rc = join->combine(); rc != 0) {
    return ErrorIn(m, std::string("Index '") + join->name + "' failure #" + std::to_string(rc));
  }
  return "";
}

// The search lines of a file or box member.
std::function<std::string()> WordSets(const EstimateMember& m, const Variant& set1, const Variant* set2 = nullptr,
                                      const Variant* op = nullptr) {
  return [&m, &set1, set2, op] { return SearchWordSets(m, m.field, set1, set2, op); };
}

// vntGlobalSrch = 1 (True is -1).
bool IsOne(const Variant& v) {
  if (v.isString()) {
    std::optional<double> n = ParseNumber(v.str());
    return n && *n == 1;
  }
  return v.isNumber() && CDbl(v) == 1;
}

struct DocGroup {
  int16_t field;
  const Variant& first;
  const Variant* second;
  const Variant* op;
};

// The abstract and author groups, each taking part when its first set is not blank, joined by
// OR when vntGlobalSrch is 1 and by AND otherwise.
std::string SearchDocGroups(const EstimateMember& m, const DocGroup& abstract, const DocGroup& author,
                            const Variant& global) {
  int taking_part = 0;
  for (const DocGroup* g : {&abstract, &author}) {
    if (IsBlank(CStr(g->first))) continue;
    ++taking_part;
    std::string failure = SearchWordSets(m, g->field, g->first, g->second, g->op);
    if (!failure.empty()) return failure;
  }
  if (taking_part < 2) return "";
  if (IsOne(global)) {
    if (int16_t rc = wordindex::index_or(); rc != 0) return "Error -OR- failure " + std::to_string(rc);
  } else if (int16_t rc = wordindex::index_and(); rc != 0) {
    return "Error -AND- failure " + std::to_string(rc);
  }
  return "";
}

}  // namespace

void clsZELOLE::Estimate(const EstimateMember& m, const Variant* vntUseSyn, const std::function<std::string()>& search,
                         Variant& vntEstimate, Variant& vntSuccess, Variant& vntMessage) {
  vntEstimate = Variant(int16_t{0});
  vntSuccess = Variant(true);
  vntMessage = Variant("");
  // A failed estimate leaves nothing for the pages to walk, rather than an earlier search.
  hits_.reset();
  auto fail = [&](const std::string& text) {
    vntMessage = Variant(text);
    vntSuccess = Variant(false);
  };
  OnExit closing([&] {
    CloseSearchFiles();
    if (m.boxes) {
      CloseBoxSearchFiles();
      BackToDatabase();
    }
  });
  try {
    Variant label;
    if (m.boxes) {
      if (OpenBoxSearchFiles(label) != 0) return fail(CStr(label));
      ToStandardLocation();
    }
    if (OpenSearchFiles(label) != 0) return fail(CStr(label));
    if (int16_t rc = layer_->vb_index_open(); rc != 0) {
      return fail(ErrorIn(m, "Database Error during index_open. Erc:" + std::to_string(rc)));
    }
    layer_->vb_io_setfield(Field::CONF_0_3, Variant("C00"));
    layer_->vb_io_read(recordfiles::kCONF, 0, 0);
    if (layer_->vb_io_erc() != 0) {
      return fail(ErrorIn(m, "Error reading CONF. record. Erc:" + std::to_string(layer_->vb_io_erc())));
    }
    auto conf = [&](Field f) { return native_search::FieldValue(*layer_, f); };
    const int32_t start = CLng(conf(m.start));
    auto yes = [&](Field f) { return static_cast<int16_t>(UCase(CStr(conf(f))) == "Y" ? 1 : 0); };
    const int16_t option_a = yes(Field::CONF_866_1);
    const int16_t option_b = yes(Field::CONF_869_1);
    const int16_t option_c = CInt(conf(Field::CONF_868_1));
    SafeArray important;
    layer_->vb_io_getarray(Field::CONF_443_12x30, important);

    if (m.event_line) host::LogEvent(host::EventType::kWarning, m.event_line);
    InitStopWords();
    wordindex::clear_important();
    // A blank occurrence ends the list.
    for (int i = 0; i < kImportantWords; ++i) {
      std::string word = CStr(important.at({i}));
      if (IsBlank(word)) break;
      wordindex::index_important(word);
    }
    const int16_t synonyms = m.synonyms && vntUseSyn ? CInt(*vntUseSyn) : 0;
    wordindex::index_option(option_a, option_b, option_c, synonyms);
    wordindex::index_start(start);
    if (std::string failure = search(); !failure.empty()) return fail(failure);

    int32_t count = 0;
    const int16_t rc = wordindex::index_estimate(count);
    hits_ = wordindex::index_hits();
    if (rc == kNoSignificantWords) {
      vntMessage = Variant("No significant words in request");
    } else if (count == 0) {
      vntMessage = Variant(m.nothing_found);
    } else {
      vntEstimate = Variant(count);
    }
  } catch (...) {
    hits_.reset();
    fail(ErrorIn(m, AsComError(std::current_exception()).description()));
  }
}

void clsZELOLE::GetFileTextEstimate(Variant& vntWordSet1, Variant& vntWordSet2, Variant& vntOperator,
                                    Variant& vntUseSyn, Variant& vntEstimate, Variant& vntSuccess,
                                    Variant& vntMessage) {
  Estimate(kFileText, &vntUseSyn, WordSets(kFileText, vntWordSet1, &vntWordSet2, &vntOperator), vntEstimate,
           vntSuccess, vntMessage);
}

void clsZELOLE::GetBoxTextEstimate(Variant& vntWordSet1, Variant& vntWordSet2, Variant& vntOperator,
                                   Variant& vntUseSyn, Variant& vntEstimate, Variant& vntSuccess,
                                   Variant& vntMessage) {
  Estimate(kBoxText, &vntUseSyn, WordSets(kBoxText, vntWordSet1, &vntWordSet2, &vntOperator), vntEstimate,
           vntSuccess, vntMessage);
}

void clsZELOLE::GetFilePhraseEstimate(Variant& vntWordSet1, Variant& vntEstimate, Variant& vntSuccess,
                                      Variant& vntMessage) {
  Estimate(kFilePhrase, nullptr, WordSets(kFilePhrase, vntWordSet1), vntEstimate, vntSuccess, vntMessage);
}

void clsZELOLE::GetBoxPhraseEstimate(Variant& vntWordSet1, Variant& vntEstimate, Variant& vntSuccess,
                                     Variant& vntMessage) {
  Estimate(kBoxPhrase, nullptr, WordSets(kBoxPhrase, vntWordSet1), vntEstimate, vntSuccess, vntMessage);
}

void clsZELOLE::GetDocTextEstimate(Variant& vntAbstract1, Variant& vntAbstract2, Variant& vntAbstractOperator,
                                   Variant& vntAuthor1, Variant& vntAuthor2, Variant& vntAuthorOperator,
                                   Variant& vntUseSyn, Variant& vntGlobalSrch, Variant& vntEstimate,
                                   Variant& vntSuccess, Variant& vntMessage) {
  auto lines = [&] {
    return SearchDocGroups(kDocText, {kAbstractField, vntAbstract1, &vntAbstract2, &vntAbstractOperator},
                           {kAuthorField, vntAuthor1, &vntAuthor2, &vntAuthorOperator}, vntGlobalSrch);
  };
  Estimate(kDocText, &vntUseSyn, lines, vntEstimate, vntSuccess, vntMessage);
}

// The two phrases are the document groups with one set each, joined by AND.
void clsZELOLE::GetDocPhraseEstimate(Variant& vabstract, Variant& vauthor, Variant& vEstimate, Variant& vSuccess,
                                     Variant& vntMessage) {
  const Variant join_by_and;
  auto lines = [&] {
    return SearchDocGroups(kDocPhrase, {kAbstractField, vabstract, nullptr, nullptr},
                           {kAuthorField, vauthor, nullptr, nullptr}, join_by_and);
  };
  Estimate(kDocPhrase, nullptr, lines, vEstimate, vSuccess, vntMessage);
}

}  // namespace nw
