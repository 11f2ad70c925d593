// copySecureAttachment: a stored file fetched back into a local path, from the secure folder
// when the database's secure setting is on, else from its FTP store.
#include <string>
#include <string_view>

#include "attachments/secure_setting.h"
#include "attachments/send_step.h"
#include "attachments/store_settings.h"
#include "calvexinary/error.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/on_exit.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "platform/host/files.h"
#include "platform/host/location.h"
#include "platform/host/paths.h"

namespace nw {

namespace {

constexpr std::string_view kSeparators = "\\/";
constexpr std::string_view kLineBreakOrNul("\r\n\0", 3);

// A relative stored name: an optional leading separator, then folders and a file, none of
// them empty, "." or "..", and no ":", NUL, CR or LF. Appended to a store's root it cannot
// leave that root.
void CheckStoredName(std::string_view name) {
  bool ok = name.find_first_of(kLineBreakOrNul) == std::string_view::npos && name.find(':') == std::string_view::npos;
  std::string_view rest = name;
  if (!rest.empty() && kSeparators.find(rest.front()) != std::string_view::npos) rest.remove_prefix(1);
  ok = ok && !rest.empty();
  while (ok) {
    const size_t end = rest.find_first_of(kSeparators);
    const std::string_view segment = rest.substr(0, end);
    ok = !segment.empty() && segment != "." && segment != "..";
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (!ok)
    RaiseError(kErrBadFileNameOrNumber, "",
               "The stored file name must be relative, without drive, \".\" or \"..\" folders or line breaks");
}

// The stored name under the FTP path. With no path it is relative to the FTP user's home:
// its leading separator would make the server read it from its root.
std::string FtpRemoteName(const std::string& ftp_path, std::string_view name) {
  if (ftp_path.empty() && !name.empty() && kSeparators.find(name.front()) != std::string_view::npos)
    name.remove_prefix(1);
  return ftp_path + std::string(name);
}

// The destination is the caller's choice; only what would cut or split its name is refused.
void CheckDestination(std::string_view local) {
  if (local.find_first_of(kLineBreakOrNul) != std::string_view::npos)
    RaiseError(kErrBadFileNameOrNumber, "", "The local file name holds a line break or NUL");
}

// The folder of the local name (before its last "\" or "/"), made when missing; a name
// without a folder part makes nothing.
void MakeLocalFolder(std::string_view local) {
  const size_t sep = local.find_last_of(kSeparators);
  if (sep == std::string_view::npos) return;
  const std::string_view folder = local.substr(0, sep);
  if (!host::ResolvedLocalPath(folder).empty()) host::EnsureFolder(folder);
}

}  // namespace

std::string BusLogic::copySecureAttachment(std::string secureFileName, std::string insecureTempPathAndName,
                                           std::string dbPrefix) {
  return WithFailureHandler(" copySecureAttachment:", nullptr, [&] {
    CheckPrefix(dbPrefix);
    CheckStoredName(secureFileName);
    CheckDestination(insecureTempPathAndName);
    const SecureSetting secure = GetLocalFTPSecuritysettings(*this, dbPrefix + "_");

    OwnConnection own;
    SqlFrame frame(*this);
    auto rs = OpenStandardRecordset(FtpSettingsSql(frame.dialect(), dbPrefix), own.get());
    OnExit close([&] { rs->Close(); });
    const FtpStoreSettings ftp = FtpStoreSettingsOf(*rs);  // needed on either road

    TransferHandles handles;
    if (!secure.on) handles.Connect(ftp);
    MakeLocalFolder(insecureTempPathAndName);
    std::string remote;
    bool fetched;
    if (secure.on) {
      remote = SecureFolder(secure) + secureFileName;
      fetched = stdFileCopy(remote, insecureTempPathAndName);
    } else {
      remote = FtpRemoteName(ftp.path, secureFileName);
      fetched = transfer::FtpGetFile(handles.connection(), remote, host::ResolvedLocalPath(insecureTempPathAndName), false,
                                     transfer::kAttributeWriteThrough, transfer::kTransferBinary, 0);
    }
    handles.Close();
    return std::string(fetched ? "True" : "False") + "," + remote + "," + insecureTempPathAndName;
  });
}

}  // namespace nw
