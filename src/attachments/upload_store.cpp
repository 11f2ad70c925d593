#include "attachments/upload_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "attachments/store_settings.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "calvexinary/error.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/sql_frame.h"
#include "component/statement.h"
#include "platform/host/event_log.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/location.h"
#include "platform/transfer/ftp.h"
#include "component/column_catalogue.h"
#include "component/literals.h"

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
                          std::string& last_sql, PrefixRead form) {
  SqlFrame frame(self);
  last_sql = ImageRootSql(frame.dialect(), short_prefix, form);
  RecordsetPtr rs = OpenStandardRecordset(last_sql, conn);
  const std::string root = ImageStoreRoot(FieldText(rs->Collect(Variant("db_img_dir"))));
  rs->Close();
  return root;
}

FtpStoreSettings ReadFtpSettings(BusLogic& self, std::string_view short_prefix, const ConnectionPtr& conn,
                                 std::string& last_sql) {
  SqlFrame frame(self);
  last_sql = FtpSettingsSql(frame.dialect(), short_prefix, PrefixRead::kPadded);
  RecordsetPtr rs = OpenStandardRecordset(last_sql, conn);
  const FtpStoreSettings ftp = FtpStoreSettingsOf(*rs);
  rs->Close();
  return ftp;
}

bool StoredNameTaken(BusLogic& self, const ConnectionPtr& conn, const std::string& comp_table,
                     const StoredFileName& name, const FtpStoreSettings& ftp, const SecureSetting& secure) {
  SqlFrame frame(self);
  const std::string stored = name.StoredName();
  const std::string sql = "select count(*) as taken from " + comp_table + " where " +
                          TextEquals(frame.dialect(), "comp_filename",
                                     PadRight(stored, ColumnWidth("comp", "comp_filename")));
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  const bool named = CLng(rs->Collect(Variant("taken"))) != 0;
  rs->Close();
  if (named || ftp.path.empty() || !secure.on) return named;
  // As in the image store, a file of the number under any extension holds it.
  return NumberInUse(SecureFolder(secure), name);
}

namespace {

// The names in the folder db_ftp_path\folder of the FTP store, connected first when need be;
// false, with *why, when they cannot be had. A refused listing is an empty folder only where the
// store's own listing shows the folder is not there: servers refuse a listing for other reasons
// too (500, 502, 450, a 550 for a folder they hold), and names held there must not go unseen.
bool ListStoreFolder(const FtpStoreSettings& ftp, const std::string& folder, TransferHandles& handles,
                     std::vector<std::string>* names, std::string* why) {
  if (handles.connection() == 0) handles.Connect(ftp);
  if (handles.connection() == 0) {
    *why = transfer::InternetLastError();
    return false;
  }
  if (transfer::FtpListNames(handles.connection(), ftp.path + "\\" + folder, names)) return true;
  *why = transfer::InternetLastError();
  if (!transfer::FtpListRefused()) return false;
  std::vector<std::string> folders;
  // A store at the server's root has no folder name to list.
  if (ftp.path.find_first_not_of("\\/") == std::string::npos ||
      !transfer::FtpListNames(handles.connection(), ftp.path, &folders) ||
      std::find(folders.begin(), folders.end(), folder) != folders.end())
    return false;
  names->clear();  // no file was sent to that folder yet
  return true;
}

}  // namespace

std::vector<std::string> FtpStoreNames(const FtpStoreSettings& ftp, const SecureSetting& secure,
                                       const std::string& folder, TransferHandles& handles) {
  if (ftp.path.empty() || secure.on) return {};
  std::vector<std::string> names;
  std::string why;
  if (ListStoreFolder(ftp, folder, handles, &names, &why)) return names;
  const std::string remote = ftp.path + "\\" + folder;
  const std::string text = "FTP store not listed: " + ftp.server + ":" + ftp.port + " " + remote + ": " + why +
                           "; names held there only are not passed over";
  TraceMsg(text);
  host::LogEvent(host::EventType::kWarning, text);
  return {};
}

NameChecks StoreNameChecks(BusLogic& self, const ConnectionPtr& conn, const std::string& comp_table,
                           const FtpStoreSettings& ftp, const SecureSetting& secure, TransferHandles& handles) {
  return {[&self, conn, comp_table, ftp, secure](const StoredFileName& name) {
            return StoredNameTaken(self, conn, comp_table, name, ftp, secure);
          },
          [ftp, secure, &handles](const std::string& folder) { return FtpStoreNames(ftp, secure, folder, handles); }};
}

std::optional<StagedUpload> StageUpload(BusLogic& self, const std::string& root, std::string_view type_name,
                                        const std::string& upload_name, Variant* strError, const NameChecks& checks) {
  EndIfCallCanceled();
  const std::string source = UploadFolder() + upload_name;
  CopyOwner owner = CopyOwner::Begin(root);
  std::optional<ReservedFile> file;
  try {
    file = ReserveStoredFile(
        root, type_name,
        [&](const std::string& staging) {
          // folder\file.EXT: what a sweep finds the copies by once this process is gone
          const std::string rest = staging.substr(root.size() + 1);
          owner.RecordStoredName(rest.substr(0, rest.find('.')) + "." + ImageStorePath(0, type_name).extension);
          if (!self.stdFileCopy(source, staging, strError)) return false;
          host::TakeFolderMode(staging);  // the copy took the upload's
          return true;
        },
        checks.taken, owner.suffix(), checks.listed);
  } catch (...) {
    owner.Release();
    throw;
  }
  if (!file) {
    owner.Release();
    return std::nullopt;
  }
  const host::FileFacts facts = host::FileLenAndDateTime(file->staging_path);
  return StagedUpload{*file, facts.length, facts.written, {}, std::move(owner)};
}

void SendUpload(BusLogic& self, StagedUpload& upload, const FtpStoreSettings& ftp, const SecureSetting& secure,
                TransferHandles& handles) {
  EndIfCallCanceled();
  upload.sent = SendStagedFile(self, upload.file, ftp, secure, handles);
}

void DiscardUpload(StagedUpload& upload, const FtpStoreSettings& ftp, TransferHandles& handles) {
  if (DiscardStoredFile(upload.file, upload.sent, ftp, handles)) upload.owner.Release();
}

namespace {

// The regular files of a local folder.
std::vector<std::string> LocalNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(host::ResolvedLocalPath(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
  }
  return names;
}

// The folder and file parts of a stored name an owner file gives ("00000001\00000009.XLS");
// nullopt for anything else, which could lead out of the store.
std::optional<std::pair<std::string, std::string>> StoredNameParts(const std::string& stored) {
  const size_t sep = stored.find('\\');
  if (sep != 8 || stored.find_first_not_of("0123456789") != sep) return std::nullopt;
  std::string file = stored.substr(sep + 1);
  if (file.size() < 8 || file.find_first_of(std::string_view("\\/:\0", 4)) != std::string::npos) return std::nullopt;
  return std::make_pair(stored.substr(0, sep), std::move(file));
}

// Removes the copies named copy (and any of a file copy's own temporary names after it) from a
// local folder; raises when one cannot be removed.
void RemoveLocalCopies(const std::string& folder, const std::string& copy) {
  for (const std::string& name : LocalNames(folder))
    if (name.rfind(copy, 0) == 0) host::DeleteFile(folder + "\\" + name);
}

// Removes the copies of a dead add whose stored name and staging suffix are given, wherever
// its staging and send put them; false when one may be left (a store that cannot be asked).
bool RemoveDeadCopies(const std::string& root, const std::string& stored, const std::string& suffix,
                      const FtpStoreSettings& ftp, const SecureSetting& secure, TransferHandles& handles) {
  const auto parts = StoredNameParts(stored);
  if (!parts) return true;  // nothing this sweep can find
  const auto& [folder, file] = *parts;
  const std::string copy = StagingName(file, suffix);
  RemoveLocalCopies(root + "\\" + folder, copy);
  if (ftp.path.empty()) return true;
  if (secure.on) {
    RemoveLocalCopies(SecureFolder(secure) + "\\" + folder, copy);
    return true;
  }
  std::vector<std::string> names;
  std::string why;
  if (!ListStoreFolder(ftp, folder, handles, &names, &why)) return false;
  const std::string remote = ftp.path + "\\" + folder;
  bool removed = true;
  for (const std::string& name : names)
    if (name.rfind(copy, 0) == 0) removed = transfer::FtpDeleteFile(handles.connection(), remote + "\\" + name) && removed;
  return removed;
}

}  // namespace

void SweepStaleCopies(const std::string& root, const FtpStoreSettings& ftp, const SecureSetting& secure,
                      TransferHandles& handles, const std::function<bool(const std::string& suffix)>& pending) {
  for (const std::string& name : LocalNames(root + "\\owners")) {
    const std::string suffix = "." + name;
    try {
      if (StagingSuffixOf(suffix) != suffix || !StagedLongAgo(suffix, kStaleCopySeconds)) continue;
      std::optional<CopyOwner> owner = CopyOwner::Take(root, suffix);
      if (!owner || pending(suffix)) continue;  // its add is at work, or committed: its finisher names the file
      if (RemoveDeadCopies(root, owner->StoredName(), suffix, ftp, secure, handles)) owner->Release();
    } catch (...) {
      if (CallCanceled()) return;  // the call ends: nothing more is removed
      TraceMsg("Stale copies not swept: " + suffix + ": " + AsComError(std::current_exception()).description());
    }
  }
}

}  // namespace nw
