// copySecureAttachment: a stored file fetched back into a local path, from the secure folder
// when the database's secure setting is on, else from its FTP store. A copy whose length is
// not the size the version rows give the stored file is not handed over; when the store
// holds no good copy (a send that failed) the image store's copy is fetched instead, and for
// a version committed but not named yet, the staging copy its pending row names. Nor is a
// store's copy that holds other bytes than the added file, where the image store holds that.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attachments/counter_file.h"
#include "attachments/fetch_copies.h"
#include "attachments/image_store.h"
#include "attachments/pending_adds.h"
#include "attachments/row_write_hook.h"
#include "attachments/secure_setting.h"
#include "attachments/send_step.h"
#include "attachments/store_settings.h"
#include "attachments/upload_store.h"
#include "calvexinary/error.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/column_catalogue.h"
#include "component/literals.h"
#include "component/on_exit.h"
#include "component/statement.h"
#include "automation/convert.h"
#include "component/own_connection.h"
#include "component/prefix.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"
#include "platform/host/location.h"
#include "platform/host/made_folders.h"
#include "platform/host/paths.h"
#include "platform/sql/read_stop.h"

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
std::string_view WithoutLeadingSeparator(std::string_view name) {
  if (!name.empty() && kSeparators.find(name.front()) != std::string_view::npos) name.remove_prefix(1);
  return name;
}

std::string FtpRemoteName(const std::string& ftp_path, std::string_view name) {
  return ftp_path + std::string(ftp_path.empty() ? WithoutLeadingSeparator(name) : name);
}

// The destination is the caller's choice; only what would cut or split its name is refused.
void CheckDestination(std::string_view local) {
  if (local.find_first_of(kLineBreakOrNul) != std::string_view::npos)
    RaiseError(kErrBadFileNameOrNumber, "", "The local file name holds a line break or NUL");
}

// The folder of the local name (before its last "\" or "/"), made with every missing folder
// above it; a name without a folder part makes nothing. Answers the folders it made.
std::optional<host::MadeFolders> MakeLocalFolder(std::string_view local) {
  const size_t sep = local.find_last_of(kSeparators);
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view folder = local.substr(0, sep);
  if (host::ResolvedLocalPath(folder).empty()) return std::nullopt;
  return std::optional<host::MadeFolders>(std::in_place, folder);
}

// The stored name as comp_filename holds it: without its leading separator, upper-cased.
std::string RowName(std::string_view stored) {
  return UCase(Replace(std::string(WithoutLeadingSeparator(stored)), "/", "\\"));
}

// The size the version rows give the stored file, which is the version's only component;
// nullopt when no such row names it, the rows disagree or cannot be read.
std::optional<int64_t> StoredSize(sql::Dialect d, const ConnectionPtr& conn, const std::string& table_prefix,
                                  const std::string& row_name) {
  try {
    static constexpr ColumnRead kSize[] = {{"v.vers_filesize", kBare, 0, kHex}};
    const std::string sql = "select " + SelectList(d, kSize) + " from " + PrefixedTable(table_prefix, "vers") + " v, " +
                            PrefixedTable(table_prefix, "comp") + " c where " +
                            TextEquals(d, "c.comp_filename", PadRight(row_name, ColumnWidth("comp", "comp_filename"))) +
                            " and v.vers_docintno = c.comp_docintno and v.vers_att_no = c.comp_att_no and "
                            "v.vers_no = c.comp_ver_no and " + TextEquals(d, "v.vers_num_components", "0001");
    RecordsetPtr rs = OpenStandardRecordset(sql, conn);
    OnExit close([&] { rs->Close(); });
    std::optional<int64_t> found;
    for (; !rs->Eof(); rs->MoveNext()) {
      const std::string text = Trim(FieldText(rs->Collect(Variant("vers_filesize"))));
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      const int64_t value = std::stoll(text);
      if (value == 0) return std::nullopt;  // other clients write 0 for a size they do not know
      if (found && *found != value) return std::nullopt;
      found = value;
    }
    return found;
  } catch (...) {
    if (CallCanceled()) throw;  // unread is not unknown: any length would do then
    return std::nullopt;
  }
}

// A host that is ending stops a fetch from the FTP store as it stops a read: nothing else ends
// one of unknown size from a server that keeps sending.
bool FetchStopped() {
  if (!sql::StopThisRead()) return false;
  sql::NoteCanceled();
  return true;
}

bool HasSize(const std::string& path, const std::optional<int64_t>& size) {
  return host::FileExists(path) && (!size || host::FileLen(path) == *size);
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
    EndIfCallCanceled();
    // A fetch that comes to nothing leaves no folder it made (they go after the staging file).
    bool delivered = false;
    std::optional<host::MadeFolders> made = MakeLocalFolder(insecureTempPathAndName);
    OnExit unmake([&] {
      if (!delivered && made) made->RemoveEmpty();
    });
    host::CheckNameFits(insecureTempPathAndName);  // before the fetch, not after it
    RemoveDeadFetchCopies(insecureTempPathAndName);
    RunRowWriteHook("fetching");
    const std::string row_name = RowName(secureFileName);
    const std::optional<int64_t> size = StoredSize(frame.dialect(), own.get(), dbPrefix + "_", row_name);
    // Fetched beside the destination first (under a short name where the destination's is long),
    // which it replaces only when whole.
    const std::string fetching = FetchTemporaryName(insecureTempPathAndName);
    OnExit drop([&] {
      if (host::FileExists(fetching)) host::DeleteFile(fetching);
    });
    std::string remote;
    std::string image_path;  // the stored name in the image store, read when first needed
    const auto image = [&] {
      std::string sql;
      if (image_path.empty())
        image_path = ReadStoreRoot(*this, dbPrefix, own.get(), sql, PrefixRead::kAsGiven) + "\\" + row_name;
      return image_path;
    };
    const auto copied_whole = [&](const std::string& from) {
      return HasSize(from, size) && stdFileCopy(from, fetching) && HasSize(fetching, size);
    };
    // The added file where the image store holds it: under a staging name a pending row gives
    // (committed, not named yet), or under the stored name when it was not published elsewhere.
    // Looked at in that order, a finisher moving it from one to the other is not missed.
    const auto added_copy = [&]() -> std::string {
      for (const std::string& suffix : PendingSuffixes(*this, own.get(), dbPrefix + "_", row_name))
        if (HasSize(StagingName(image(), suffix), size)) return StagingName(image(), suffix);
      return HasSize(image(), size) ? image() : "";
    };
    // The stored file under its stored name.
    const auto fetch_named = [&] {
      bool fetched;
      if (secure.on) {
        remote = SecureFolder(secure) + secureFileName;
        fetched = stdFileCopy(remote, fetching);
      } else {
        // The answer names the file as the path and the name give it, whichever way it was fetched.
        remote = ftp.path + secureFileName;
        if (handles.connection() == 0) handles.Connect(ftp);
        // A server that sends more than the version holds is cut off there.
        fetched = transfer::FtpGetFile(handles.connection(), FtpRemoteName(ftp.path, secureFileName),
                                       host::ResolvedLocalPath(fetching), false, transfer::kAttributeWriteThrough,
                                       transfer::kTransferBinary, 0, size.value_or(-1), FetchStopped);
      }
      handles.Close();
      EndIfCallCanceled();
      if (fetched && HasSize(fetching, size)) {
        // Another database sharing the store can keep a file under the name where this one's
        // publishing found it taken: then the added bytes are the image store's (or, not named
        // yet, the staging copy's), and the store's copy is served only when it holds the same.
        const std::string added = ftp.path.empty() ? "" : added_copy();
        if (added.empty() || host::SameBytes(fetching, added)) return true;
        TraceMsg("Fetch: " + remote + " is not the added file; the image store's copy is served");
        std::error_code ignored;  // the store's copy may be read-only, which a copy would not replace
        std::filesystem::remove(host::ResolvedLocalPath(fetching), ignored);
        if (!copied_whole(added)) return false;
        remote = image();
        return true;
      }
      // A send that failed left the stored file in the image store.
      if (!copied_whole(image())) return false;
      remote = image();
      return true;
    };
    bool fetched = fetch_named();
    if (!fetched) {
      // Committed and not named yet: the staging copy a pending row names stays until the stored
      // name is given. It is only read here; the add's finisher names it.
      const std::vector<std::string> suffixes = PendingSuffixes(*this, own.get(), dbPrefix + "_", row_name);
      for (const std::string& suffix : suffixes) {
        fetched = copied_whole(StagingName(image(), suffix));
        if (fetched) break;
      }
      if (fetched && ftp.path.empty()) remote = image();  // where it is named
      if (!fetched && !suffixes.empty()) fetched = fetch_named();  // named meanwhile
    }
    if (fetched) {
      host::TakeFolderMode(fetching);  // the caller's file now: its folder's, not the store's
      host::RenameFile(fetching, insecureTempPathAndName);
      delivered = true;
    }
    return std::string(fetched ? "True" : "False") + "," + remote + "," + insecureTempPathAndName;
  });
}

}  // namespace nw
