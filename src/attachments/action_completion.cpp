// Completing an action: its act row gets the completion date and hours, then the actions that
// follow it in the database's FACT records and still wait (blank activation date) become
// active on the completion date, fall due on a working day of CAL, and their officers hear of
// it by e-mail when CONF "C00" asks for notices.
//
// One follower's trouble (a failed rewrite, a missing officer or document, a refused address,
// a relay that is down) is logged and the scan goes on with the next: the completed action's
// other followers must not stay waiting because of it.
#include <optional>

#include "attachments/action_notice.h"
#include "attachments/module_sign_on.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "platform/host/event_log.h"
#include "record_files/layer.h"

namespace nw {

namespace {

using recordfiles::Field;
using recordfiles::Layer;

constexpr int16_t kPredecessorKey = 2;      // FACT key 2: 167/8
constexpr int16_t kForwardInRange = 1025;   // forward, within the startRange key
constexpr int kDueDateSearchDays = 366;
constexpr int kOfficerKeyLength = 10;
constexpr int16_t kLockWaiting = 1;         // waits a few seconds for another holder

void Warn(const std::string& text) { host::LogEvent(host::EventType::kWarning, "ActivateDocActions: " + text); }

std::string Text(Layer& io, Field field) {
  Variant value;
  io.vb_io_getfield(field, value);
  return CStr(value);
}

std::string ShortDate(Date d) { return FormatWindowsPattern(d, ShortDateFormat()); }

// The follower's fields as step 8 reads them.
struct Follower {
  int32_t bookmark = 0;
  std::string action_text, officer, allocating_officer, file_no, part_no;
  Variant doc_no;
  int16_t days = 0;
};

// AO 80/100 of an officer; "" when the officer has no AO record. The field read drops control
// characters, which would join the two sides of a line break into another address: an address
// holding one is kept whole, so that the notice is refused rather than sent elsewhere.
std::string OfficerAddress(Layer& io, std::string_view officer) {
  io.vb_io_setfield(Field::AO_0_10, Variant(std::string(officer)));
  io.vb_io_read(recordfiles::kAO, 0, 0);
  if (io.vb_io_erc() != 0) return "";
  SafeArray raw;
  io.vb_io_getarray(Field::AO_80_100, raw);
  const std::string whole = CStr(raw.at({0}));
  return whole.find_first_of("\r\n") != std::string::npos ? whole : Text(io, Field::AO_80_100);
}

// DOCS 588/10 of the follower's document; "" when it has no DOCS record.
std::string Registration(Layer& io, const Follower& f) {
  io.vb_io_setfield(Field::DOCS_0_20, Variant(f.file_no));
  io.vb_io_setfield(Field::DOCS_615_4, Variant(f.part_no));
  io.vb_io_setfield(Field::DOCS_20_4, f.doc_no);
  io.vb_io_read(recordfiles::kDOCS, 0, 0);
  return io.vb_io_erc() == 0 ? Text(io, Field::DOCS_588_10) : std::string();
}

}  // namespace

bool BusLogic::UpdateActionRecord(std::string strDBPrefix, std::string strBookmark, std::string strDate,
                                  std::string strHour, ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(
      " UpdateActionRecord:", strError,
      [&] {
        SqlFrame frame(*this);
        const int32_t bookmark = CLng(Variant(strBookmark));
        const sql::Dialect d = frame.dialect();
        // SQL Server reads the caller's date text itself; Oracle gets it read by the host's rules.
        std::string sql = " Update " + PrefixedTable(strDBPrefix, "act") + " " + " set   act_complete = ";
        sql += frame.oracle() ? DateLiteral(d, CDate(Variant(strDate))) + " ," : StringLiteral(d, strDate) + ",";
        sql += "     act_hours_spent = " + StringLiteral(d, strHour) + (frame.oracle() ? " " : "");
        sql += "Where Bookmark = " + std::to_string(bookmark);
        TraceMsg(sql);
        ConnectionObject(conConnection).Execute(sql, nullptr, -1);
        ActivateDocActions(strDBPrefix, bookmark, conConnection);
        return true;
      },
      false);
}

void BusLogic::ActivateDocActions(const std::string& strDBPrefix, int32_t lngBookmark,
                                  const ConnectionPtr& conConnection) {
  using namespace recordfiles;
  ModuleSignOn sign_on(zelole_, DialectOf(db_type_), conConnection, strDBPrefix);
  Layer& io = sign_on.layer();
  sign_on.Open({kFACT, kAO, kCONF, kDOCS}, {kCONF, kAO, kFACT, kDOCS});
  if (lngBookmark <= 0) return;

  Variant flag;
  io.vb_io_setfield(Field::CONF_0_3, Variant("C00"));
  io.vb_io_read(kCONF, 0, 0);
  if (io.vb_io_erc() == 0) io.vb_io_getfield(Field::CONF_384_1, flag);
  const bool notices = IsSameText(flag, Variant("Y")) == Variant(true);

  int32_t completed = lngBookmark;
  io.vb_io_readrec(kFACT, completed, 0);
  if (io.vb_io_erc() != 0) return;
  Variant base;
  io.vb_io_getfield(Field::FACT_28_4, base);

  io.vb_io_clearRecord(kFACT);
  io.vb_io_setfield(Field::FACT_167_8, Variant(lngBookmark));
  io.vb_io_startRange(kFACT, kPredecessorKey);
  io.vb_io_start(kFACT, kPredecessorKey, 0, kForwardInRange);
  if (io.vb_io_erc() != 0) return;
  OnExit end_scan([&io] { io.vb_io_endstart(kFACT); });

  std::optional<transfer::MailRelay> relay;  // read at the first notice
  int activated = 0;
  std::string first_failure;
  auto stays_waiting = [&](int32_t bookmark, const std::string& why) {
    const std::string text = "the action with bookmark " + std::to_string(bookmark) + " stays waiting: " + why;
    Warn(text);
    if (first_failure.empty()) first_failure = text;
  };
  for (;;) {
    io.vb_io_next(kFACT, 0);
    if (io.vb_io_erc() != 0) break;
    if (!IsBlank(Text(io, Field::FACT_143_4))) continue;  // active already

    // Another completion of the same action may be activating this follower now: it is read
    // again under its lock and activated only if it still waits, so it is activated and
    // notified once.
    Follower f;
    io.vb_io_get_bookmark(kFACT, f.bookmark);
    io.vb_io_readrec(kFACT, f.bookmark, 0, kLockWaiting);
    if (io.vb_io_erc() != 0) {
      stays_waiting(f.bookmark, "its locked read answered status " + std::to_string(io.vb_io_erc()));
      continue;
    }
    std::optional<Date> due;
    int16_t rewritten = 0;
    {
      OnExit unlock([&io] { io.vb_io_unlock(kFACT); });
      if (!IsBlank(Text(io, Field::FACT_143_4))) continue;
      f.action_text = Text(io, Field::FACT_33_70);
      f.officer = Text(io, Field::FACT_133_10);
      f.allocating_officer = Text(io, Field::FACT_103_30);
      f.file_no = Text(io, Field::FACT_0_20);
      f.part_no = Text(io, Field::FACT_147_4);
      io.vb_io_getfield(Field::FACT_20_4, f.doc_no);
      Variant days;
      io.vb_io_getfield(Field::FACT_175_3, days);
      f.days = CInt(days);

      // An empty completion date fails here, at the first waiting follower.
      const Date first_day{CDate(base).serial + f.days};
      for (int k = 0; k < kDueDateSearchDays && !due; ++k) {
        Variant day(Date{first_day.serial + k});
        if (CalDayStatus(day) == 0) due = day.date();
      }
      if (!due) {
        due = first_day;
        Warn("no working day in CAL within " + std::to_string(kDueDateSearchDays) + " days from " +
             ShortDate(first_day) + " for the action with bookmark " + std::to_string(f.bookmark) +
             "; it falls due on " + ShortDate(first_day));
      }

      io.vb_io_setfield(Field::FACT_143_4, base);
      io.vb_io_setfield(Field::FACT_24_4, Variant(*due));
      io.vb_io_rewrec(kFACT, f.bookmark);
      rewritten = io.vb_io_erc();
    }
    if (rewritten != 0) {
      stays_waiting(f.bookmark, "its rewrite answered status " + std::to_string(rewritten));
      continue;
    }
    ++activated;

    if (!notices || IsBlank(f.officer)) continue;
    std::string from = OfficerAddress(io, Left(f.allocating_officer, kOfficerKeyLength));
    const std::string to = OfficerAddress(io, f.officer);
    if (IsBlank(from)) from = to;
    if (IsBlank(to)) continue;
    const std::string body = ActionNoticeBody(Registration(io, f), f.action_text, *due);
    if (!relay) relay = ConfiguredMailRelay();
    NoticeOutcome sent = SendActionNotice(*relay, from, to, body);
    const std::string what = "the notice of the action with bookmark " + std::to_string(f.bookmark) + " was not sent: ";
    if (sent.kind == NoticeOutcome::kBadAddress) Warn(what + sent.reason);
    if (sent.kind == NoticeOutcome::kNotSent)
      host::LogEvent(host::EventType::kError, "ActivateDocActions: " + what + sent.reason);
  }
  // Followers that stayed waiting are logged; the call fails only when none could be activated.
  if (activated == 0 && !first_failure.empty()) {
    RaiseError(kErrPermissionDenied, kComponentSource,
               "No action following the action with bookmark " + std::to_string(lngBookmark) +
                   " could be activated; " + first_failure);
  }
}

}  // namespace nw
