// The names a stored file will get: generateCheckInFileName and checkIn predict the next
// stored file of a version's check-in; the getIds getters read the component's own counter.
#include "attachments/counter_file.h"
#include "attachments/image_store.h"
#include "attachments/store_settings.h"
#include "attachments/version_reads.h"
#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/host_services.h"
#include "component/prefix.h"
#include "component/statement.h"
#include "platform/host/files.h"
#include "platform/host/folder_mode.h"

namespace nw {

namespace {

// The counter the getters read: <component>\images\ids, as a 16-bit Integer (error 6 above
// 32767). The getters have no failure handler, so their errors get the component's source here.
int16_t ComponentCounter() {
  return WithComponentSource([] { return CInt(Variant(ReadCounter(CounterPath(GetAppPath() + "images")))); });
}

}  // namespace

std::string BusLogic::generateCheckInFileName(std::string dbPrefix, std::string vers_docintno,
                                              std::string vers_att_no, std::string vers_no, std::string serverName,
                                              std::string ftpPort, std::string checkedOutPathAndFileName,
                                              ConnectionPtr conConnection, Variant* strError) {
  return WithFailureHandler(" generateCheckInFileName:", strError, [&] {
    const std::string short_prefix = ShortPrefix(dbPrefix);
    SqlFrame frame(*this);
    auto root_rs = OpenStandardRecordset(ImageRootSql(frame.dialect(), short_prefix), conConnection);
    const std::string root = ImageStoreRoot(FieldText(root_rs->Collect(Variant("db_img_dir"))));
    const int32_t n = ReadCounter(CounterPath(root));

    SqlFrame again(*this);
    auto comp = OpenStandardRecordset(
        LowestComponentSql(again.dialect(), PrefixedTable(dbPrefix, "comp"), {vers_docintno, vers_att_no, vers_no}),
        conConnection);
    // The name is made (and a refused extension raised) before any folder is touched.
    const StoredFileName name = ImageStorePath(n, Trim(FieldText(comp->Collect(Variant("comp_orig_filename")))));
    if (n % kFilesPerFolder == 0) host::EnsureFolderAsParent(name.FolderUnder(root));
    return name.PathUnder(root);
  });
}

std::string BusLogic::checkIn(std::string dbPrefix, std::string vers_docintno, std::string vers_att_no,
                              std::string vers_no, std::string serverName, std::string ftpPort,
                              std::string checkedOutPathAndFileName, ConnectionPtr conConnection,
                              Variant* strError) {
  return generateCheckInFileName(dbPrefix, vers_docintno, vers_att_no, vers_no, serverName, ftpPort,
                                 checkedOutPathAndFileName, conConnection, strError);
}

int16_t BusLogic::getIdsNumber() { return ComponentCounter(); }

std::string BusLogic::getIdsFileName() {
  return Format(Variant(static_cast<int32_t>(getIdsNumber() % kFilesPerFolder + 1)), "00000000");
}

std::string BusLogic::getIdsDirectoryName() {
  return Format(Variant(static_cast<int32_t>(getIdsNumber() / kFilesPerFolder + 1)), "00000000");
}

}  // namespace nw
