#pragma once
// BusLogic: the business object of the product's web pages. One class whose members are
// defined in the folders of the subsystems they belong to (its constructor and dispatch
// table in src/server, its engine switch in src/component); they are declared here in
// interface order. Every object starts with engine flag 0.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "automation/object.h"
#include "component/sql_frame.h"
#include "platform/ado/rdo.h"

namespace nw {

class BusLogic : public Object {
 public:
  BusLogic();
  const MethodTable& methods() const override;

  // ---- members of _BusLogic, in slot order -----------------------------------------
  Variant setDatabaseType(int16_t dbType);
  int16_t getDatabaseType();
  std::string GetSearchPrivileges(std::string Userlevel, std::string dbPrefix, Variant& errorMessage);
  std::string GetVersion();
  std::string GetCopyright();
  std::shared_ptr<ado::RdoResultset> rdoGetRecords(std::string& SQLStmt, int32_t& MaxRecords,
                                                   std::shared_ptr<ado::RdoConnection>& connection);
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
  RecordsetPtr GetFileMovementRecord(std::string strDBPrefix, std::string strFolderNumber, std::string strPartNumber,
                                     ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetCodeDispositionRecord(std::string strDBPrefix, ConnectionPtr conConnection,
                                        Variant* strError = nullptr);
  RecordsetPtr GetDocMovementRecord(std::string strDBPrefix, std::string strInternalNumber,
                                    ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDocMovementProfileRecord(std::string strDBPrefix, std::string InternalNumber, Variant MoveDate,
                                           std::string MoveTime, std::string NumberOfRecord, std::string Direction,
                                           ConnectionPtr conConnection, Variant* strError = nullptr);
  // strDBPrefix is the bare prefix; the rows are read on a connection of its own on ConnStr.
  Variant GetEmailAttachmentFormats(std::string strDBPrefix, std::string ConnStr, Variant* sErr = nullptr);
  RecordsetPtr GetDocRetention(std::string strDBPrefix, std::string strInternalNumber, ConnectionPtr conConnection,
                               Variant* strError = nullptr);
  RecordsetPtr GetDocAttachment(std::string strDBPrefix, std::string strInternalNumber, ConnectionPtr conConnection,
                                Variant* strError = nullptr);
  RecordsetPtr GetSingleDocAttachment(std::string strDBPrefix, std::string strInternalNumber, std::string strAttsNo,
                                      ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetSingleAttachment(std::string strDBPrefix, std::string strInternalNumber, std::string strAttsNo,
                                   ConnectionPtr conConnection, std::string strVersNo, Variant* strError = nullptr);
  RecordsetPtr GetDocWorkflowRecord(std::string strDBPrefix, std::string strInternalNumber,
                                    ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDocVersionRecord(std::string strDBPrefix, std::string strInternalNumber,
                                   std::string strAttachNumber, ConnectionPtr conConnection,
                                   Variant* strError = nullptr);
  void DebugLogEvent(std::string strMessage);
  void GetSecurityCodesAndUserAccess(std::string strDBPrefix, ConnectionPtr conConnection, std::string UserID,
                                     Variant& arrAsecID, bool& blnUserHasDBAccess);
  std::string ADOBinary(std::string& instring, std::optional<int16_t> iLength = std::nullopt);
  std::string ADOString(std::string& instring, std::optional<int16_t> iLength = std::nullopt);
  std::string StrToHex(std::string& instring, std::optional<int16_t> iLength = std::nullopt);
  RecordsetPtr GetSenderRecord(std::string strDBPrefix, std::string strInternalNumber, ConnectionPtr conConnection,
                               Variant* strError = nullptr);
  RecordsetPtr GetBoxMovementRecord(std::string strBoxNumber, ConnectionPtr conConnection,
                                    Variant* strError = nullptr);
  RecordsetPtr GetAORecord(std::string strDBPrefix, std::string strAONumber, ConnectionPtr conConnection,
                           Variant* strError = nullptr);
  RecordsetPtr GetActionRecord(std::string strDBPrefix, std::string strSearchBy, std::string strSearchFor,
                               ConnectionPtr conConnection, bool bIncompleteOnly, Variant* strError = nullptr);
  RecordsetPtr GetResubmitRecord(std::string strDBPrefix, std::string strAONumber, ConnectionPtr conConnection,
                                 Variant* strError = nullptr);
  RecordsetPtr GetDocSummaryFromReg(std::string strDBPrefix, std::string strRegNumber, ConnectionPtr conConnection,
                                    Variant* strError = nullptr);
  RecordsetPtr GetDocSummaryFromFile(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                                     std::string strDocNumber, ConnectionPtr conConnection,
                                     Variant* strError = nullptr);
  int16_t GetDocCountFromFile(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                              std::string strDocNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  int16_t GetDocCountFromFile2(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                               std::string strDocNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDocWorkflow(std::string strDBPrefix, std::string strFileNumber, std::string strPartNumber,
                              std::string strDocNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetFileSummary(std::string strDBPrefix, std::string strFolderNumber, std::string strPartNumber,
                              ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetBoxSummary(std::string strBoxNumber, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDatabaseRecord(std::string strDBName, ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string FileNowAt(std::string strDBPrefix, std::string strFolderNumber, std::string strPartNumber,
                        ConnectionPtr objConnection, Variant* strError = nullptr);
  std::string BoxNowAt(std::string strBoxNumber, ConnectionPtr objConnection, Variant* strError = nullptr);
  std::string DocNowAt(std::string strDBPrefix, std::string strRegNumber, ConnectionPtr objConnection,
                       Variant* strError = nullptr);
  RecordsetPtr GetRecords(std::string strSQL, ConnectionPtr conConnection, int16_t intPageSize,
                          Variant* strError = nullptr);
  Variant GetRecordVariant(std::string strSQL, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetRecordClient(std::string strSQL, ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetRecordServer(std::string strSQL, ConnectionPtr conConnection, Variant* strError = nullptr);
  void GetPrompt(std::string PromptType, std::string strDBPrefix, ConnectionPtr conConnection, Variant& arrPrompt,
                 Variant* strError = nullptr);
  RecordsetPtr GetOrgRecord(std::string strDBPrefix, std::string strSearchBy, std::string strSearchFor,
                            ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string GetLocalDateFormat();
  RecordsetPtr GetFileDetailRecord(std::string strDBPrefix, std::string strInternalNumber,
                                   ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDocDetailRecord(std::string strDBPrefix, std::string strInternalNumber,
                                  ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetBoxDetailRecord(std::string strBoxNumber, ConnectionPtr conConnection,
                                  Variant* strError = nullptr);
  std::string GetConnectionString();
  void setupDBType();
  std::string getDBEngine();
  bool stdFileExists(std::string strFileName, Variant* strError = nullptr);
  bool fsoFileCopy(std::string strSourceFileName, std::string strDestinationFileName, Variant* strError = nullptr);
  bool stdFileCopy(std::string strSourceFileName, std::string strDestinationFileName, Variant* strError = nullptr);
  bool fsoFileDelete(std::string strFileName, Variant* strError = nullptr);
  std::string fsoGetPath(std::string strPath, Variant* strError = nullptr);
  // The code lists answer through blnSuccess and strErrDesc; the list goes to the out-parameter.
  void GetDisposition(Variant& strDBPrefix, Variant& objConnection, Variant& recDisp, Variant& blnSuccess,
                      Variant& strErrDesc);
  void GetDepartment(Variant& strDBPrefix, Variant& objConnection, Variant& recDept, Variant& blnSuccess,
                     Variant& strErrDesc);
  void GetActionOfficer(Variant& strDBPrefix, Variant& objConnection, Variant& recAO, Variant& blnSuccess,
                        Variant& strErrDesc);
  void GetAuthor(Variant& strDBPrefix, Variant& objConnection, Variant& recAuthorType, Variant& blnSuccess,
                 Variant& strErrDesc);
  void GetDocType(Variant& strDBPrefix, Variant& objConnection, Variant& recDocType, Variant& blnSuccess,
                  Variant& strErrDesc);
  void GetBoxStatus(Variant& strDBPrefix, Variant& objConnection, Variant& recBoxStatus, Variant& blnSuccess,
                    Variant& strErrDesc);
  void GetBoxType(Variant& strDBPrefix, Variant& objConnection, Variant& recBoxType, Variant& blnSuccess,
                  Variant& strErrDesc);
  RecordsetPtr GetDocProfileRecord(std::string strDBPrefix, std::string SearchBy, std::string SearchCriteria,
                                   std::string ExtraCriteria, std::string NumberOfRecord, std::string Direction,
                                   ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDocProfileRecord3(std::string strDBPrefix, std::string SearchBy, std::string SearchCriteria,
                                    std::string ExtraCriteria, std::string NumberOfRecord, std::string Direction,
                                    ConnectionPtr conConnection, std::string strUserName,
                                    Variant* strError = nullptr);
  RecordsetPtr GetDocListRecord(std::string strDBPrefix, std::string FileNumber, std::string PartNumber,
                                ConnectionPtr conConnection, Variant* strError = nullptr);
  RecordsetPtr GetDocListRecord2(std::string strDBPrefix, std::string FileNumber, std::string PartNumber,
                                 std::string strSortCol, std::string strWhere, ConnectionPtr conConnection,
                                 Variant* strError = nullptr);
  RecordsetPtr GetBoxProfileRecord(std::string SearchBy, std::string SearchCriteria, std::string ExtraCriteria,
                                   std::string NumberOfRecord, std::string Direction, ConnectionPtr conConnection,
                                   Variant* strError = nullptr);
  RecordsetPtr GetSpaceProfileRecord(std::string SearchBy, std::string SearchCriteria, std::string ExtraCriteria,
                                     std::string NumberOfRecord, std::string Direction, ConnectionPtr conConnection,
                                     Variant* strError = nullptr);
  RecordsetPtr GetFreeSpaceProfileRecord(std::string BoxType, std::string RecordCenter, std::string ExtraCriteria,
                                         std::string NumberOfRecord, std::string Direction,
                                         ConnectionPtr conConnection, Variant* strError = nullptr);
  Variant Guard_ASP(std::string itemSec, std::string dbPrefix, std::string UserID);
  std::string Guard_ASP2SQL(std::string dbPrefix, std::string UserID);
  Variant Guard_ASP_TEST(std::string itemSec, std::string dbPrefix, std::string UserID, Variant& strRet);
  Variant GetFileSec(std::string dbPrefix, std::string file_no, std::string file_part_no);
  Variant GetDocSec(std::string dbPrefix, std::string doc_internal_no);
  RecordsetPtr getFileDocAttsSec(std::string dbPrefix, std::string comp_docintno, std::string comp_att_no,
                                 std::string comp_ver_no, std::string comp_no, ConnectionPtr conConnection);
  Variant GetBoxSec(std::string box_internal_no);
  Variant GetDBLevel(std::string dbPrefix, std::string UserID);
  Variant getUserNomSec(std::string dbPrefix, std::string UserID);
  RecordsetPtr getAllSecCodeBookmark(std::string dbPrefix, std::string UserID, ConnectionPtr conConnection);
  Variant getUsersLowestSecCode(std::string dbPrefix, std::string UserID, ConnectionPtr conConnection);
  // The SQL text of a page, for the caller to run; nothing is run here.
  Variant GetDocProfileRecord2(std::string strDBPrefix, std::string SearchBy, std::string SearchCriteria,
                               std::string ExtraCriteria, std::string NumberOfRecord, std::string Direction,
                               ConnectionPtr conConnection, Variant* strError = nullptr);
  Variant GetBoxProfileRecord2(std::string SearchBy, std::string SearchCriteria, std::string ExtraCriteria,
                               std::string NumberOfRecord, std::string Direction, ConnectionPtr conConnection,
                               Variant* strError = nullptr);
  std::string asecIdToSecCode(std::string asecId);
  std::string SecCodeToasecId(std::string asecCode);
  // dbPrefix is the bare prefix. "True" or "False", ",", the remote name, ",", the local name;
  // "" after a failure, which goes to the event log.
  std::string copySecureAttachment(std::string secureFileName, std::string insecureTempPathAndName,
                                   std::string dbPrefix);
  std::string checkIn(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no, std::string vers_no,
                      std::string serverName, std::string ftpPort, std::string checkedOutPathAndFileName,
                      ConnectionPtr conConnection, Variant* strError = nullptr);
  // The image-store path the next stored file of the version will get; nothing is written.
  std::string generateCheckInFileName(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no,
                                      std::string vers_no, std::string serverName, std::string ftpPort,
                                      std::string checkedOutPathAndFileName, ConnectionPtr conConnection,
                                      Variant* strError = nullptr);
  std::string nullToString(Variant input1);
  int16_t GetFileType(std::string fileExt);
  // The counter <component>\images\ids and its names. No failure handler: failures reach the caller.
  int16_t getIdsNumber();
  std::string getIdsFileName();
  std::string getIdsDirectoryName();
  int16_t userAOCount(std::string UserID, Variant& errorMessage);
  int16_t isAOAssigned(std::string UserID, std::string dbPrefix, Variant& errorMessage);
  RecordsetPtr GetAuthorsName(std::string strDBPrefix, std::string strInternalNumber, ConnectionPtr conConnection,
                              Variant* strError = nullptr);
  std::string GetDocAbstract1(std::string strDBPrefix, std::string docRegistration, ConnectionPtr conConnection,
                              Variant* strError = nullptr);
  std::string GetDocAbstract2(std::string strDBPrefix, std::string strInternalNo, ConnectionPtr conConnection,
                              Variant* strError = nullptr);
  std::string GetDocRegistration(std::string strDBPrefix, std::string docInternalNo, ConnectionPtr conConnection,
                                 Variant* strError = nullptr);
  // Runs strSQL as it stands: callers must never build it from an end user's text.
  void GetUserAccessDetails1(Variant& vntUserID, std::string& strSQL, Variant& vntDBSecurityCodes,
                             Variant& vntDBNames, Variant& vntDBSecurityLevels, Variant& vntDBCount, Variant& vntAOID,
                             Variant& vntSuccess, Variant& vntMessage);
  std::string GetModuleAccess(Variant& strDBPrefix, Variant& objConnection, Variant& sPrivCode);
  std::string ADODate(std::string& inDate);
  std::string ADODate2(Date& inDate);
  std::string BinaryToString(Variant& Binary);
  std::string HexToStr(std::string& instring);
  // dbPrefix is the bare prefix. No failure handler: failures reach the caller.
  std::string GetDocIPages(std::string dbPrefix, std::string doc_internal_no, ConnectionPtr conConnection);
  std::string Base64decode(Variant asContents);
  std::string Base64encode(Variant asContents);
  bool CheckOutLatestVersionOnly(std::string strDBPrefix, ConnectionPtr conConnection, Variant* strError = nullptr);
  std::string FileSearchOptionType(ConnectionPtr conConnection, Variant* strError = nullptr);
  void AddTraceMsg(std::string& strMessage);
  std::string GetUserAO(std::string dbPrefix, std::string UserID);
  std::string AppPath();
  bool fsoFileExists(std::string strFileName, Variant* strError = nullptr);

 private:
  int16_t db_type_ = 0;         // engine flag: 0 SQL Server, anything else Oracle
  std::string one_char_{'\0'};  // never set; compared with "Y" by the calendar
  ObjectPtr zelole_;            // a sign-on object, only while an attachment or activation runs
};

}  // namespace nw
