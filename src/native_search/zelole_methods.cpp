#include "native_search/zelole.h"

namespace nw {

// The interface of _clsZELOLE in slot order (slots 7 to 32). A null entry is a member
// that this build does not provide; calling it answers error 445.
const MethodTable& clsZELOLE::methods() const {
  static const MethodTable table("clsZELOLE", {
      {"SetDirectory", nullptr},
      {"setupDBType", nullptr},
      {"getDBEngine", nullptr},
      {"GetUserAccessDetails", nullptr},
      {"CheckSignOn", nullptr},
      {"NWChangePassword", nullptr},
      {"getMinPasswordLength", nullptr},
      {"CheckPasswordLife", nullptr},
      {"GetDocTextEstimate", nullptr},
      {"GetDocSearchResults", nullptr},
      {"GetBoxSearchResults", nullptr},
      {"GetFileSearchResults", nullptr},
      {"GetFileSearchResults2", nullptr},
      {"DOC_Fill_Up", nullptr},
      {"BOX_Fill_Up", nullptr},
      {"GetOtherCont", nullptr},
      {"FILE_Fill_Up", nullptr},
      {"FILE_Fill_Up2", nullptr},
      {"GetFileTextEstimate", nullptr},
      {"DebugLogEvent", nullptr},
      {"GetBoxTextEstimate", nullptr},
      {"GetFilePhraseEstimate", nullptr},
      {"GetBoxPhraseEstimate", nullptr},
      {"GetDocPhraseEstimate", nullptr},
      {"CheckSignOff", nullptr},
      {"GetMaxSortRec", nullptr},
  });
  return table;
}

}  // namespace nw
