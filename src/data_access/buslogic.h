/*
 * Declares the object through which callers run queries, handle files and convert text and dates.
 * It holds no connection of its own: query methods take one as an argument and give back a
 * recordset, a Variant or a single text. Between calls it keeps its engine flag and two small
 * private fields, so the flag belongs to one object and must be set again on each new one that
 * talks to Oracle. Many methods end in an optional error out-parameter that defaults to null.
 */
#pragma once
// BusLogic: the business object of the product's web pages. One class whose members are
// defined in the folders of the subsystems they belong to; they are declared here in
// interface order. Every object starts with engine flag 0.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "automation/object.h"
#include "data_access/sql_frame.h"
#include "platform/ado/rdo.h"

namespace nw {

class BusLogic : public Object {
 public:
  BusLogic();
  // The table is returned by reference, so it must outlive the call and cannot be a local of the
  // implementation.
  const MethodTable& methods() const override;

  // ---- members of _BusLogic, in slot order -----------------------------------------
  Variant setDatabaseType(int16_t dbType);
  // Not const, like the other members of the interface, so code that holds a const BusLogic cannot
  // ask for the flag.
  int16_t getDatabaseType();
  std::string GetVersion();
  std::string GetCopyright();
  // All three arguments are non-const references: a caller needs named variables of exactly these
  // types, and must expect that the call can change them.
  std::shared_ptr<ado::RdoResultset> rdoGetRecords(std::string& SQLStmt, int32_t& MaxRecords,
                                                   std::shared_ptr<ado::RdoConnection>& connection);
  // The text and the limit are passed by value here, so literals work and the caller's own
  // variables stay untouched.
  RecordsetPtr ADOGetRecords(std::string strSQL, int32_t lngMaxRecords, ConnectionPtr conConnection,
                             Variant* strError = nullptr);
  std::string GetFileDisposition(std::string strDBPrefix, std::string strFolderNumber, std::string strPartNumber,
                                 ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string GetFileBoxNumber(std::string strDBPrefix, std::string strFolderNumber, std::string strPartNumber,
                               ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string GetDocBoxNumber(std::string strDBPrefix, std::string strRegNumber, ConnectionPtr conConnection,
                              Variant* strError = nullptr);
  std::string GetRecordCenter(std::string strSpaceNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string GetBoxOtherContent(std::string strBoxInternalNumber, std::string strBoxContSect,
                                 ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetBoxContentRecord(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetSpaceRecord(std::string strSpaceNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetBoxTypeRecord(std::string strBoxType, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetRecordCenterRecord(std::string strRecordCenter, ConnectionPtr conConnection,
                                     Variant* strError = nullptr);
  std::string GetBoxSpaceNumber(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  void DebugLogEvent(std::string strMessage);
  // In this and the next two methods an omitted iLength arrives as nullopt, which differs from an
  // explicit 0; keep the two apart when changing them. The int16_t holds at most 32767, and
  // instring must be a named string, since a literal does not bind to it.
  std::string ADOBinary(std::string& instring, std::optional<int16_t> iLength = std::nullopt);
  std::string ADOString(std::string& instring, std::optional<int16_t> iLength = std::nullopt);
  std::string StrToHex(std::string& instring, std::optional<int16_t> iLength = std::nullopt);
  // The page size is 16 bits wide, unlike the 32-bit row limit of ADOGetRecords, so a value above
  // 32767 does not survive the conversion.
  RecordsetPtr GetRecords(std::string strSQL, ConnectionPtr conConnection, int16_t intPageSize,
                          Variant* strError = nullptr);
  Variant GetRecordVariant(std::string strSQL, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetRecordClient(std::string strSQL, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetRecordServer(std::string strSQL, ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string GetLocalDateFormat();
  std::string GetConnectionString();
  void setupDBType();
  std::string getDBEngine();
  bool stdFileExists(std::string strFileName, Variant* strError = nullptr);
  bool fsoFileCopy(std::string strSourceFileName, std::string strDestinationFileName, Variant* strError = nullptr);
  bool stdFileCopy(std::string strSourceFileName, std::string strDestinationFileName, Variant* strError = nullptr);
  bool fsoFileDelete(std::string strFileName, Variant* strError = nullptr);
  std::string fsoGetPath(std::string strPath, Variant* strError = nullptr);
  std::string nullToString(Variant input1);
  std::string ADODate(std::string& inDate);
  std::string ADODate2(Date& inDate);
  std::string BinaryToString(Variant& Binary);
  std::string HexToStr(std::string& instring);
  std::string Base64decode(Variant asContents);
  std::string Base64encode(Variant asContents);
  void AddTraceMsg(std::string& strMessage);
  std::string AppPath();
  bool fsoFileExists(std::string strFileName, Variant* strError = nullptr);

 private:
  // The test is for zero, not for one given Oracle value: 1, 2 and -1 all mean Oracle, and an
  // object whose flag was not set means SQL Server.
  int16_t db_type_ = 0;         // engine flag: 0 SQL Server, anything else Oracle
  // The braces choose the initializer-list constructor, so this string has length 1 and holds a
  // NUL character; it is not empty, and a test with empty() gives false.
  std::string one_char_{'\0'};  // never set; compared with "Y" by the calendar
  ObjectPtr zelole_;            // a sign-on object, only while an attachment or activation runs
};

}  // namespace nw
