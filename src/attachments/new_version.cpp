// moveFtpToImg: the check-in of a version. The client's changed file is staged under a
// temporary name for the next free image-store name (with the checked-out version's extension;
// the counter reserved as it is copied) and sent on; then, in one transaction on the caller's
// connection, the new version's comp and vers rows and a pending row are written and the
// checked-out version is freed; last, the stored file takes its name (pending_adds.h).
#include "attachments/attachment_rows.h"
#include "attachments/pending_adds.h"
#include "attachments/row_write_hook.h"
#include "attachments/write_transaction.h"
#include "attachments/upload_store.h"
#include "attachments/version_reads.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/on_exit.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

constexpr std::string_view kErrorLead = "VestrolaNW error:GetAttsCheckedIn";

std::string Text(ado::Recordset& rs, const char* name) { return FieldText(rs.Collect(Variant(name))); }

// The component the new version copies: of the checked-out version's rows, the one with the
// lowest comp_no, whose client file name gave the stored name its extension.
ComponentRow CopiedComponent(ado::Recordset& rs) {
  if (rs.Eof()) RaiseError(kErrObjectVariableNotSet, kComponentSource, "The checked-out version has no component");
  ComponentRow lowest;
  bool found = false;
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
    ComponentRow row{Text(rs, "COMP_DOCINTNO"), Text(rs, "COMP_ATT_NO"), "", Text(rs, "COMP_NO"),
                     "", Text(rs, "COMP_ORIG_FILENAME"), Text(rs, "COMP_FILETYPE"), Text(rs, "COMP_SEQ")};
    if (!found || Trim(row.comp_no) < Trim(lowest.comp_no)) lowest = row;
    found = true;
  }
  return lowest;
}

}  // namespace

std::string BusLogic::moveFtpToImg(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no,
                                   std::string vers_no, std::string serverName, std::string ftpPort,
                                   std::string checkedOutPathAndFileName, ConnectionPtr conConnection,
                                   Variant* strError) {
  std::string result;
  try {
    std::string last_sql;
    const std::string upload = UploadName(checkedOutPathAndFileName);
    const std::string short_prefix = ShortPrefix(dbPrefix);
    const VersionKeys keys{vers_docintno, vers_att_no, vers_no};
    const std::string comp_table = PrefixedTable(dbPrefix, "comp");
    const std::string vers_table = PrefixedTable(dbPrefix, "vers");

    TransferHandles handles;
    bool pending_row = false;
    const StoreContext store =
        OpenStore(*this, zelole_, conConnection, dbPrefix, short_prefix, handles, last_sql, pending_row);
    SqlFrame name_frame(*this);
    RecordsetPtr lowest = OpenStandardRecordset(LowestComponentSql(name_frame.dialect(), comp_table, keys), conConnection);
    const std::string type_name = Trim(FieldText(lowest->Collect(Variant("comp_orig_filename"))));
    lowest->Close();
    std::optional<StagedUpload> staged =
        StageUpload(*this, store.root, type_name, upload, strError,
                    StoreNameChecks(*this, conConnection, comp_table, store.ftp, store.secure, handles));
    if (!staged) throw UploadNotCopied{};
    bool committed = false;
    OnExit discard([&] {
      if (committed) return;
      DiscardUpload(*staged, store.ftp, handles);
    });
    SendUpload(*this, *staged, store.ftp, store.secure, handles);

    // The new rows and the freed version stand or fall together; concurrent check-ins wait here.
    WriteTransaction transaction(conConnection);
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    RecordsetPtr comps = OpenStandardRecordset(VersionComponentsSql(d, comp_table, keys), conConnection);
    ComponentRow comp = CopiedComponent(*comps);
    comps->Close();

    RecordsetPtr highest = OpenStandardRecordset(HighestVersionSql(d, vers_table, keys), conConnection);
    const std::string new_no = NextNumber(highest->Collect(Variant("maxVers_no")));
    highest->Close();

    std::optional<int32_t> bookmark;
    if (frame.oracle()) bookmark = NextBookmark(conConnection, comp_table, last_sql);
    comp.docintno = Format(Variant(comp.docintno), "00000000");
    comp.att_no = Format(Variant(comp.att_no), "0000");
    comp.ver_no = new_no;
    comp.comp_no = Format(Variant(comp.comp_no), "0000");
    comp.filename = UCase(staged->file.name.StoredName());
    comp.orig_filename = UCase(comp.orig_filename);
    comp.filetype = Trim(comp.filetype);
    comp.seq = Trim(comp.seq);
    const std::string comp_insert = ComponentInsertSql(d, "insert into ", comp_table, comp, bookmark);
    TraceMsg(comp_insert);
    ConnectionObject(conConnection).Execute(comp_insert, nullptr, -1);

    RecordsetPtr old = OpenStandardRecordset(VersionRowSql(d, vers_table, keys), conConnection);
    const std::string old_docintno = Text(*old, "VERS_DOCINTNO");
    const std::string old_att_no = Text(*old, "VERS_ATT_NO");
    old->Close();

    if (frame.oracle()) bookmark = NextBookmark(conConnection, vers_table, last_sql);
    // The stored file's own date, as a date: a text of it would be read back by the host's
    // regional order and could swap day and month.
    const VersionRow vers{Format(Variant(old_docintno), "00000000"),
                          Format(Variant(old_att_no), "0000"),
                          new_no,
                          "*** Version " + std::to_string(CInt(Variant(new_no))),
                          staged->written,
                          Format(Variant(staged->written), "hhmmss"),
                          Format(Variant(static_cast<double>(staged->size)), "0000000000"),
                          UCase(upload)};
    const std::string vers_insert = VersionInsertSql(d, vers_table, vers, bookmark);
    TraceMsg(vers_insert);
    ConnectionObject(conConnection).Execute(vers_insert, nullptr, -1);

    for (int which = 0; which < kCheckOutColumns; ++which) {
      const std::string update = FreeCheckOutSql(d, vers_table, keys, which);
      TraceMsg(update);
      ConnectionObject(conConnection).Execute(update, nullptr, -1);
    }
    // A check-in writes no audit entry: its pending row names no document.
    const PendingAdd add{"", "", comp.filename, staged->file.suffix()};
    if (pending_row) {
      last_sql = PendingInsertSql(d, dbPrefix, add);
      TraceMsg(last_sql);
      ConnectionObject(conConnection).Execute(last_sql, nullptr, -1);
    }
    transaction.Commit();
    committed = true;
    result = Format(Variant(staged->file.number + 1), "00000000");
    RunRowWriteHook("committed");
    FinishCommittedAdd(*this, zelole_, conConnection, store, add, staged->sent, handles, staged->owner, pending_row,
                       kErrorLead, strError);
    handles.Close();
  } catch (...) {
    ReportFailureText(std::string(kErrorLead) + NumberSourceDescription(std::current_exception()), strError);
  }
  return result;
}

}  // namespace nw
