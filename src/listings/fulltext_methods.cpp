// The full-text methods: a caller opens an engine instance and an index, searches it, and
// reads a found document's lines as HTML. The caller keeps the instance and document
// handles; every method but the first makes the caller's instance current and stops when
// that fails, so no method acts on another client's instance. No failure reaches the caller
// as a failed call: engine errors come back in vntMessage (and the event log), faults of the
// method itself in the event log and, where the method has one, in vntMessage.
#include <array>
#include <cstring>
#include <exception>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/globals.h"
#include "component/host_services.h"
#include "component/literals.h"
#include "listings/fulltext_calls.h"
#include "listings/isys_glob.h"
#include "listings/isys_line.h"
#include "platform/fulltext/engine.h"
#include "platform/host/event_log.h"
#include "platform/host/location.h"
#include "platform/host/paths.h"
#include "platform/host/settings.h"

namespace nw {

namespace {

using TextBuffer = std::array<char, fulltext::kBufferSize>;

// The query as the engine takes it, a text ended by its first NUL: a NUL inside separates
// words as the other control characters do, so nothing after it is lost.
std::string EngineQuery(const std::string& query) { return Replace(query, std::string_view("\0", 1), " "); }

// Find mode 2 (word forms conflated) when conflate reads "Y", else 0. False after a fault,
// which is reported here.
bool PerformSearch(const std::string& query, const Variant& conflate) {
  try {
    const int32_t mode = UCase(Trim(CStr(conflate))) == "Y" ? 2 : 0;
    EngineErrorRecord record;
    fulltext::Perform_Find(EngineQuery(query).c_str(), mode, 0, FullText().found, record.get());
    return true;
  } catch (...) {
    ReportISYSError("PerformSearch");
    return false;
  }
}

bool PerformEnglishFind(const std::string& query) {
  try {
    EngineErrorRecord record;
    fulltext::Perform_English_Find(EngineQuery(query).c_str(), 0, FullText().found, record.get());
    return true;
  } catch (...) {
    ReportISYSError("PerformEnglishFind");
    return false;
  }
}

void SortDocuments(int16_t sort_type) {
  EngineErrorRecord record;
  fulltext::Sort_Documents(sort_type, record.get());
}

void GetDocumentRecord(int32_t index) {
  EngineErrorRecord record;
  fulltext::Get_Document_Record(index, FullText().document, record.get());
}

// The search type compared with 0: Empty counts as 0, Null as no number; a text that does
// not read as a number (an empty one too) is a type mismatch, as for the sort type.
bool IsZero(const Variant& v) {
  if (v.isNull()) return false;
  return CDbl(v) == 0;
}

// The count of filled elements: an Integer, a Long from 32,768 on.
Variant DocCount(int32_t n) { return n <= 32767 ? Variant(static_cast<int16_t>(n)) : Variant(n); }

// A fixed text field without its blanks at either end.
std::string_view BlankTrimmed(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// The index folder the caller names: a path with a drive (or an absolute Linux path) as it
// is, a name under the settings' index root, or under the component directory when that
// setting is empty.
std::string IndexPath(BusLogic& self, const Variant& isys_path) {
  const std::string path = CStr(isys_path);
  if (path.find(':') != std::string::npos || (!path.empty() && path.front() == '/')) return path + "\\isys";
  std::string root = self.GetISYSIndexDirectory();
  if (root.empty()) root = host::ComponentDir();
  return root + "\\" + path + "\\isys";
}

// Closes the database or the instance of the caller's instance: True, or False with the
// error text (or the reported fault) in message.
Variant CloseInInstance(const Variant& handle, Variant& message, void (*close)(fulltext::ErrorRecord&),
                        std::string_view tag) {
  try {
    if (!SwitchToInstance(handle, &message)) return Variant(false);
    {
      EngineErrorRecord record;
      close(record.get());
    }
    std::string text;
    if (!CheckFailed(&text)) return Variant(true);
    message = Variant(text);
    return Variant(false);
  } catch (...) {
    message = Variant(ReportISYSError(tag));
    return Variant(false);
  }
}

}  // namespace

Variant BusLogic::ISYS_OpenISYSInstance(Variant& vntMyHandle, Variant& vntMessage) {
  TraceMsg("ISYS_OpenISYSInstance->Enter");
  std::string directory = host::ComponentDir() + "\\isys";
  Variant result(false);
  try {
    FullTextState& state = FullText();
    ClearErrorRecord();
    int16_t handle = 0;
    {
      EngineErrorRecord record;
      fulltext::Init_Instance(0, ToCString(directory).c_str(), state.init, handle, record.get());
    }
    std::string text;
    if (CheckFailed(&text)) {
      vntMessage = Variant(text);
    } else {
      result = Variant(true);
    }
    vntMyHandle = Variant(handle);
    directory = TrimAtNull(directory);
    state.saved_drive = GetDrive(directory);
    if (CheckPath(directory, "", 16, false)) SetLocation(state.saved_drive, directory);
  } catch (...) {
    vntMessage = Variant(ReportISYSError("ISYSGLOB - OpenISYSInstance"));
  }
  TraceMsg("ISYS_OpenISYSInstance->Exit");
  return result;
}

int16_t BusLogic::ISYS_OpenISYSDatabase(Variant& vntMyHandle, Variant& vntIsysPath, Variant& vntMessage) {
  std::string index_path;
  try {
    index_path = IndexPath(*this, vntIsysPath);
    if (!SwitchToInstance(vntMyHandle, &vntMessage)) return 0;
    // Resolved once against the thread's location; the engine receives the absolute path.
    host::ChangeLocation(Trim(index_path));
    const std::string folder = host::CurrentLocation();
    {
      EngineErrorRecord record;
      fulltext::Open_Database(ToCString(folder).c_str(), 0, record.get());
    }
    int16_t result = 0;
    std::string text;
    if (CheckFailed(&text)) {
      vntMessage = Variant(text);
    } else {
      result = -1;
    }
    FullTextState& state = FullText();
    state.saved_drive = GetDrive(TrimAtNull(index_path));
    SetLocation(state.saved_drive, folder);
    return result;
  } catch (...) {
    // The message (with the server's path) goes to the event log only.
    ReportISYSError("ISYSGLOB - ISYS_OpenISYSDatabase" + index_path);
    return 0;
  }
}

std::string BusLogic::GetISYSIndexDirectory(Variant* strError) {
  return WithFailureHandler(" GetISYSIndexDirectory:", strError, [&] {
    return host::GetPrivateProfileString("ISYSSettings", "ISYSIndexDirectory", "error - setupNW.ini", 128,
                                         GetSetupIniPath());
  });
}

Variant BusLogic::ISYS_DoISYSSearch(Variant vntMyHandle, Variant& vntQuery, Variant& vntSort, Variant& vntConflate,
                                    Variant& vntsearchtype, Variant& vntDocNum, Variant& vntDocArray,
                                    Variant& vntDocIDs) {
  try {
    vntDocArray = Variant(SafeArray::Vector(0, 0));
    vntDocIDs = Variant(SafeArray::Vector(0, 0));
    FullTextState& state = FullText();
    // Nothing an earlier call left behind may fail this search or stand for its result.
    ClearErrorRecord();
    state.found.FoundCount = 0;
    // The count is set once the search has been tried; a fault before that leaves it as received.
    if (!SwitchToInstance(vntMyHandle, nullptr)) {
      vntDocNum = Variant(int16_t{0});
      return Variant(false);
    }
    TraceMsg("ISYS_DoISYSSearch - about to perform search");
    const std::string query = Trim(CStr(vntQuery));
    const bool ran = IsZero(vntsearchtype) ? PerformSearch(query, vntConflate) : PerformEnglishFind(query);
    TraceMsg("ISYS_DoISYSSearch - performed search");
    vntDocNum = Variant(int16_t{0});
    if (!ran || CheckFailed()) return Variant(false);
    const int32_t found = state.found.FoundCount;
    if (found > 0) {
      SortDocuments(CInt(vntSort));
      if (CheckFailed()) return Variant(false);
      SafeArray& paths = vntDocArray.array();
      SafeArray& ids = vntDocIDs.array();
      // Sized once: an element whose record cannot be read stays Empty.
      paths.RedimPreserve(found);
      ids.RedimPreserve(found);
      const fulltext::ISYSDocumentRecord& doc = state.document;
      int32_t filled = 0;
      for (int32_t i = 1; i <= found; ++i) {
        GetDocumentRecord(i);
        if (CheckFailed()) continue;
        const std::string_view path = BlankTrimmed(std::string_view(doc.DocPath, sizeof doc.DocPath));
        if (path.empty()) continue;
        paths.at({i}) = Variant(path);
        ids.at({i}) = Variant(doc.DocNumber);
        std::string trace = "Isys: Document # = ";
        trace.reserve(trace.size() + 12 + 10 + sizeof doc.DocTitle);
        trace += std::to_string(doc.DocNumber);
        trace += ", Title = ";
        trace.append(doc.DocTitle, sizeof doc.DocTitle);
        TraceMsg(trace);
        vntDocNum = DocCount(++filled);
      }
    }
    return Variant(true);
  } catch (...) {
    host::LogEvent(host::EventType::kError,
                   ErrorText(AsComError(std::current_exception()), " ISYSSearch:", kFullTextErrorPrefix));
    return Variant(false);
  }
}

Variant BusLogic::ISYS_OpenISYSDoc(Variant& vntMyHandle, Variant& vntDocPath, Variant& vntNumLines,
                                   Variant& vntFileName, Variant& vntMessage) {
  try {
    TraceMsg("ISYS_OpenISYSDoc: Entry point");
    const std::string path = CStr(vntDocPath);
    SwitchInstance(vntMyHandle);
    std::string text = ErrorRecordText();
    if (!text.empty()) TraceMsg("ISYS_OpenISYSDoc: Error switching instance: " + text);
    if (CheckFailed(&text)) {
      vntMessage = Variant(text);
      return Variant(int16_t{0});
    }
    TraceMsg("ISYS_OpenISYSDoc: About to perform search");
    TextBuffer name{};
    int32_t lines = 0, second = 0;
    int16_t handle = 0;
    {
      EngineErrorRecord record;
      handle = fulltext::Open_Unfound_Document(path.c_str(), lines, second, name, record.get());
    }
    TraceMsg("ISYS_OpenISYSDoc: error = " + ErrorRecordText());
    if (!CheckFailed(&text) && handle > 0) {
      vntNumLines = Variant(lines);
      // The whole buffer: the name, its NUL and the rest, as pages written for it expect.
      vntFileName = Variant(std::string(name.data(), name.size()));
      return Variant(handle);
    }
    vntMessage = Variant(text);
    return Variant(int16_t{0});
  } catch (...) {
    vntMessage = Variant("Error in ISYS_OpenISYSDoc: " + AsComError(std::current_exception()).description());
    return Variant();
  }
}

Variant BusLogic::ISYS_GetISYSline(Variant& vntMyHandle, Variant& vntDocHandle, Variant& vntLineNo,
                                   Variant& vntLineSTR, Variant& vntMessage) {
  try {
    const int16_t doc = CInt(Variant(CLng(vntDocHandle)));
    const int32_t line = CLng(vntLineNo);
    if (!SwitchToInstance(vntMyHandle, &vntMessage)) return Variant(false);
    TextBuffer buffer{};
    {
      EngineErrorRecord record;
      fulltext::Get_Document_Line(doc, line, buffer, record.get());
    }
    std::string text;
    if (CheckFailed(&text)) {
      vntMessage = Variant(text);
      return Variant(false);
    }
    // The line ends at its NUL; the NULs after it would add nothing to the HTML.
    const size_t length = ::strnlen(buffer.data(), buffer.size());
    vntLineSTR = Variant(FormatISYSLine(std::string_view(buffer.data(), length), line));
    return Variant(true);
  } catch (...) {
    vntMessage = Variant("Error in ISYS_GetISYSline " + AsComError(std::current_exception()).description());
    return Variant();
  }
}

void BusLogic::ISYS_CloseISYSDoc(Variant& vntMyHandle, Variant& vntMyDocHandle, Variant& vntMessage) {
  try {
    if (!SwitchToInstance(vntMyHandle, &vntMessage)) return;
    const int16_t doc = CInt(vntMyDocHandle);
    {
      EngineErrorRecord record;
      fulltext::Close_Document(doc, record.get());
    }
    // The caller gets the record as the close left it, all of it (NULs when the close went
    // well); the check then reports a failure and clears the record.
    vntMessage = Variant(Globals().gstrISYSError);
    CheckFailed();
  } catch (...) {
    vntMessage = Variant("Error in ISYS_CloseISYSDoc: " + CutAtNull(Variant(Globals().gstrISYSError)));
  }
}

Variant BusLogic::ISYS_CloseISYSDatabase(Variant vntMyHandle, Variant& vntMessage) {
  return CloseInInstance(vntMyHandle, vntMessage, fulltext::Close_Database, "ISYSGLOB - CloseISYSDatabase");
}

Variant BusLogic::ISYS_CloseISYSInstance(Variant vntMyHandle, Variant& vntMessage) {
  return CloseInInstance(vntMyHandle, vntMessage, fulltext::Close_Instance, "ISYSGLOB - CloseISYSInstance");
}

}  // namespace nw
