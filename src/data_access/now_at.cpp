// Where a file part, a box or a document is now, in one line of words. The answer is composed
// from the object's own public lookups (summaries, movements, box, space, record centre,
// disposition); each runs its own engine set-up, statement and failure handler, and one that
// fails counts as having no row or answers the empty text.
#include <optional>

#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

// A lookup called with a local error text has a row when that text stayed empty and the
// recordset is not at its end; it is then on its first row.
bool HasRow(const RecordsetPtr& rs, const Variant& error) {
  if (!error.isEmpty() && !CStr(error).empty()) return false;
  if (!rs || rs->Eof()) return false;
  rs->MoveFirst();
  return true;
}

Variant Field(const RecordsetPtr& rs, const char* name) { return rs->Collect(Variant(name)); }

// A field in a text: Null adds nothing.
std::string Text(const Variant& value) { return FieldText(value); }

// A field that must hold a value to be stored as text or date: Null fails the call.
std::string Required(const Variant& value) {
  if (value.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
  return FieldText(value);
}

std::optional<Date> DateOf(const Variant& value) {
  if (value.isNull() || value.isEmpty()) return std::nullopt;
  return CDate(value);
}

// The since part of a location text; nothing when no date is known.
std::string Since(const std::string& date_text) { return date_text.empty() ? "" : " since " + date_text; }
std::string Since(const std::optional<Date>& date) { return date ? Since(DateToText(*date)) : ""; }

// BoxNowAt's since-date when none is known.
Date NoBoxDate() { return MakeDate(1900, 1, 1); }

// "Record Center <centre> (<space>)", or the words for a box without a space.
std::string SpaceText(BusLogic& self, const std::string& space, const ConnectionPtr& conn) {
  if (space.empty()) return "RecordCenter to be nominated";
  std::string centre = Trim(self.GetRecordCenter(space, conn));
  return "Record Center " + centre + " (" + space + ")";
}

}  // namespace

std::string BusLogic::FileNowAt(std::string strDBPrefix, std::string strFolderNumber, std::string strPartNumber,
                                ConnectionPtr objConnection, Variant* strError) {
  return WithFailureHandler(" FileNowAt ", strError, [&]() -> std::string {
    Variant error("");
    RecordsetPtr summary = GetFileSummary(strDBPrefix, strFolderNumber, strPartNumber, objConnection, &error);
    if (!HasRow(summary, error)) return "Not Found 1";
    const std::string box = Trim(GetFileBoxNumber(strDBPrefix, strFolderNumber, strPartNumber, objConnection));
    error = Variant("");
    RecordsetPtr moves = GetFileMovementRecord(strDBPrefix, strFolderNumber, strPartNumber, objConnection, &error);

    // The since-date as the answer writes it, and its value, which is what comparisons use.
    Variant created = Field(summary, "file_create_d");
    std::string since = Text(created);
    std::optional<Date> since_value = DateOf(created);

    std::string officer, text;
    if (HasRow(moves, error)) {
      Variant moved = Field(moves, "move_date");
      since = Required(moved);
      since_value = DateOf(moved);
      officer = Trim(Required(Field(moves, "move_ao_no")));
      if (officer != box || box.empty()) {
        if (!officer.empty()) text = officer + " - " + Text(Field(moves, "ao_name")) + Since(since);
      } else {
        officer.clear();  // the latest movement names the part's own box
      }
    }
    if (!officer.empty()) return text;

    if (box.empty())
      return GetFileDisposition(strDBPrefix, strFolderNumber, strPartNumber, objConnection) + Since(since);

    error = Variant("");
    RecordsetPtr box_moves = GetBoxMovementRecord(box, objConnection, &error);
    if (HasRow(box_moves, error)) {
      Variant box_moved = Field(box_moves, "bm_date");
      std::optional<Date> box_date = DateOf(box_moved);
      if (box_date && (!since_value || box_date->serial > since_value->serial)) {
        since = Text(box_moved);
        since_value = box_date;
      }
      Variant space_value = Field(box_moves, "bm_space_no");
      const std::string source = Text(Field(box_moves, "bm_source"));
      if (!space_value.isNull() && Trim(Text(space_value)).empty()) {
        text = "Box:" + box + " with " + Text(Field(box_moves, "bm_ao_no")) + " - " + Text(Field(box_moves, "ao_name"));
      } else if (source == "S") {
        const std::string space = Trim(Required(space_value));
        text = "Box:" + box + " at " + Trim(GetRecordCenter(space, objConnection)) + " - " + space;
      } else if (source == "R") {
        text = "Box:" + box + " at " + Text(space_value);
      } else {
        return std::string();
      }
    } else {
      const std::string space = Trim(GetBoxSpaceNumber(box, objConnection));
      text = "Box: " + box;
      if (!space.empty()) text += " at " + Trim(GetRecordCenter(space, objConnection)) + " - " + space;
    }
    return text + Since(since);
  });
}

std::string BusLogic::BoxNowAt(std::string strBoxNumber, ConnectionPtr objConnection, Variant* strError) {
  return WithFailureHandler(" BoxNowAt ", strError, [&]() -> std::string {
    Variant error("");
    TraceMsg("Getting box details.");
    RecordsetPtr summary = GetBoxSummary(strBoxNumber, objConnection, &error);
    TraceMsg("After getting box details.");
    if (!HasRow(summary, error)) {
      TraceMsg("Box not found.");
      return "Not Found";
    }
    TraceMsg("Box found.");
    Date since = NoBoxDate();
    TraceMsg("Box found. Getting movements");
    error = Variant("");
    RecordsetPtr moves = GetBoxMovementRecord(strBoxNumber, objConnection, &error);

    // The archive-destroy date of the summary, or no date.
    auto archive_date = [&] { return DateOf(Field(summary, "box_archive_destroy_date")).value_or(NoBoxDate()); };
    std::string text;
    if (HasRow(moves, error)) {
      TraceMsg("Box movement found");
      Variant moved = Field(moves, "bm_date");
      Variant space_value = Field(moves, "bm_space_no");
      Variant officer = Field(moves, "bm_ao_no");
      TraceMsg("bm_date = " + Text(moved));
      TraceMsg("bm_space_no = " + Text(space_value));
      TraceMsg("bm_ao_no = " + Text(officer));
      if (auto date = DateOf(moved); date && date->serial > since.serial) since = *date;
      // The officer of the latest movement goes before the disposition.
      if (!officer.isNull() && !Trim(Text(officer)).empty()) {
        text = Text(officer) + " - " + Text(Field(moves, "ao_name"));
      } else {
        // Oracle keeps no empty texts: a box without a disposition reads as Null there.
        const Variant disposition(Text(Field(summary, "box_disposition_code")));
        const std::string source = Text(Field(moves, "bm_source"));
        if (CBool(IsSameText(disposition, Variant("DESTROYED")))) {
          since = archive_date();
          text = "Destroyed";
        } else if (source == "S") {
          text = SpaceText(*this, Trim(Required(space_value)), objConnection);
        } else if (source == "R") {
          text = "Record Center " + Text(space_value);
        } else if (CBool(IsSameText(disposition, Variant("ARCHIVED")))) {
          since = archive_date();
          text = "Archived";
        } else {
          text = "RecordCenter to be nominated";
        }
      }
    } else {
      TraceMsg("No box movement");
      if (auto created = DateOf(Field(summary, "box_creation_date"))) since = *created;
      text = SpaceText(*this, Trim(Required(Field(summary, "box_space_no"))), objConnection);
    }
    if (since.serial != NoBoxDate().serial) text += Since(DateToText(since));
    return text;
  });
}

std::string BusLogic::DocNowAt(std::string strDBPrefix, std::string strRegNumber, ConnectionPtr objConnection,
                               Variant* strError) {
  return WithFailureHandler(" DocNowAt ", strError, [&]() -> std::string {
    Variant error("");
    RecordsetPtr summary = GetDocSummaryFromReg(strDBPrefix, strRegNumber, objConnection, &error);
    if (!HasRow(summary, error)) return "Not Found";
    const std::string internal_no = Required(Field(summary, "doc_internal_no"));
    error = Variant("");
    RecordsetPtr moves = GetDocMovementRecord(strDBPrefix, internal_no, objConnection, &error);

    // Null dates leave the date unknown, and an unknown date is left out of the answer.
    std::optional<Date> since;
    std::string officer;
    if (HasRow(moves, error)) {
      since = DateOf(Field(moves, "dm_date"));
      officer = Trim(Text(Field(moves, "dm_move_to")));
    } else {
      since = DateOf(Field(summary, "doc_received"));
    }
    if (!officer.empty()) return officer + " - " + Trim(Text(Field(moves, "ao_name"))) + Since(since);

    const std::string box = Trim(GetDocBoxNumber(strDBPrefix, strRegNumber, objConnection));
    if (box.empty()) {
      const std::string status = UCase(Trim(Text(Field(summary, "doc_status"))));
      const char* word = status == "DESTROYED" ? "Destroyed" : status == "ARCHIVED" ? "Archived" : "Registry";
      return word + Since(since);
    }

    error = Variant("");
    RecordsetPtr box_moves = GetBoxMovementRecord(box, objConnection, &error);
    if (HasRow(box_moves, error)) {
      // An unknown date stands at the zero date here.
      std::optional<Date> box_date = DateOf(Field(box_moves, "bm_date"));
      if (box_date && box_date->serial > (since ? since->serial : 0.0)) since = box_date;
      Variant space_value = Field(box_moves, "bm_space_no");
      const std::string space = Trim(Text(space_value));
      const std::string source = Text(Field(box_moves, "bm_source"));
      if (space.empty())
        return "Box:" + box + " with " + Text(Field(box_moves, "bm_ao_no")) + " - " +
               Text(Field(box_moves, "ao_name")) + Since(since);
      if (source == "S")
        return "Box:" + box + " at " + Trim(GetRecordCenter(space, objConnection)) + " - " + space + Since(since);
      if (source == "R") return "Box:" + box + " at " + Text(space_value) + Since(since);
      return std::string();
    }
    const std::string space = Trim(GetBoxSpaceNumber(box, objConnection));
    if (space.empty()) return "Box: " + box + Since(since);
    return "Box: " + box + " at " + Trim(GetRecordCenter(space, objConnection)) + " - " + space + Since(since);
  });
}

}  // namespace nw
