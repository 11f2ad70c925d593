// Record security tests: whether the user may see the record in a kind's buffer, by its
// security code (looked up in the user's list of codes) or by its six-character level ("*" a
// wildcard on either side). True means "withheld". A blank record level admits everyone, for
// boxes too. No search calls them: nothing fills the list of codes, and the results, sort
// scans and pages show every record whatever user-security value the caller passes.
#include "automation/convert.h"
#include "calvexinary/zelole.h"
#include "component/literals.h"
#include "native_search/record_kinds.h"
#include "record_files/layer.h"

namespace nw {

namespace {

constexpr size_t kLevelLength = 6;

// Blank-padded or cut to six characters.
std::string SixCharacters(std::string text) {
  text.resize(kLevelLength, ' ');
  return text;
}

}  // namespace

std::vector<int32_t>& clsZELOLE::UserSecCodes() {
  thread_local std::vector<int32_t> codes;
  return codes;
}

bool clsZELOLE::CodeRestrict(const native_search::RecordKind& kind) {
  Variant code;
  layer_->vb_io_getfield(kind.code, code);
  // 0, blank or not numeric: the record carries no code.
  if (CDbl(code) < 1) return false;
  for (int32_t listed : UserSecCodes()) {
    if (listed == CLng(code)) return false;
  }
  return true;
}

bool clsZELOLE::LevelRestrict(const native_search::RecordKind& kind, const Variant& level) {
  Variant field;
  layer_->vb_io_getfield(kind.level, field);
  std::string record = SixCharacters(CStr(field));
  if (IsBlank(record)) record = std::string(kLevelLength, '*');
  record = UCase(record);
  const std::string user = SixCharacters(UCase(CStr(level)));
  for (size_t i = 0; i < kLevelLength; ++i) {
    if (record[i] != user[i] && record[i] != '*' && user[i] != '*') return true;
  }
  return false;
}

// ---- The public members, one per kind of record ----

Variant clsZELOLE::FILE_CodeRestrict(const Variant&) { return Variant(CodeRestrict(native_search::kFiles)); }
Variant clsZELOLE::DOC_CodeRestrict(const Variant&) { return Variant(CodeRestrict(native_search::kDocuments)); }
bool clsZELOLE::BOX_CodeRestrict(const Variant&) { return CodeRestrict(native_search::kBoxes); }

Variant clsZELOLE::FILE_LevelRestrict(const Variant& level) {
  return Variant(static_cast<int16_t>(LevelRestrict(native_search::kFiles, level) ? -1 : 0));
}
Variant clsZELOLE::DOC_LevelRestrict(const Variant& level) {
  return Variant(static_cast<int16_t>(LevelRestrict(native_search::kDocuments, level) ? -1 : 0));
}
bool clsZELOLE::BOX_LevelRestrict(const Variant& level) { return LevelRestrict(native_search::kBoxes, level); }

}  // namespace nw
