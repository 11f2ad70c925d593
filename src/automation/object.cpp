/*
 * Dispatches calls by name. A MethodTable maps lower-cased names to entries; Object::Invoke checks
 * the thread, counts the call depth, finds the entry and runs its thunk on the arguments.
 * DispInvoke wraps Invoke for callers that need an error number and an ExcepInfo instead of an
 * exception. Two per-thread counters let OutermostCall tell one top-level call from the next.
 */
#include "calvexinary/object.h"

#include <atomic>

#include "automation/ascii.h"
#include "automation/convert.h"
#include "automation/outermost_call.h"

namespace nw {

Variant& DispArgs::ref(size_t i) {
  if (!present(i)) RaiseError(kErrArgumentNotOptional);
  return args_[i];
}

MethodTable::MethodTable(std::string class_name, std::vector<MethodEntry> entries, int first_slot)
    : class_name_(std::move(class_name)), entries_(std::move(entries)), first_slot_(first_slot) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    std::string key = AsciiLower(entries_[i].name);
    // A put has its own key, so a property's reader and writer can share a name: "Title" gives
    // "title" and "title=".
    if (entries_[i].kind == InvokeKind::kPropertyPut) key += "=";
    // emplace keeps the first entry when two give the same key.
    by_name_.emplace(std::move(key), i);
  }
}

const MethodEntry* MethodTable::find(std::string_view name, InvokeKind kind) const {
  std::string key = AsciiLower(name);
  if (kind == InvokeKind::kPropertyPut) key += "=";
  auto it = by_name_.find(key);
  return it == by_name_.end() ? nullptr : &entries_[it->second];
}

namespace {
std::atomic<int> g_live_objects{0};
}

int LiveObjectCount() { return g_live_objects.load(); }

namespace {

thread_local uint64_t t_calls = 0;  // outermost calls begun on the thread
thread_local int t_call_depth = 0;

struct CallDepth {
  CallDepth() {
    // Only the step up from depth 0 takes a new number, so nested calls keep the outer one's; the
    // first is 1, leaving 0 to mean no call.
    if (t_call_depth++ == 0) ++t_calls;
  }
  ~CallDepth() { --t_call_depth; }
};

}  // namespace

uint64_t OutermostCall() { return t_call_depth > 0 ? t_calls : 0; }

Object::Object() : apartment_(std::this_thread::get_id()) { ++g_live_objects; }
Object::~Object() { --g_live_objects; }

void Object::CheckApartment() const {
  if (std::this_thread::get_id() != apartment_) RaiseError(kErrWrongThread, className());
}

Variant Object::Invoke(std::string_view name, std::vector<Variant>& args, InvokeKind kind) {
  CheckApartment();
  // Its destructor lowers the depth even when the lookup or the thunk throws.
  CallDepth depth;
  const MethodEntry* entry = methods().find(name, kind);
  if (!entry) RaiseError(kErrUnknownName, className());
  if (!entry->thunk) RaiseError(kErrActionNotSupported, className());
  DispArgs disp(args);
  return entry->thunk(*this, disp);
}

int32_t Object::DispInvoke(std::string_view name, int kind, std::vector<Variant>& args, Variant& result,
                           ExcepInfo& info) noexcept {
  try {
    result = Invoke(name, args, static_cast<InvokeKind>(kind));
    return 0;
  } catch (const ComError& e) {
    info = {e.number(), e.source(), e.description()};
  } catch (const std::bad_alloc&) {
    info = {kErrOutOfMemory, className(), ErrorDescription(kErrOutOfMemory)};
  } catch (const std::exception& e) {
    info = {kErrInvalidProcCall, className(), e.what()};
  }
  // An error numbered 0 would read as success to the caller, so another number stands in.
  return info.number ? info.number : kErrInvalidProcCall;
}

int16_t ConvInteger(const Variant& v) { return CInt(v); }
int32_t ConvLong(const Variant& v) { return CLng(v); }
double ConvDouble(const Variant& v) { return CDbl(v); }
bool ConvBoolean(const Variant& v) { return CBool(v); }
std::string ConvString(const Variant& v) { return CStr(v); }
Date ConvDate(const Variant& v) { return CDate(v); }

ObjectPtr ConvObject(const Variant& v) {
  if (v.isObject()) return v.object();
  RaiseError(kErrTypeMismatch);
}

}  // namespace nw
