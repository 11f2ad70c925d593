// addAttachment: a client's uploaded file becomes a new attachment of a document. Once the
// document is found, the file is staged under a temporary name for the next free image-store
// name (the counter reserved as it is copied) and sent on; then, in one transaction on the
// caller's connection, the atts, vers and comp rows and the add's pending row are written and
// the document's page count raised; last, the stored file takes its name and the "4R" audit
// entry goes to the database's record files through a sign-on of its own (pending_adds.h).
#include "attachments/attachment_rows.h"
#include "attachments/digit_key.h"
#include "attachments/pending_adds.h"
#include "attachments/row_write_hook.h"
#include "attachments/write_transaction.h"
#include "attachments/upload_store.h"
#include "automation/convert.h"
#include "automation/dates.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "record_files/audit_trail.h"
#include "record_files/layer.h"
#include "security/user_ao.h"
#include "platform/host/event_log.h"

namespace nw {

namespace {

constexpr std::string_view kErrorLead = "VestrolaNW error in addAttachment: ";
constexpr int kDocIntNoDigits = 8;
constexpr int kSecDigits = 6;

// MAX over no rows is Null, so NVL and IsNull make it 0 and a document without attachments still
// yields a number to count on from. SQL Server takes the maximum of integers; Oracle takes it of
// text, which follows numeric order as long as the stored numbers are zero-filled to one width.
std::string NextAttachmentSql(sql::Dialect d, const std::string& table, const std::string& docintno) {
  const std::string select = d == sql::Dialect::kOracle
                                 ? "select NVL(MAX(" + RawAsText("atts_no") + "), 0) as newAtts_no "
                                 : std::string("select IsNull(max(convert(integer, atts_no)), 0) as newAtts_no ");
  return select + "From " + table + " where atts_docintno = " + StringLiteral(d, docintno);
}

// Run twice in an add: once before the copy, to find out whether the document can be used, and
// once inside the transaction, for the count that is raised.
std::string PageCountSql(sql::Dialect d, const std::string& table, const std::string& docintno) {
  const std::string select = d == sql::Dialect::kOracle ? "select " + RawAsText("doc_ipages") + " as doc_ipages"
                                                        : std::string("select convert(integer, doc_ipages) as doc_ipages");
  return select + " From " + table + " where doc_internal_no = " + KeyLiteral(d, docintno, 0, Fit::kAsIs);
}

// The count is written as text, so the caller must already have filled it to four digits.
std::string PageCountUpdateSql(sql::Dialect d, const std::string& table, const std::string& docintno,
                               const std::string& count) {
  return "Update " + table + " set doc_ipages = " + StringLiteral(d, count) +
         " where doc_internal_no = " + KeyLiteral(d, docintno, 0, Fit::kAsIs);
}

// A blank count reads as 0 on both engines; Null fails.
int16_t PageCount(const Variant& value) {
  // This branch serves Oracle, where the column arrives as text. SQL Server's convert to integer
  // has already turned blanks into 0 before the value gets here. A Null is no string, so it goes
  // on to CInt and fails there.
  if (value.isString() && IsBlank(value.str())) return 0;
  return CInt(value);
}

// "E: FILE DATE TIME = dd/mm/yy" and its two other forms.
std::string FileDateLine(BusLogic& self, Date written) {
  // Just "E" puts the day first. A file of 5 March 1999 gives "E: FILE DATE TIME = 05/03/99", but
  // "J: FILE DATE TIME = 03/05/99" under "J"; any other form reads like "J" with the lead "OTHER".
  const std::string form = self.GetLocalDateFormat();
  const std::string lead = form == "E" ? "E" : form == "J" ? "J" : "OTHER";
  return lead + ": FILE DATE TIME = " + Format(Variant(written), form == "E" ? "dd/mm/yy" : "mm/dd/yy");
}

}  // namespace

std::string BusLogic::addAttachment(std::string strUserID, std::string dbPrefix, std::string attsDescription,
                                    std::string attsPathAndFileName, std::string attsSec, std::string docIntNo,
                                    std::string serverName, std::string ftpPort, std::string nameAndPathUploaded,
                                    ConnectionPtr conConnection, Variant* strError) {
  std::string result;
  // Holds the statement built last, so that the handler at the end can quote it. Set it before
  // running a statement, not after, or a failure would be reported with the previous one.
  std::string last_sql;
  TraceMsg("AddAttachment: Start");
  try {
    // Nothing is copied or written for a refused key or upload name.
    const std::string docintno = DigitKey(std::string_view(docIntNo), kDocIntNoDigits, "docIntNo");
    const std::string sec = DigitKey(std::string_view(attsSec), kSecDigits, "attsSec");
    const std::string upload = UploadName(attsPathAndFileName);
    const std::string short_prefix = ShortPrefix(dbPrefix);

    TransferHandles handles;
    // Handed to OpenStore with the store's other state; its value afterwards decides whether a
    // pending row is inserted, and the finishing step is told the same.
    bool pending_row = false;
    const StoreContext store =
        OpenStore(*this, zelole_, conConnection, dbPrefix, short_prefix, handles, last_sql, pending_row);
    {
      // A missing document or an unreadable page count fails before anything is copied.
      SqlFrame frame(*this);
      last_sql = PageCountSql(frame.dialect(), PrefixedTable(dbPrefix, "doc"), docintno);
      RecordsetPtr pages = OpenStandardRecordset(last_sql, conConnection);
      // The value is dropped; the call is made for its failure. The count is read again under the
      // transaction, because other adds may raise it while this file is being copied.
      PageCount(pages->Collect(Variant("doc_ipages")));
      pages->Close();
    }

    const std::string comp_table = PrefixedTable(dbPrefix, "comp");
    std::optional<StagedUpload> staged =
        StageUpload(*this, store.root, attsPathAndFileName, upload, strError,
                    StoreNameChecks(*this, conConnection, comp_table, store.ftp, store.secure, handles));
    // An upload that was not staged becomes an exception, so it ends in the same handler as the
    // other failures. The discard guard does not exist yet at this point.
    if (!staged) throw UploadNotCopied{};
    bool committed = false;
    // Undoes the staged file whenever the block is left before the commit. It is declared ahead of
    // the transaction and so runs after the transaction object is gone; it refers to the staged
    // file, the handles and the flag, which must therefore be declared before it.
    OnExit discard([&] {
      if (committed) return;
      DiscardUpload(*staged, store.ftp, handles);
    });
    TraceMsg(FileDateLine(*this, staged->written));
    RunRowWriteHook("staged");
    // Sent before the transaction opens: other adds need not wait for the transfer, and a failed
    // send leaves no rows behind, just a staged file for the guard to discard.
    SendUpload(*this, *staged, store.ftp, store.secure, handles);

    // The rows and the page count stand or fall together; concurrent adds wait here.
    WriteTransaction transaction(conConnection);
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    // The highest number must be read inside the transaction. Read earlier, two adds to one
    // document could both see the same maximum and insert the same attachment number.
    last_sql = NextAttachmentSql(d, PrefixedTable(dbPrefix, "atts"), docintno);
    RecordsetPtr highest = OpenStandardRecordset(last_sql, conConnection);
    const std::string atts_no = NextNumber(highest->Collect(Variant("newAtts_no")));
    highest->Close();

    RecordsetPtr profile =
        GetDocProfileRecord(dbPrefix, "InternalNumber", docintno, "", "1", "NEXT", conConnection);
    if (!profile) RaiseError(kErrObjectVariableNotSet, kComponentSource, "The document's profile cannot be read");
    auto field = [&](const char* name) { return FieldText(profile->Collect(Variant(name))); };
    // The new attachment inherits author, disposal, category, media type, format and organisation
    // from the document's profile. They are read here because field() goes through the recordset,
    // which is closed right after.
    AttachmentRow atts{docintno,           atts_no,           attsDescription, sec,
                       Today(),            field("doc_author"), field("doc_disposal"), field("doc_record_category"),
                       field("doc_media_type"), field("doc_format"), field("doc_originating_org")};
    profile->Close();
    last_sql = AttachmentInsertSql(d, PrefixedTable(dbPrefix, "atts"), atts);
    TraceMsg(last_sql);
    ConnectionObject(conConnection).Execute(last_sql, nullptr, -1);

    const std::string vers_table = PrefixedTable(dbPrefix, "vers");
    std::optional<int32_t> bookmark;
    // Oracle rows get an explicit bookmark, taken inside the transaction; on SQL Server the
    // optional stays empty. GetAttachNamePrevNext relies on the comp bookmarks to find later
    // components.
    if (frame.oracle()) bookmark = NextBookmark(conConnection, vers_table, last_sql);
    // A new attachment starts at version "0001". A file written at 14:05:09 with 12345 bytes gives
    // "140509" and "0000012345"; the size travels as a double, which holds sizes beyond 32 bits
    // exactly. The name is upper-cased, as the Oracle name searches upper-case their pattern.
    const VersionRow vers{docintno,
                          atts_no,
                          "0001",
                          "*** Version 1",
                          staged->written,
                          Format(Variant(staged->written), "hhmmss"),
                          Format(Variant(static_cast<double>(staged->size)), "0000000000"),
                          UCase(upload)};
    last_sql = VersionInsertSql(d, vers_table, vers, bookmark);
    TraceMsg(last_sql);
    ConnectionObject(conConnection).Execute(last_sql, nullptr, -1);
    RunRowWriteHook("rows");

    // The comp table has a bookmark sequence of its own, so the value used for vers must be
    // replaced before the next insert.
    if (frame.oracle()) bookmark = NextBookmark(conConnection, comp_table, last_sql);
    // Keeps both names of the file: the one it has in the store and the path the client gave,
    // upper-cased. The file type is filled to four digits, so 7 becomes "0007".
    const ComponentRow comp{docintno,
                            atts_no,
                            "0001",
                            "0001",
                            UCase(staged->file.name.StoredName()),
                            UCase(attsPathAndFileName),
                            Format(Variant(GetFileType(staged->file.name.extension)), "0000"),
                            "0001"};
    last_sql = ComponentInsertSql(d, "Insert Into ", comp_table, comp, bookmark);
    TraceMsg(last_sql);
    ConnectionObject(conConnection).Execute(last_sql, nullptr, -1);

    // Built even when no pending row is written, since the finishing step needs it either way. The
    // row belongs to the same transaction, so it is there exactly when the attachment's rows are.
    const PendingAdd add{docintno, strUserID, comp.filename, staged->file.suffix()};
    if (pending_row) {
      last_sql = PendingInsertSql(d, dbPrefix, add);
      TraceMsg(last_sql);
      ConnectionObject(conConnection).Execute(last_sql, nullptr, -1);
    }

    const std::string doc_table = PrefixedTable(dbPrefix, "doc");
    last_sql = PageCountSql(d, doc_table, docintno);
    RecordsetPtr pages = OpenStandardRecordset(last_sql, conConnection);
    // The sum is made in 32 bits and then narrowed by CInt, so a count of 32767 raises an overflow
    // instead of wrapping, and the add is not committed. A blank count gives "0001", 41 gives
    // "0042".
    const std::string count =
        Format(Variant(CInt(Variant(static_cast<int32_t>(PageCount(pages->Collect(Variant("doc_ipages")))) + 1))), "0000");
    pages->Close();
    TraceMsg("NEWDOC_IPAGES = " + count);
    last_sql = PageCountUpdateSql(d, doc_table, docintno, count);
    TraceMsg(last_sql);
    ConnectionObject(conConnection).Execute(last_sql, nullptr, -1);
    transaction.Commit();
    // Must follow the commit at once: a throw in between would let the guard discard a file whose
    // rows already stand.
    committed = true;
    result = "True";
    RunRowWriteHook("committed");

    // From here on the rows stand. A throw still reaches the handler and is reported, but the
    // result stays "True", because the attachment exists.
    FinishCommittedAdd(*this, zelole_, conConnection, store, add, staged->sent, handles, staged->owner, pending_row,
                       kErrorLead, strError);
    handles.Close();
    TraceMsg("AddAttachment: End");
  } catch (...) {
    // The quoted statement is the last one built, which may itself have succeeded when a later
    // step failed. It is empty when a key or the upload name was refused.
    const std::string text = std::string(kErrorLead) + NumberSourceDescription(std::current_exception()) + " " + last_sql;
    TraceMsg("ERROR: " + ReportFailureText(text, strError));
  }
  return result;
}

}  // namespace nw
