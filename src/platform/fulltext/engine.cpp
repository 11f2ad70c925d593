/*
 * Implements the engine's calls as thin wrappers around the instances in the registry. Each call
 * does its work inside Guard, which turns exceptions into text in the error record. All but
 * Init_Instance and Switch_Instance reach their instance through CurrentInstance, which looks up
 * this thread's handle and holds the instance's mutex while it lives. One of those two must
 * therefore have succeeded on a thread before its other calls can work.
 */
#include "platform/fulltext/engine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <xapian.h>

#include "automation/convert.h"
#include "platform/fulltext/instance.h"
#include "platform/fulltext/instance_registry.h"

namespace nw::fulltext {

namespace {

// The handle that Switch_Instance made current on this thread; 0 for none.
thread_local std::int16_t t_current = 0;

// Messages may quote a caller's path or query: control characters are shown as "?".
void WriteError(ErrorRecord& error, std::string_view message) {
  const std::string shown = Printable(message);
  // Zeroing first and copying at most size - 1 bytes leaves the text NUL-ended even when a long
  // message is cut.
  std::memset(error.text, 0, sizeof error.text);
  std::memcpy(error.text, shown.data(), std::min(shown.size(), sizeof error.text - 1));
}

// Runs body and turns whatever it throws into the message of the error record.
template <typename Body>
bool Guard(ErrorRecord& error, Body&& body) {
  // Xapian::Error does not derive from std::exception and needs a handler of its own;
  // std::bad_alloc does, so it must stand before the general one.
  try {
    body();
    return true;
  } catch (const EngineError& e) {
    WriteError(error, e.what());
  } catch (const Xapian::Error& e) {
    WriteError(error, "The full-text index failed: " + e.get_msg());
  } catch (const std::bad_alloc&) {
    WriteError(error, "The full-text engine ran out of memory.");
  } catch (const std::exception& e) {
    WriteError(error, std::string("The full-text engine failed: ") + e.what());
  }
  return false;
}

// The current instance, locked against use from other threads while the call runs.
class CurrentInstance {
 public:
  // The shared_ptr keeps the instance alive if another thread removes it from the registry while
  // this one waits for the lock. The mutex is not recursive, so a call must not build a second
  // CurrentInstance while its first is alive.
  CurrentInstance() {
    if (t_current == 0) throw EngineError("No instance is current.");
    instance_ = InstanceRegistry::Get().Find(t_current);
    if (!instance_) throw EngineError("Instance " + std::to_string(t_current) + " is closed.");
    lock_ = std::unique_lock<std::mutex>(instance_->mutex());
  }
  Instance* operator->() const { return instance_.get(); }

 private:
  std::shared_ptr<Instance> instance_;  // declared first: outlives the lock
  std::unique_lock<std::mutex> lock_;
};

// Reads a null pointer as empty text, since a string_view must not be built from one.
std::string_view Text(const char* text) { return text ? std::string_view(text) : std::string_view(); }

void CopyToBuffer(std::string_view text, Buffer buffer) {
  // Clears the whole buffer so that nothing of an earlier line stays behind the new text; longer
  // text is cut to keep the last byte NUL.
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
}

}  // namespace

void Init_Instance(std::int32_t, const char*, ISYSInitRecord&, std::int16_t& handle,
                   ErrorRecord& error) {
  handle = 0;
  Guard(error, [&] {
    std::int16_t added = InstanceRegistry::Get().Add();
    if (added == 0) {
      throw EngineError("Too many full-text instances are open: this process allows " +
                        std::to_string(InstanceRegistry::kMaxOpen) + "; close the instances that are no longer used.");
    }
    handle = added;
    // Reached only once Add has given a handle, so a failed call leaves the thread's earlier
    // instance current.
    t_current = added;
  });
}

void Switch_Instance(std::int16_t handle, ErrorRecord& error) {
  Guard(error, [&] {
    if (!InstanceRegistry::Get().IsOpen(handle)) {
      throw EngineError("Instance " + std::to_string(handle) + " is not open.");
    }
    t_current = handle;
  });
}

void Open_Database(const char* index_path, std::int32_t, ErrorRecord& error) {
  Guard(error, [&] { CurrentInstance()->OpenDatabase(Text(index_path)); });
}

void Close_Database(ErrorRecord& error) {
  Guard(error, [&] { CurrentInstance()->CloseDatabase(); });
}

void Close_Instance(ErrorRecord& error) {
  Guard(error, [&] {
    CurrentInstance current;  // waits for calls still running on it elsewhere
    // current still holds a reference here, so the mutex it has locked survives the removal until
    // the end of the block.
    InstanceRegistry::Get().Remove(t_current);
    t_current = 0;
  });
}

void Perform_Find(const char* query, std::int32_t find_mode, std::int32_t, ISYSFoundList& found,
                  ErrorRecord& error) {
  found.FoundCount = 0;
  Guard(error, [&] {
    CurrentInstance current;
    if (find_mode != 0 && find_mode != 2) {
      throw EngineError("Find mode " + std::to_string(find_mode) + " is unknown; use 0 or 2.");
    }
    found.FoundCount = current->Find(Text(query), false, find_mode == 2);
  });
}

void Perform_English_Find(const char* query, std::int32_t, ISYSFoundList& found,
                          ErrorRecord& error) {
  found.FoundCount = 0;
  // The temporary lives to the end of the full expression, so its lock covers the whole find.
  Guard(error, [&] { found.FoundCount = CurrentInstance()->Find(Text(query), true, true); });
}

void Sort_Documents(std::int16_t sort_type, ErrorRecord& error) {
  Guard(error, [&] { CurrentInstance()->Sort(sort_type); });
}

void Get_Document_Record(std::int32_t index, ISYSDocumentRecord& record, ErrorRecord& error) {
  Guard(error, [&] { CurrentInstance()->FillRecord(index, &record); });
}

std::int16_t Open_Unfound_Document(const char* path, std::int32_t& line_count,
                                   std::int32_t& second, Buffer file_name, ErrorRecord& error) {
  std::int16_t handle = 0;
  Guard(error, [&] {
    // Locals take the results, so the caller's line_count, second and file_name stay as they were
    // if OpenDocument throws.
    std::int32_t lines = 0;
    std::int32_t number = 0;
    std::string name;
    handle = CurrentInstance()->OpenDocument(Text(path), &lines, &number, &name);
    line_count = lines;
    second = number;
    CopyToBuffer(name, file_name);
  });
  return handle;
}

void Get_Document_Line(std::int16_t doc, std::int32_t line, Buffer buffer, ErrorRecord& error) {
  Guard(error, [&] {
    CurrentInstance current;
    CopyToBuffer(current->Line(doc, line), buffer);
  });
}

void Close_Document(std::int16_t doc, ErrorRecord& error) {
  Guard(error, [&] { CurrentInstance()->CloseDocument(doc); });
}

}  // namespace nw::fulltext
