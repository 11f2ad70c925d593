#include "native_search/zelole.h"

namespace nw {

// The interface of _clsZELOLE in slot order (slots 7 to 32). A null entry is a member
// that this build does not provide; calling it answers error 445.
const MethodTable& clsZELOLE::methods() const {
  static const MethodTable table("clsZELOLE", {
      {"SetDirectory", &MethodThunk<&clsZELOLE::SetDirectory>},
      {"setupDBType", &MethodThunk<&clsZELOLE::setupDBType>},
      {"getDBEngine", &MethodThunk<&clsZELOLE::getDBEngine>},
      {"GetUserAccessDetails", &MethodThunk<&clsZELOLE::GetUserAccessDetails>},
      {"CheckSignOn", &MethodThunk<&clsZELOLE::CheckSignOn>},
      {"NWChangePassword", &MethodThunk<&clsZELOLE::NWChangePassword>},
      {"getMinPasswordLength", &MethodThunk<&clsZELOLE::getMinPasswordLength>},
      {"CheckPasswordLife", &MethodThunk<&clsZELOLE::CheckPasswordLife>},
      {"GetDocTextEstimate", &MethodThunk<&clsZELOLE::GetDocTextEstimate>},
      {"GetDocSearchResults", nullptr},
      {"GetBoxSearchResults", nullptr},
      {"GetFileSearchResults", nullptr},
      {"GetFileSearchResults2", nullptr},
      {"DOC_Fill_Up", nullptr},
      {"BOX_Fill_Up", nullptr},
      {"GetOtherCont", nullptr},
      {"FILE_Fill_Up", nullptr},
      {"FILE_Fill_Up2", nullptr},
      {"GetFileTextEstimate", &MethodThunk<&clsZELOLE::GetFileTextEstimate>},
      {"DebugLogEvent", &MethodThunk<&clsZELOLE::DebugLogEvent>},
      {"GetBoxTextEstimate", &MethodThunk<&clsZELOLE::GetBoxTextEstimate>},
      {"GetFilePhraseEstimate", &MethodThunk<&clsZELOLE::GetFilePhraseEstimate>},
      {"GetBoxPhraseEstimate", &MethodThunk<&clsZELOLE::GetBoxPhraseEstimate>},
      {"GetDocPhraseEstimate", &MethodThunk<&clsZELOLE::GetDocPhraseEstimate>},
      {"CheckSignOff", &MethodThunk<&clsZELOLE::CheckSignOff>},
      {"GetMaxSortRec", &MethodThunk<&clsZELOLE::GetMaxSortRec>},
  });
  return table;
}

}  // namespace nw
