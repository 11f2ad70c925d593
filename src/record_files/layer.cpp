/*
 * Keeps the state the codec and the store operations share: the control blocks with their record
 * buffers, the marks for refused fields, and one spare buffer. Its methods name the slots, hand
 * out handles and move whole records in, out and between slots. Whenever a buffer is replaced, its
 * marks are cleared or copied along with it, because they describe what that buffer holds.
 * vb_io_initFileTable has to run before vb_io_findFile can find a file by its code.
 */
#include "record_files/layer.h"

#include <algorithm>
#include <cstring>

#include "calvexinary/error.h"

namespace nw::recordfiles {
namespace {

using recfile::kBufferSize;
using recfile::kNameSize;

// Coded slots: 1 to 73 in the module copy, 1 to 62 in the class copy.
constexpr int kModuleLastCoded = kSEC;
// Slot 62. The class copy must stop here, since FileCode(63) would give the clone slot a module
// code.
constexpr int kClassLastCoded = kRSDV;

// Keeps RecLen usable as a byte count: -1 becomes 0 and 2000 becomes 1536.
size_t RecordLength(const recfile::FCB& fcb) {
  return static_cast<size_t>(std::clamp<int>(fcb.RecLen, 0, kBufferSize));
}

}  // namespace

// Members are initialised in the order of their declaration, so table_ must stay declared before
// failed_fields_, which takes its size.
Layer::Layer(Copy copy)
    : copy_(copy),
      table_(copy == Copy::kModule ? kModuleSlots : kClassSlots),
      failed_fields_(table_.size()),
      SpareBuffer_(kBufferSize, '\0'),
      dictionary_(kFieldCount) {}

void Layer::CheckSlot(int slot) const {
  if (slot < 0 || slot >= slots()) RaiseError(kErrSubscriptRange);
}

void Layer::Require(Copy copy) const {
  if (copy_ != copy) RaiseError(kErrNotSupported);
}

recfile::FCB& Layer::block(int16_t slot) {
  CheckSlot(slot);
  return table_[slot];
}

const recfile::FCB& Layer::block(int16_t slot) const {
  CheckSlot(slot);
  return table_[slot];
}

void Layer::vb_io_initFileTable() {
  // A new run of the module copy starts here: failed field writes of an earlier run are over.
  failed_fields_.assign(table_.size(), {});
  for (int slot = 1; slot < slots(); ++slot) table_[slot].SubFile = 0;
  int last = copy_ == Copy::kModule ? kModuleLastCoded : kClassLastCoded;
  for (int slot = 1; slot <= last; ++slot) {
    std::string_view code = FileCode(slot);
    // Name is blanked first because codes can be shorter than the field: "AO" is stored as "AO"
    // and two blanks.
    std::memset(table_[slot].Name, ' ', kNameSize);
    std::memcpy(table_[slot].Name, code.data(), std::min<size_t>(code.size(), kNameSize));
  }
  table_[kPL1].SubFile = 1;
  table_[kPL2].SubFile = 2;
}

void Layer::vb_io_setAllHandles(int16_t handle) {
  for (int slot = 1; slot < slots(); ++slot) table_[slot].Handle = handle;
}

void Layer::vb_io_setHandle(int16_t slot, int16_t handle) {
  Require(Copy::kClass);
  CheckSlot(slot);
  table_[slot].Handle = handle;
}

int16_t Layer::vb_io_getHandle() const {
  Require(Copy::kClass);
  // Slot 1 speaks for the table after vb_io_setAllHandles; a handle given to another slot by
  // vb_io_setHandle does not show here.
  return table_[1].Handle;
}

void Layer::vb_io_clearRecord(int16_t slot) {
  CheckSlot(slot);
  std::memset(table_[slot].Buffer, ' ', kBufferSize);
  failed_fields_[slot].clear();
}

void Layer::vb_io_copyRecord(int16_t source, int16_t target) {
  Require(Copy::kClass);
  // Both slots first, so that a refused call leaves the target as it was.
  CheckSlot(source);
  CheckSlot(target);
  // memcpy must not be given overlapping memory, and a copy onto itself would change nothing.
  if (source == target) return;
  std::memcpy(table_[target].Buffer, table_[source].Buffer, kBufferSize);
  // The stale bytes of a refused field are copied too, so the target must be blocked like the
  // source. Name, Handle and RecLen are not copied.
  failed_fields_[target] = failed_fields_[source];
}

void Layer::vb_io_saveRecord(int16_t slot) {
  Require(Copy::kClass);
  CheckSlot(slot);
  // There is one spare buffer for the whole Layer, so a second save replaces the first, whichever
  // slot it came from.
  SpareBuffer_.assign(table_[slot].Buffer, kBufferSize);
}

void Layer::vb_io_restoreRecord(int16_t slot) {
  Require(Copy::kClass);
  CheckSlot(slot);
  std::memcpy(table_[slot].Buffer, SpareBuffer_.data(), kBufferSize);
  failed_fields_[slot].clear();
}

std::string Layer::vb_io_getRecord(int16_t slot) const {
  Require(Copy::kClass);
  CheckSlot(slot);
  return std::string(table_[slot].Buffer, RecordLength(table_[slot]));
}

void Layer::vb_io_setRecord(int16_t slot, std::string_view text) {
  Require(Copy::kClass);
  CheckSlot(slot);
  recfile::FCB& fcb = table_[slot];
  // With RecLen 100 and 30 characters of text, 30 bytes are copied and the other 1506 are blanked.
  // With RecLen 0 the whole buffer becomes blank.
  size_t n = std::min(RecordLength(fcb), text.size());
  std::memcpy(fcb.Buffer, text.data(), n);
  std::memset(fcb.Buffer + n, ' ', kBufferSize - n);
  failed_fields_[slot].clear();
}

int16_t Layer::vb_io_cloneFile(int16_t slot) {
  Require(Copy::kClass);
  CheckSlot(slot);
  // The whole block is copied, handle and buffer included, and then takes the next sub-file
  // number. Another clone overwrites this one.
  table_[kCloneSlot] = table_[slot];
  table_[kCloneSlot].SubFile = static_cast<int16_t>(table_[slot].SubFile + 1);
  failed_fields_[kCloneSlot] = failed_fields_[slot];
  return kCloneSlot;
}

int16_t Layer::vb_io_findFile(std::string_view wantedCode) const {
  Require(Copy::kClass);
  for (int slot = 1; slot < slots(); ++slot) {
    // The comparison covers the blanks: "AO" finds nothing, "AO" with two blanks does. The lowest
    // slot wins, so the shared code PL gives slot 18.
    if (std::string_view(table_[slot].Name, kNameSize) == wantedCode) return static_cast<int16_t>(slot);
  }
  return -1;
}

Layer& ModuleCopy() {
  thread_local Layer module_copy(Copy::kModule);
  return module_copy;
}

}  // namespace nw::recordfiles
