#include "record_files/audit_trail.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "automation/convert.h"
#include "automation/dates.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "platform/host/event_log.h"
#include "platform/recfile/status.h"
#include "record_files/layer.h"

namespace nw::recordfiles {
namespace {

constexpr std::string_view kLabel = " AuditTrail_DoD5015:";
constexpr int32_t kLastSequence = 999999;
// Numbers tried one after another while the add finds them taken; older entries hold them.
constexpr int kMaxNumbersTried = 1000;
constexpr std::string_view kRegistrationLead = "L.D. Reg# ";

enum class KeyRule {
  kFields,    // AUD 0/20 and 89/4 from the row's fields
  kDocument,  // "L.D. Reg# " & DOCS 588/10, or the row's key field when that is blank; AUD 64/4
};

// Which buffer an action's key comes from: AUD 0/20 from `key`, AUD 89/4 from `second`.
struct AuditAction {
  std::string_view codes;  // separated by blanks
  Field key;
  std::optional<Field> second;
  KeyRule rule = KeyRule::kFields;
};

// Every other code leaves AUD 0/20, 89/4 and 64/4 blank. The document codes take the document's
// own file and part, as the entry is about the document the caller read.
constexpr AuditAction kActions[] = {
    {"U 1A 1B 1C 1D 1E 1F 2B 2E 38 4F 4V 40 41 44 48", Field::FILE_0_20, Field::FILE_1028_4},
    {"2D 2F 2H 37 4B 4G 4I 4J 4K 4L 4M 4P 4Q 4R 4U 4W 4X 42 43 45 46 49 5A 5C 5D", Field::DOCS_0_20,
     Field::DOCS_615_4, KeyRule::kDocument},
    {"0 2C 2G 4H 4Z 47 5B", Field::BOX_0_20, std::nullopt},
    {"V W X Z 4C", Field::FACT_33_70, std::nullopt},
    {"2A 2V 2W 2X 2Y", Field::FACT_133_10, std::nullopt},
    {"1G 1H 1I", Field::BOXT_0_10, std::nullopt},
    {"1J 1K 1L 1M 1P 1Q 1R 1U 1V 1W 1X 1Y 1Z 11 12 2Z 20 21", Field::CODE_1_10, std::nullopt},
    {"13 14 15", Field::SACT_0_10, std::nullopt},
    {"16 17 18", Field::SEC_6_30, std::nullopt},
    {"19 2Q 2R 2U", Field::ORG_10_10, std::nullopt},
    {"2I 2J 2K", Field::LOCN_0_4, std::nullopt},
    {"2L 2M 2P", Field::DEPT_0_4, std::nullopt},
    {"22 23 24", Field::SERS_0_10, std::nullopt},
    {"25 26 27", Field::CIT_0_20, std::nullopt},
    {"3E 3F", Field::UDB_0_30, std::nullopt},
    {"3G 3H 3I", Field::DB_0_10, std::nullopt},
    {"3P 3Q 3R 3U 3W", Field::PHRA_19_50, std::nullopt},
    {"35", Field::CONF_903_1, std::nullopt},
    {"39", Field::BUP_0_20, Field::BUP_42_4},
    {"4A", Field::MOVE_0_20, Field::MOVE_39_4},
    {"4D", Field::DOMV_16_10, std::nullopt},
    {"4E", Field::BXMV_0_20, std::nullopt},
};

// Codes compare exactly: a lower-case letter matches nothing.
const AuditAction* FindAction(std::string_view code) {
  if (code.empty()) return nullptr;
  for (const AuditAction& action : kActions) {
    for (size_t at = 0; at < action.codes.size();) {
      size_t end = action.codes.find(' ', at);
      if (end == std::string_view::npos) end = action.codes.size();
      if (action.codes.substr(at, end - at) == code) return &action;
      at = end + 1;
    }
  }
  return nullptr;
}

Variant Get(Layer& m, Field field) {
  Variant value;
  m.vb_io_getfield(field, value);
  return value;
}

// The only caller ignores the answer, so an entry that is not written must show in the event log.
void LogNoEntry(std::string_view code, const std::string& reason) {
  host::LogEvent(host::EventType::kError, "VestrolaNW error: AuditTrail_DoD5015: no entry for action \"" +
                                              std::string(code) + "\": " + reason);
}

// The code as the entry would take it, for the event log; "" when the action is no text.
std::string LoggedCode(const Variant& action) {
  try {
    return Left(CStr(action), 2);
  } catch (...) {
    return "";
  }
}

std::string Six(int32_t sequence) { return Format(Variant(sequence), "000000"); }

constexpr size_t kAudLength = 94;
// The parts of an AUD record that say which entry it is: all but its number, date and time (20/14).
bool SameEntry(std::string_view a, std::string_view b) {
  return a.substr(0, 20) == b.substr(0, 20) && a.substr(34) == b.substr(34);
}

enum class Earlier { kWritten, kFree, kOther };

// Whether the entry the AUD buffer holds was written under sequence already. The buffer is
// read over and then put back.
Earlier LookForEntry(Layer& m, int32_t sequence) {
  char* buffer = m.block(kAUD).Buffer;
  const std::string entry(buffer, kAudLength);
  m.vb_io_setfield(Field::AUD_20_6, Variant(sequence));
  m.vb_io_read(kAUD, 0, 0);
  const int16_t status = m.vb_io_erc();
  const bool same = status == recfile::kOk && SameEntry(std::string_view(buffer, kAudLength), entry);
  entry.copy(buffer, kAudLength);
  return same ? Earlier::kWritten : status == recfile::kOk ? Earlier::kOther : Earlier::kFree;
}

void RewriteSequence(Layer& m, int32_t sequence) {
  m.vb_io_setfield(Field::CONF_378_6, Variant(sequence));
  m.vb_io_rewrite(kCONF);
}

bool WriteEntry(Variant& vntAction, std::string& strUserID, std::string& strDetail, const AuditNumbering* numbering) {
  Layer& m = ModuleCopy();
  TraceMsg("AuditTrail Start");
  OnExit trace_exit([] { TraceMsg("AuditTrail Exit"); });
  // Also after a failed read: a lock taken by an earlier call must not stay.
  OnExit unlock([&m] { m.vb_io_unlock(kCONF); });
  const std::string code = LoggedCode(vntAction);
  try {
    m.vb_io_setfield(Field::CONF_0_3, Variant("C00"));
    m.vb_io_read(kCONF, 0, 1);
    if (m.vb_io_erc() != 0) {
      LogNoEntry(code, "CONF \"C00\" could not be read, status " + std::to_string(m.vb_io_erc()));
      return false;
    }
    if (IsSameText(Get(m, Field::CONF_903_1), Variant("N")) == Variant(true)) return true;

    const int32_t last = CLng(Get(m, Field::CONF_378_6));
    int32_t sequence = last + 1;
    if (sequence > kLastSequence) {
      LogNoEntry(code, "the audit sequence has reached " + Six(kLastSequence));
      return false;
    }
    // A code of two or more characters is read as its first two.
    const std::string action = CStr(vntAction);
    const std::string first = Left(action, 1);
    const std::string second = Mid(action, 2, 1);
    const Date now = Now();
    const DateParts parts = SplitDate(now);
    m.vb_io_setfield(Field::AUD_20_6, Variant(sequence));
    m.vb_io_setfield(Field::AUD_26_4, Variant(MakeDate(parts.year, parts.month, parts.day)));
    m.vb_io_setfield(Field::AUD_30_4, Variant(Format(Variant(now), "hhmm")));
    m.vb_io_setfield(Field::AUD_34_30, Variant(UCase(strUserID)));
    m.vb_io_setfield(Field::AUD_88_1, Variant(first));
    m.vb_io_setfield(Field::AUD_93_1, Variant(second));
    m.vb_io_setfield(Field::AUD_68_20, Variant(strDetail));
    for (Field blank : {Field::AUD_0_20, Field::AUD_89_4, Field::AUD_64_4}) m.vb_io_setfield(blank, Variant(""));

    if (const AuditAction* a = FindAction(first + second)) {
      Variant key = Get(m, a->key);
      if (a->rule == KeyRule::kDocument) {
        Variant registration = Get(m, Field::DOCS_588_10);
        if (!IsBlank(CStr(registration))) key = Variant(std::string(kRegistrationLead) + CStr(registration));
        m.vb_io_setfield(Field::AUD_64_4, Get(m, Field::DOCS_20_4));
      }
      m.vb_io_setfield(Field::AUD_0_20, key);
      if (a->second) m.vb_io_setfield(Field::AUD_89_4, Get(m, *a->second));
    }

    // With numbering the number is taken in CONF before the add: reserve, unless it is the
    // free number of an earlier call, which CONF is past already.
    bool reserve = numbering != nullptr;
    if (numbering && numbering->again > 0) {
      const Earlier earlier = LookForEntry(m, numbering->again);
      if (earlier == Earlier::kWritten) return true;
      if (earlier == Earlier::kFree && numbering->again <= last) {
        sequence = numbering->again;
        reserve = false;
        m.vb_io_setfield(Field::AUD_20_6, Variant(sequence));
      }
    }
    bool moved = false;  // CONF 378/6 no longer holds last
    for (int tried = 1;; ++tried) {
      if (reserve) {
        RewriteSequence(m, sequence);
        moved = true;
      }
      if (numbering) numbering->numbered(sequence);
      m.vb_io_add(kAUD);
      const int16_t status = m.vb_io_erc();
      if (status == recfile::kOk) {
        // A rewrite that fails leaves the number behind; the next entry meets it as taken.
        if (!numbering) RewriteSequence(m, sequence);
        return true;
      }
      if (status != recfile::kDuplicate) {
        if (moved) RewriteSequence(m, last);
        LogNoEntry(code, "the add answered status " + std::to_string(status) + " for " + Six(sequence));
        return false;
      }
      if (numbering && !reserve) {  // the earlier number was taken after all: a fresh one
        sequence = std::max(sequence, last);
        reserve = true;
      }
      if (sequence == kLastSequence || tried == kMaxNumbersTried) {
        if (moved) RewriteSequence(m, last);
      }
      if (sequence == kLastSequence) {
        LogNoEntry(code, "the audit sequence has reached " + Six(kLastSequence));
        return false;
      }
      if (tried == kMaxNumbersTried) {
        LogNoEntry(code, std::to_string(kMaxNumbersTried) + " numbers up to " + Six(sequence) + " are taken");
        return false;
      }
      ++sequence;
      m.vb_io_setfield(Field::AUD_20_6, Variant(sequence));
    }
  } catch (...) {
    host::LogEvent(host::EventType::kError,
                   ErrorText(AsComError(std::current_exception()), kLabel) + " (action \"" + code + "\")");
    return false;
  }
}

}  // namespace

bool AuditTrail_DoD5015(Variant& vntAction, Variant& vntExtra, std::string& strUserID, std::string& strDetail) {
  (void)vntExtra;
  return WriteEntry(vntAction, strUserID, strDetail, nullptr);
}

bool AuditTrail_DoD5015(Variant& vntAction, Variant& vntExtra, std::string& strUserID, std::string& strDetail,
                        const AuditNumbering& numbering) {
  (void)vntExtra;
  return WriteEntry(vntAction, strUserID, strDetail, &numbering);
}

}  // namespace nw::recordfiles
