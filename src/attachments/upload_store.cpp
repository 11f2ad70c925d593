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
#include "platform/host/files.h"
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
                     const StoredFileName& name, const FtpStoreSettings& ftp, const SecureSetting& secure,
                     TransferHandles& handles) {
  SqlFrame frame(self);
  const std::string stored = name.StoredName();
  const std::string sql = "select count(*) as taken from " + comp_table + " where " +
                          TextEquals(frame.dialect(), "comp_filename",
                                     PadRight(stored, ColumnWidth("comp", "comp_filename")));
  RecordsetPtr rs = OpenStandardRecordset(sql, conn);
  const bool named = CLng(rs->Collect(Variant("taken"))) != 0;
  rs->Close();
  if (named || ftp.path.empty()) return named;
  // As in the image store, a file of the number under any extension holds it.
  if (secure.on) return NumberInUse(SecureFolder(secure), name);
  if (handles.connection() == 0) handles.Connect(ftp);
  std::vector<std::string> names;
  if (handles.connection() == 0 || !transfer::FtpListNames(handles.connection(), name.FolderUnder(ftp.path), &names))
    return false;
  return std::any_of(names.begin(), names.end(), [&](const std::string& entry) { return HasNumberOf(entry, name); });
}

std::optional<StagedUpload> StageUpload(BusLogic& self, const std::string& root, std::string_view type_name,
                                        const std::string& upload_name, Variant* strError,
                                        const std::function<bool(const StoredFileName&)>& taken) {
  const std::string source = UploadFolder() + upload_name;
  CopyOwner owner = CopyOwner::Begin(root);
  std::optional<ReservedFile> file;
  try {
    file = ReserveStoredFile(
        root, type_name, [&](const std::string& staging) { return self.stdFileCopy(source, staging, strError); },
        taken, owner.suffix());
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
  upload.sent = SendStagedFile(self, upload.file, ftp, secure, handles);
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

// Seconds since a local file's status last changed; 0 when it cannot be read.
int64_t LocalAge(const std::string& path) {
  struct stat st {};
  if (::lstat(host::ResolvedLocalPath(path).c_str(), &st) != 0) return 0;
  return StagingClock() - static_cast<int64_t>(st.st_ctim.tv_sec);
}

// The sweep of one store's folder: which copies go, and removing them.
class Sweep {
 public:
  Sweep(const std::string& root, const std::function<bool(const std::string&)>& pending)
      : root_(root), pending_(pending) {}

  // Removes name through remove when it is a leftover; local copies without a staging suffix
  // (age_of answering their age) go by age.
  void Consider(const std::string& name, const std::function<int64_t()>& age_of,
                const std::function<void()>& remove) const {
    if (name.find(host::kCopyMarker) == std::string::npos) return;
    const std::string suffix = StagingSuffixOf(name);
    if (suffix.empty()) {
      if (age_of && age_of() > kStaleCopySeconds) remove();
      return;
    }
    if (!StagedLongAgo(name, kStaleCopySeconds)) return;
    std::optional<CopyOwner> owner = CopyOwner::Take(root_, suffix);
    if (!owner) return;  // its add is still at work
    try {
      if (pending_(suffix)) return;  // committed: the row's finisher names it
    } catch (...) {
      return;
    }
    remove();
    owner->Release();
  }

 private:
  const std::string& root_;
  const std::function<bool(const std::string&)>& pending_;
};

void SweepLocalFolder(const Sweep& sweep, const std::string& folder) {
  for (const std::string& name : LocalNames(folder)) {
    const std::string path = folder + "\\" + name;
    try {
      sweep.Consider(name, [&] { return LocalAge(path); }, [&] { host::DeleteFile(path); });
    } catch (...) {
      TraceMsg("Stale copy not swept: " + path + ": " + AsComError(std::current_exception()).description());
    }
  }
}

}  // namespace

void SweepStaleCopies(const std::string& root, const FtpStoreSettings& ftp, const SecureSetting& secure,
                      TransferHandles& handles, const std::function<bool(const std::string& suffix)>& pending) {
  const Sweep sweep(root, pending);
  try {
    // Owner files of adds that died after their copies went.
    for (const std::string& name : LocalNames(root + "\\owners"))
      sweep.Consider("." + name, nullptr, [] {});
    const int32_t n = ReadCounter(CounterPath(root));
    for (int32_t number : {n, n - kFilesPerFolder}) {
      if (number < 0) continue;
      const std::string folder = ImageStorePath(number, "").folder;
      SweepLocalFolder(sweep, root + "\\" + folder);
      if (ftp.path.empty()) continue;
      if (secure.on) {
        SweepLocalFolder(sweep, SecureFolder(secure) + "\\" + folder);
        continue;
      }
      if (handles.connection() == 0) handles.Connect(ftp);
      std::vector<std::string> names;
      const std::string remote = ftp.path + "\\" + folder;
      if (handles.connection() == 0 || !transfer::FtpListNames(handles.connection(), remote, &names)) continue;
      for (const std::string& name : names)
        sweep.Consider(name, nullptr, [&] { transfer::FtpDeleteFile(handles.connection(), remote + "\\" + name); });
    }
  } catch (...) {
    TraceMsg("Stale copies not swept: " + AsComError(std::current_exception()).description());
  }
}

}  // namespace nw
