#include "attachments/send_step.h"

#include <algorithm>
#include <vector>

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "platform/host/event_log.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/location.h"
#include "platform/host/paths.h"

namespace nw {

namespace {

// The warning and trace line of a failed send.
void ReportFailedSend(const std::string& staging_path, const std::string& target, const std::string& reason) {
  const std::string text = "Stored file not sent: " + staging_path + " to " + target + ": " + reason;
  TraceMsg(text);
  host::LogEvent(host::EventType::kWarning, text);
}

void ReportPublishFailure(const std::string& target, const std::string& reason) {
  const std::string text = "Stored file not named: " + target + ": " + reason;
  TraceMsg(text);
  host::LogEvent(host::EventType::kError, text);
}

// Deletes a copy on the FTP store; when the session cannot (gone, or left unusable by a
// transfer given up), once more on a fresh one.
bool DeleteFtpCopy(const std::string& remote, const FtpStoreSettings& ftp, TransferHandles& handles) {
  handles.Forget(remote);
  if (handles.connection() != 0 && transfer::FtpDeleteFile(handles.connection(), remote)) return true;
  handles.Connect(ftp);
  return handles.connection() != 0 && transfer::FtpDeleteFile(handles.connection(), remote);
}

// The size of a remote file as its folder's listing gives it; -1 with *reason set when the
// listing fails or misses the file, kSizeNotGiven (and *reason) when it gives no size.
int64_t ListedSize(TransferHandles& handles, const std::string& remote, std::string* reason) {
  const size_t sep = remote.find_last_of("\\/");
  std::vector<transfer::RemoteFile> files;
  if (!transfer::FtpListFiles(handles.connection(), remote.substr(0, sep), &files)) {
    *reason = transfer::InternetLastError();
    return -1;
  }
  const std::string name = remote.substr(sep + 1);
  auto listed = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == name; });
  // A line of a form not understood that names the copy gives no size; the copy is there.
  if (listed == files.end())
    listed = std::find_if(files.begin(), files.end(), [&](const auto& f) { return transfer::ListedAs(f, name); });
  if (listed == files.end()) {
    *reason = "the sent copy is missing from its folder's listing";
    return -1;
  }
  if (listed->size < 0) {
    *reason = "the server gives no size for the sent copy (SIZE, listing)";
    return transfer::kSizeNotGiven;
  }
  return listed->size;
}

bool PutToFtpStore(const ReservedFile& file, SentFile& target, const FtpStoreSettings& ftp,
                   TransferHandles& handles) {
  if (handles.connection() == 0) handles.Connect(ftp);
  const std::string where = ftp.server + ":" + ftp.port + " " + target.final_name;
  if (handles.connection() == 0) {
    // The connection only sees the -1 that stands for a port out of range; name the one given.
    ReportFailedSend(file.staging_path, where,
                     FtpPort(ftp.port) < 0 ? "FTP port " + ftp.port + " is outside 1 to 65535"
                                           : transfer::InternetLastError());
    return false;
  }
  transfer::FtpCreateDirectory(handles.connection(), ftp.path + "\\" + file.name.folder);  // may exist already
  const std::string local = host::ResolvedLocalPath(file.staging_path);
  handles.Forget(target.temporary);
  bool sent = transfer::FtpPutFile(handles.connection(), local, target.temporary, transfer::kTransferBinary, 0);
  std::string reason = sent ? "" : transfer::InternetLastError();
  // A transfer cut short can still be reported as done: the size on the server tells, from
  // SIZE or else from the folder's listing. A copy whose size cannot be had does not count.
  if (sent) {
    int64_t size = handles.FileSize(target.temporary);
    if (size == transfer::kSizeNotGiven) {
      size = ListedSize(handles, target.temporary, &reason);
      if (size >= 0) handles.Remember(target.temporary, size);  // the publishing asks again
    }
    const int64_t expected = host::FileLen(file.staging_path);
    if (size == transfer::kSizeNotGiven) {
      // It may be whole: it stays, and so does the image store's copy (the publishing finds it
      // unmeasured), which a fetch takes when the store's is not the version's size.
      TraceMsg("Stored file sent unmeasured: " + file.staging_path + " to " + where + ": " + reason +
               "; the image store keeps a copy too");
      return true;
    }
    if (size == -1 && reason.empty()) reason = transfer::InternetLastError();
    if (size >= 0 && size != expected)
      reason = "the server holds " + std::to_string(size) + " bytes of " + std::to_string(expected);
    sent = size == expected;
  }
  if (!sent) {
    // A partial copy must not stay; one the store cannot remove now stays owned, for the sweep.
    target.unremoved = !DeleteFtpCopy(target.temporary, ftp, handles);
    ReportFailedSend(file.staging_path, where, reason);
  }
  return sent;
}

bool CopyToSecureFolder(BusLogic& self, const ReservedFile& file, const SentFile& target) {
  try {
    host::EnsureFolderAsParent(target.final_name.substr(0, target.final_name.rfind('\\')));
  } catch (...) {
    ReportFailedSend(file.staging_path, target.final_name, AsComError(std::current_exception()).description());
    return false;
  }
  Variant error;
  if (!self.stdFileCopy(file.staging_path, target.temporary, &error)) {
    ReportFailedSend(file.staging_path, target.final_name, CStr(error));
    return false;
  }
  host::TakeFolderMode(target.temporary);  // the copy took the staged file's
  return true;
}

// Deletes a local file when it is there; never raises.
void RemoveLocal(const std::string& path) {
  try {
    if (host::FileExists(path)) host::DeleteFile(path);
  } catch (...) {
  }
}

// Whether a file lies on the FTP store; where the server gives no sizes, its folder's listing
// tells.
bool RemoteExists(TransferHandles& handles, const std::string& remote) {
  const int64_t size = handles.FileSize(remote);
  if (size != transfer::kSizeNotGiven) return size >= 0;
  const size_t sep = remote.find_last_of("\\/");
  std::vector<std::string> names;
  if (sep == std::string::npos || !transfer::FtpListNames(handles.connection(), remote.substr(0, sep), &names))
    return false;
  return std::find(names.begin(), names.end(), remote.substr(sep + 1)) != names.end();
}

// Whether the sent copy now lies under its stored name; left says whether the FTP store may
// still hold it under its temporary name.
bool PublishSentCopy(const SentFile& sent, TransferHandles& handles, bool& left) {
  try {
    if (sent.road == SentFile::Road::kSecureFolder) {
      if (!host::FileExists(sent.temporary)) return host::FileExists(sent.final_name);
      if (host::MoveFileNoReplace(sent.temporary, sent.final_name)) return true;
      ReportPublishFailure(sent.final_name, "a file of that name exists already");
      RemoveLocal(sent.temporary);
      return false;
    }
    const transfer::InternetHandle c = handles.connection();
    if (sent.road != SentFile::Road::kFtpStore) return false;
    left = true;  // until the store says otherwise
    if (c == 0) return false;
    if (!RemoteExists(handles, sent.temporary)) {
      left = false;
      return RemoteExists(handles, sent.final_name);
    }
    if (RemoteExists(handles, sent.final_name)) {
      ReportPublishFailure(sent.final_name, "a file of that name exists already");
    } else if (transfer::FtpRenameFile(c, sent.temporary, sent.final_name)) {
      handles.Forget(sent.temporary);
      handles.Forget(sent.final_name);
      left = false;
      return true;
    } else {
      ReportPublishFailure(sent.final_name, transfer::InternetLastError());
    }
    handles.Forget(sent.temporary);
    left = !transfer::FtpDeleteFile(c, sent.temporary);
  } catch (...) {
    ReportPublishFailure(sent.final_name, AsComError(std::current_exception()).description());
  }
  return false;
}

// Whether the sent copy can stand alone: not on the FTP store, or the store gives the staged
// file's size for it (under its stored name once an earlier finisher named it). The sender's
// sizes are remembered, so it asks nothing again.
bool MeasuredWhole(const ReservedFile& file, const SentFile& sent, TransferHandles& handles) {
  if (sent.road != SentFile::Road::kFtpStore || handles.connection() == 0 || !host::FileExists(file.staging_path))
    return true;
  int64_t size = handles.FileSize(sent.temporary);
  if (size == -1) size = handles.FileSize(sent.final_name);
  return size == host::FileLen(file.staging_path);
}

}  // namespace

void TransferHandles::Connect(const FtpStoreSettings& ftp) {
  Close();
  where_ = ftp.server + ":" + ftp.port;
  internet_ = transfer::InternetOpen(kInternetAgent, transfer::kOpenTypeDirect, "", "", 0);
  connection_ = transfer::InternetConnect(internet_, ftp.server, FtpPort(ftp.port), ftp.user, ftp.password,
                                          transfer::kServiceFtp, transfer::kConnectActive, 0);
  if (connection_ != 0) transfer::FtpUseBudget(connection_, budget_);
}

int64_t TransferHandles::FileSize(const std::string& remote) {
  if (const auto known = sizes_.find(remote); known != sizes_.end()) return known->second;
  if (no_sizes_) return transfer::kSizeNotGiven;
  const int64_t size = transfer::FtpFileSize(connection_, remote);
  if (size == transfer::kSizeNotGiven) {
    no_sizes_ = true;
    TraceMsg("FTP server " + where_ + " gives no file sizes (SIZE): a sent copy is measured by its folder's listing");
  } else if (size >= 0) {
    sizes_[remote] = size;  // a failure or a missing file is asked again
  }
  return size;
}

void TransferHandles::Close() {
  if (internet_ != 0) transfer::InternetCloseHandle(internet_);
  if (connection_ != 0) transfer::InternetCloseHandle(connection_);
  internet_ = connection_ = 0;
}

SentFile SendTarget(const ReservedFile& file, const FtpStoreSettings& ftp, const SecureSetting& secure) {
  SentFile target;
  if (ftp.path.empty()) return target;
  const std::string tail = "\\" + file.name.folder + "\\" + file.name.file + "." + file.name.extension;
  target.road = secure.on ? SentFile::Road::kSecureFolder : SentFile::Road::kFtpStore;
  target.final_name = (secure.on ? SecureFolder(secure) : ftp.path) + tail;
  target.temporary = StagingName(target.final_name, file.suffix());
  return target;
}

SentFile SendStagedFile(BusLogic& self, const ReservedFile& file, const FtpStoreSettings& ftp,
                        const SecureSetting& secure, TransferHandles& handles) {
  SentFile target = SendTarget(file, ftp, secure);
  bool sent = false;
  if (target.road == SentFile::Road::kSecureFolder) sent = CopyToSecureFolder(self, file, target);
  if (target.road == SentFile::Road::kFtpStore) sent = PutToFtpStore(file, target, ftp, handles);
  if (sent) return target;
  SentFile failed;
  if (target.unremoved) {
    failed.temporary = target.temporary;
    failed.unremoved = true;
  }
  return failed;
}

bool PublishStoredFile(const ReservedFile& file, const SentFile& sent, TransferHandles& handles) {
  // What a failed send could not remove from the FTP store then is asked to go once more.
  bool left = sent.unremoved;
  if (left && handles.connection() != 0) left = !transfer::FtpDeleteFile(handles.connection(), sent.temporary);
  bool measured = true;
  try {
    measured = MeasuredWhole(file, sent, handles);
  } catch (...) {
    measured = false;  // the staged copy is kept
  }
  if (PublishSentCopy(sent, handles, left) && measured) {
    RemoveLocal(file.staging_path);
    return true;
  }
  try {
    if (host::FileExists(file.staging_path) && !host::MoveFileNoReplace(file.staging_path, file.final_path))
      ReportPublishFailure(file.final_path, "a file of that name exists already; the copy stays at " +
                                                file.staging_path);
  } catch (...) {
    ReportPublishFailure(file.final_path, AsComError(std::current_exception()).description());
  }
  return !left;
}

bool DiscardStoredFile(const ReservedFile& file, const SentFile& sent, const FtpStoreSettings& ftp,
                       TransferHandles& handles) {
  RemoveLocal(file.staging_path);
  if (sent.road == SentFile::Road::kSecureFolder) RemoveLocal(sent.temporary);
  if (sent.road != SentFile::Road::kFtpStore && !sent.unremoved) return true;
  return DeleteFtpCopy(sent.temporary, ftp, handles);
}

}  // namespace nw
