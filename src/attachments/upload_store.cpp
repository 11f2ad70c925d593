#include "attachments/upload_store.h"

#include "attachments/store_settings.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "platform/host/files.h"

namespace nw {

namespace {

[[noreturn]] void RefuseName(std::string_view why) {
  RaiseError(kErrBadFileNameOrNumber, "", "The name of the uploaded file is refused: " + std::string(why));
}

}  // namespace

std::string NumberSourceDescription(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const UploadNotCopied&) {
    return "0  ";
  } catch (...) {
    const ComError e = AsComError(std::current_exception());
    return std::to_string(e.number()) + " " + e.source() + " " + e.description();
  }
}

std::string UploadFolder() { return Trim(GetAppPath()) + "VestrolaNW\\Tmp\\"; }

std::string UploadName(std::string_view client_path) {
  std::string_view tail = client_path;
  if (size_t sep = tail.find_last_of("\\/"); sep != std::string_view::npos) tail.remove_prefix(sep + 1);
  const std::string name = Trim(tail);
  if (name.empty()) RefuseName("it is empty");
  if (name == "." || name == "..") RefuseName("\"" + name + "\" names a folder");
  if (name.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
    RefuseName("it holds a NUL, CR or LF");
  // The name holds no separator now; the resolved path must still lie in the folder.
  const std::string folder = host::AbsolutePathName(UploadFolder()) + "/";
  const std::string path = host::AbsolutePathName(UploadFolder() + name);
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
    RefuseName("it leads out of the upload folder");
  return name;
}

std::string ReadStoreRoot(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn,
                          std::string& last_sql) {
  SqlFrame frame(self);
  last_sql = ImageRootSql(frame.dialect(), short_prefix, PrefixRead::kPadded);
  RecordsetPtr rs = OpenStandardRecordset(last_sql, conn);
  const std::string root = ImageStoreRoot(FieldText(rs->Collect(Variant("db_img_dir"))));
  rs->Close();
  return root;
}

std::optional<StagedUpload> StageUpload(BusLogic& self, const std::string& root, std::string_view type_name,
                                        const std::string& upload_name, Variant* strError) {
  const std::string source = UploadFolder() + upload_name;
  std::optional<ReservedFile> file = ReserveStoredFile(
      root, type_name, [&](const std::string& staging) { return self.stdFileCopy(source, staging, strError); });
  if (!file) return std::nullopt;
  const host::FileFacts facts = host::FileLenAndDateTime(file->staging_path);
  return StagedUpload{*file, facts.length, facts.written};
}

void SendUpload(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn, const StagedUpload& upload,
                const SecureSetting& secure, TransferHandles& handles, std::string& last_sql) {
  SqlFrame frame(self);
  last_sql = FtpSettingsSql(frame.dialect(), short_prefix, PrefixRead::kPadded);
  RecordsetPtr rs = OpenStandardRecordset(last_sql, conn);
  const FtpStoreSettings ftp = FtpStoreSettingsOf(*rs);
  rs->Close();
  SendStagedFile(self, upload.file.staging_path, upload.file.name, ftp, secure, handles);
}

}  // namespace nw
