// The searches of attachments by file name: a list of first versions, a list of versions with
// their components (also continuing after a given component), and a count. Callers write "*"
// as the wildcard and "*ALL" for "*.*"; "%" is a wildcard too, on both engines.
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "component/prefix.h"
#include "component/sql_frame.h"

namespace nw {

namespace {

// Tells PreparePattern which search asks, since they treat wildcards and letter case differently.
// kPrevNext and kComponents share one statement and differ just in the upper-casing on SQL Server.
enum class Search { kFirstVersions, kPrevNext, kComponents, kCount };

// The caller's pattern made ready for one search in one dialect.
struct NamePattern {
  // Consulted by the count and by the SQL Server form of ComponentsSql. The other statements keep
  // their name condition, and PreparePattern leaves this false for them.
  bool every_name = false;  // the name condition is left out
  std::string text;         // the LIKE pattern, before it is quoted or hex-encoded
};

NamePattern PreparePattern(Search search, sql::Dialect d, std::string_view name) {
  NamePattern p;
  // Comes first so that "*ALL" and "*.*" are one case for the test below. The lower-case "*all" is
  // rewritten on Oracle alone and after that test, so there it becomes the pattern "%.%%" and does
  // not drop the condition.
  const std::string all = Replace(name, "*ALL", "*.*");
  const bool oracle = d == sql::Dialect::kOracle;
  // The count drops the name condition on both engines, the two component searches on SQL Server,
  // the list of first versions on neither. Where the condition stays, "*.*" becomes a pattern that
  // asks for a dot in the name.
  p.every_name = all.find("*.*") != std::string::npos && (search == Search::kCount || (!oracle && search != Search::kFirstVersions));
  // On Oracle a trailing "%" is added, so a plain name finds what begins with it: "report" becomes
  // "REPORT%", and "rep*" becomes "REP%%", which matches the same names as "REP%".
  if (oracle) {
    // Stored names are compared upper-cased, from their start.
    p.text = UCase(Replace(Replace(all, "*all", "*.*"), "*", "%")) + "%";
  } else {
    // Nothing is appended here. GetAttachName and the count use the pattern as it is, so "report"
    // must match the whole name, while ComponentsSql puts "%" on both sides and finds it anywhere.
    p.text = Replace(all, "*", "%");
    if (search == Search::kComponents) p.text = UCase(p.text);
  }
  return p;
}

// The LIKE literal of GetAttachName and GetAttachNameCount: on Oracle the hex text of the
// upper-cased pattern, "%" kept as the wildcard, against the raw name.
std::string NameLiteral(sql::Dialect d, const std::string& pattern) {
  // Oracle's LIKE sees a raw column as its hex digits, so the pattern has to be hex too: "RE%"
  // becomes "5245%". Encoding the "%" as well would turn it into an ordinary character.
  if (d == sql::Dialect::kOracle) return HexTextLiteral(d, HexKeepingPercent(pattern));
  return QuotedText(pattern);
}

// Versions with their components and documents, the name condition first.
std::string ComponentsSql(sql::Dialect d, const std::string& prefix, const NamePattern& p) {
  // The statement ends with a join condition and has no ORDER BY, because GetAttachNamePrevNext
  // appends a further "and" to it. Anything added after the last condition would break that.
  const std::string from = " FROM " + PrefixedTable(prefix, "vers") + " a, " + PrefixedTable(prefix, "comp") +
                           " b, " + PrefixedTable(prefix, "doc") + " c ";
  // Ends in "AND" because the join to the document follows separately: Oracle compares the two
  // numbers directly, SQL Server converts the document's to CHAR(8) first. Whatever stands before
  // it must end in WHERE or AND.
  const std::string joins = " (a.vers_no = b.comp_ver_no) AND (a.vers_att_no = b.comp_att_no)"
                            " AND (a.vers_docintno = b.comp_docintno) AND ";
  if (d == sql::Dialect::kOracle) {
    // Raw columns read as text under their own names, the two dates as stored; this list
    // writes two blanks after each comma.
    static constexpr std::string_view kColumns[] = {
        "a.vers_filesize", "a.vers_date",        "a.vers_no",   "a.vers_att_no",      "a.vers_checkout",
        "a.vers_docintno", "a.vers_checkoutby", "a.vers_checkoutdate", "b.comp_orig_filename", "c.doc_secure",
        "b.comp_docintno", "b.comp_att_no",     "b.comp_ver_no", "b.comp_no"};
    std::string list;
    // "a.vers_no" becomes the text form of a.vers_no named vers_no, while "a.vers_date" stays as
    // it is. The two leading characters are cut as the table alias, so aliases here must be one
    // letter long; a new column whose name ends in "date" is taken for a date.
    for (std::string_view col : kColumns) {
      if (!list.empty()) list += ",  ";
      const std::string_view name = col.substr(2);
      list += name.ends_with("date") ? std::string(col) : RawAsText(col) + " as " + std::string(name);
    }
    // Oracle tests the version's file name, from its start; SQL Server below tests the component's
    // original file name, anywhere in it. The same pattern can therefore find different rows on
    // the two engines.
    return "SELECT " + list + " " + from + " WHERE  UPPER(" + RawAsText("a.vers_filename") +
           ") LIKE " + QuotedText(p.text) + " AND" + joins + "(a.vers_docintno = c.doc_internal_no)";
  }
  // For "rep*" GetAttachName2 asks for "%REP%%" and GetAttachNamePrevNext for "%rep%%"; whether
  // the case matters is up to the column's collation. When every name is wanted, WHERE leads
  // straight into the joins, so no stray AND is left.
  return "SELECT a.vers_filesize, a.vers_date, a.vers_no, a.vers_att_no, a.vers_checkout, a.vers_docintno, "
         "a.vers_checkoutby, a.vers_checkoutdate, b.comp_orig_filename, c.doc_secure, b.comp_docintno, "
         "b.comp_att_no, b.comp_ver_no, b.comp_no" +
         from + (p.every_name ? " WHERE " : " WHERE b.comp_orig_filename LIKE " + QuotedText("%" + p.text + "%") + " AND") +
         joins + "(a.vers_docintno = CONVERT(CHAR(8),c.doc_internal_no))";
}

// A component key of the caller's, quote-doubled where it is used; Null cannot be one.
std::string KeyText(const Variant& key) {
  // Checked before the conversion, so that a Null key raises the error for invalid use of Null
  // under this component's name.
  if (key.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
  return CStr(key);
}

}  // namespace

RecordsetPtr BusLogic::GetAttachName(std::string strDBPrefix, std::string strAttachName, ConnectionPtr conConnection,
                                     Variant* strError) {
  try {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    // The result carries one row for each component of an attachment's first version, as comp is
    // joined by version but not by component number. On failure the method returns a null
    // recordset and leaves the reason in strError; no match gives an empty recordset instead.
    const NamePattern p = PreparePattern(Search::kFirstVersions, d, strAttachName);
    const std::string& P = strDBPrefix;
    std::string sql;
    // The columns come back as stored, without the conversion to text that ComponentsSql makes on
    // Oracle. Because the names are compared raw, the literals for version "0001" also go through
    // StringLiteral.
    if (frame.oracle()) {
      sql = "SELECT doc_file_no as doc_file_no, doc_file_part_no as doc_file_part_no,  atts_description as "
            "atts_description,  vers_filename as vers_filename,  atts_num_versions as atts_num_versions,  "
            "comp_docintno as comp_docintno,  comp_att_no as comp_att_no,  comp_ver_no as comp_ver_no,  comp_no as "
            "comp_no  FROM " +
            PrefixedTable(P, "atts") + ", " + PrefixedTable(P, "vers") + ", " + PrefixedTable(P, "comp") + ", " +
            PrefixedTable(P, "doc") + " WHERE vers_filename LIKE " + NameLiteral(d, p.text) +
            " AND vers_no = " + StringLiteral(d, "0001") +
            " and doc_internal_no = vers_docintno and atts_docintno = doc_internal_no and atts_no = vers_att_no "
            "and comp_docintno = doc_internal_no and comp_att_no = atts_no and comp_ver_no = " +
            StringLiteral(d, "0001") + " ORDER BY doc_registration, atts_no";
    } else {
      // convert(char, ...) without a length gives 30 characters filled with blanks, so the file
      // number and part number arrive padded.
      sql = "select convert(char, doc_file_no) as doc_file_no, convert(char, doc_file_part_no) as doc_file_part_no, "
            "atts_description, vers_filename, atts_num_versions, comp_docintno, comp_att_no, comp_ver_no, comp_no "
            "from " +
            PrefixedTable(P, "vers") + ", " + PrefixedTable(P, "doc") + ", " + PrefixedTable(P, "atts") + ", " +
            PrefixedTable(P, "comp") + " where vers_filename LIKE " + NameLiteral(d, p.text) +
            " and vers_no = '0001' and doc_internal_no = vers_docintno and atts_docintno = doc_internal_no "
            "and atts_no = vers_att_no and comp_docintno = doc_internal_no and comp_att_no = atts_no "
            "and comp_ver_no = '0001' ORDER BY doc_registration, atts_no";
    }
    return OpenStandardRecordset(sql, conConnection);
  } catch (...) {
    // This method's text alone begins with a blank.
    ReportFailureText(ErrorText(AsComError(std::current_exception()), " GetAttachName:", " VestrolaNW error: "),
                      strError);
    return nullptr;
  }
}

Variant BusLogic::GetAttachName2(std::string strDBPrefix, std::string strAttachName, ConnectionPtr conConnection,
                                 Variant* strError) {
  // The recordset is handed back as an object inside a Variant, where GetAttachNamePrevNext
  // returns it directly.
  return WithFailureHandler(" GetAttachName2:", strError, [&] {
    SqlFrame frame(*this);
    const NamePattern p = PreparePattern(Search::kComponents, frame.dialect(), strAttachName);
    return Variant(ObjectPtr(OpenStandardRecordset(ComponentsSql(frame.dialect(), strDBPrefix, p), conConnection)));
  });
}

RecordsetPtr BusLogic::GetAttachNamePrevNext(Variant comp_docintnoInput, Variant comp_att_noInput,
                                             Variant comp_ver_noInput, Variant comp_noInput, std::string strDBPrefix,
                                             std::string strAttachName, ConnectionPtr conConnection,
                                             Variant* strError) {
  return WithFailureHandler(" GetAttachNamePrevNext:", strError, [&]() -> RecordsetPtr {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const NamePattern p = PreparePattern(Search::kPrevNext, d, strAttachName);
    std::string sql = ComponentsSql(d, strDBPrefix, p);
    const Variant* keys[] = {&comp_docintnoInput, &comp_att_noInput, &comp_ver_noInput, &comp_noInput};
    bool all_empty = true;
    // Four empty keys ask for the list from its beginning. Null is tested before CStr and counts
    // as given, so it goes on to KeyText and is refused there; a single filled key is enough to
    // add the condition.
    for (const Variant* k : keys) all_empty = all_empty && !k->isNull() && CStr(*k).empty();
    // The four keys together must name one component, as the subselect may return one row at most.
    // If they name none, it yields Null, the comparison is never true and the list comes back
    // empty. No order is asked for, so "after" refers to the bookmark, not to the order of the
    // rows.
    if (!all_empty) {
      // Only the components added after the given one.
      sql += " and b.bookmark > (select bookmark From " + PrefixedTable(strDBPrefix, "comp") + " where " +
             TextEquals(d, "comp_docintno", KeyText(comp_docintnoInput)) + " and " +
             TextEquals(d, "comp_att_no", KeyText(comp_att_noInput)) + " and " +
             TextEquals(d, "comp_ver_no", KeyText(comp_ver_noInput)) + " and " +
             TextEquals(d, "comp_no", KeyText(comp_noInput)) + ")";
    }
    return OpenStandardRecordset(sql, conConnection);
  });
}

Variant BusLogic::GetAttachNameCount(std::string strDBPrefix, std::string strAttachName, ConnectionPtr conConnection,
                                     Variant* strError) {
  return WithFailureHandler(" GetAttachNameCount:", strError, [&] {
    SqlFrame frame(*this);
    const sql::Dialect d = frame.dialect();
    const NamePattern p = PreparePattern(Search::kCount, d, strAttachName);
    const std::string& P = strDBPrefix;
    // The condition brings its own trailing AND, so leaving it empty still gives a valid WHERE.
    const std::string condition = p.every_name ? "" : "vers_filename LIKE " + NameLiteral(d, p.text) + " AND ";
    // Counts joined rows: a first version with three components adds three. The doc table is not
    // joined here, unlike in GetAttachName, so the two agree as long as the attachments have their
    // document.
    const std::string sql = "SELECT count(*) as countVal From " + PrefixedTable(P, "atts") + ", " +
                            PrefixedTable(P, "vers") + ", " + PrefixedTable(P, "comp") + " Where " + condition +
                            "vers_no = " + StringLiteral(d, "0001") +
                            " AND vers_docintno = atts_docintno AND vers_att_no = atts_no AND comp_docintno = "
                            "vers_docintno AND comp_att_no = vers_att_no AND comp_ver_no = vers_no ";
    auto rs = OpenStandardRecordset(sql, conConnection);
    // An aggregate without grouping returns one row even when nothing matches, so the value can be
    // read without a test for an empty recordset.
    return rs->Collect(Variant("countVal"));
  });
}

}  // namespace nw
