#include "attachments/send_step.h"

#include "automation/convert.h"
#include "calvexinary/error.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "platform/host/event_log.h"
#include "platform/host/files.h"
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

bool PutToFtpStore(const std::string& staging_path, const StoredFileName& name, const FtpStoreSettings& ftp,
                   TransferHandles& handles) {
  handles.Connect(ftp);
  const std::string remote = ftp.path + "\\" + name.folder + "\\" + name.file + "." + name.extension;
  const std::string target = ftp.server + ":" + ftp.port + " " + remote;
  if (handles.connection() == 0) {
    // The connection only sees the -1 that stands for a port out of range; name the one given.
    ReportFailedSend(staging_path, target,
                     FtpPort(ftp.port) < 0 ? "FTP port " + ftp.port + " is outside 1 to 65535"
                                           : transfer::InternetLastError());
    return false;
  }
  transfer::FtpCreateDirectory(handles.connection(), ftp.path + "\\" + name.folder);  // may exist already
  if (!transfer::FtpPutFile(handles.connection(), host::ResolvedLocalPath(staging_path), remote, transfer::kTransferBinary,
                            0)) {
    ReportFailedSend(staging_path, target, transfer::InternetLastError());
    return false;
  }
  return true;
}

bool CopyToSecureFolder(BusLogic& self, const std::string& staging_path, const StoredFileName& name,
                        const SecureSetting& secure) {
  const std::string folder = SecureFolder(secure) + "\\" + name.folder;
  const std::string target = folder + "\\" + name.file + "." + name.extension;
  try {
    host::EnsureFolder(folder);
  } catch (...) {
    ReportFailedSend(staging_path, target, AsComError(std::current_exception()).description());
    return false;
  }
  Variant error;
  if (!self.stdFileCopy(staging_path, target, &error)) {
    ReportFailedSend(staging_path, target, CStr(error));
    return false;
  }
  return true;
}

}  // namespace

void TransferHandles::Connect(const FtpStoreSettings& ftp) {
  Close();
  internet_ = transfer::InternetOpen(kInternetAgent, transfer::kOpenTypeDirect, "", "", 0);
  connection_ = transfer::InternetConnect(internet_, ftp.server, FtpPort(ftp.port), ftp.user, ftp.password,
                                          transfer::kServiceFtp, transfer::kConnectActive, 0);
}

void TransferHandles::Close() {
  if (internet_ != 0) transfer::InternetCloseHandle(internet_);
  if (connection_ != 0) transfer::InternetCloseHandle(connection_);
  internet_ = connection_ = 0;
}

bool SendStagedFile(BusLogic& self, const std::string& staging_path, const StoredFileName& name,
                    const FtpStoreSettings& ftp, const SecureSetting& secure, TransferHandles& handles) {
  if (ftp.path.empty()) return false;
  const bool sent = secure.on ? CopyToSecureFolder(self, staging_path, name, secure)
                              : PutToFtpStore(staging_path, name, ftp, handles);
  if (sent && host::FileExists(staging_path)) host::DeleteFile(staging_path);
  return sent;
}

}  // namespace nw
