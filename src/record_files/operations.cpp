// The record-store calls of the layer. The block is handed to the store as it is (it is kept
// in the store's byte form throughout), so whatever the store leaves in it stays in the slot.
#include <string>
#include <vector>

#include "calvexinary/error.h"
#include "platform/host/trace.h"
#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/wordindex/builder.h"
#include "platform/wordindex/word_index.h"
#include "record_files/layer.h"

namespace nw::recordfiles {
namespace {

// The loop in vb_io_initTrace includes this number, so it enables nine categories, 0 to 8.
constexpr int16_t kLastTraceCategory = 8;

// Makes a Name fit for a trace line by dropping blanks and unprintable bytes. The view is given
// its length because a four-character code leaves no room for a terminator.
std::string CodeOf(const recfile::FCB& fcb) {
  std::string code;
  for (char c : std::string_view(fcb.Name, recfile::kNameSize)) {
    if (c > ' ' && c < 127) code += c;
  }
  return code.empty() ? "(none)" : code;
}

}  // namespace

// The common path of the slot operations: check the slot, test the marks of refused fields, make
// the store call, keep its status. A slot outside the table raises before vb_io_erc_ is touched.
// uses_buffer must be true for any call that takes a key or a record from the buffer, or a stale
// field would reach the store.
template <typename Fn>
void Layer::Run(const char* op, int16_t slot, bool uses_buffer, bool is_open, Fn&& call) {
  CheckSlot(slot);
  recfile::FCB& fcb = table_[slot];
  if (uses_buffer && !failed_fields_[slot].empty()) {
    // The buffer holds a field the caller meant to change but could not: using it would read
    // another record, or write a wrong one, as if it were the one meant.
    failed_fields_[slot].clear();
    // The marks were cleared just above, so the refusal stops one call only. If the caller ignores
    // this status and repeats the call, it goes to the store with the buffer as it stands.
    vb_io_erc_ = kFieldNotSet;
    host::Trace(std::string("record files: ") + op + " on " + CodeOf(fcb) +
                " refused: a field of the record could not be set");
    return;
  }
  // If the call throws, vb_io_erc_ keeps the status of the operation before it.
  int16_t status = call(fcb);
  // The two constants share a name but not a value: the store's 88 is turned into this layer's 85.
  if (is_open && status == recfile::kOpenFailed) status = kOpenFailed;
  vb_io_erc_ = status;
}

void Layer::vb_io_open(int16_t slot, const std::string& name) {
  // A file opened afresh starts with no refused field, whatever the slot held before.
  Run("vb_io_open", slot, false, true, [&](recfile::FCB& f) {
    // Placed inside the call so that Run has already checked the slot used as an index. The marks
    // go even when the open then fails.
    failed_fields_[slot].clear();
    return recfile::io_open(f, name);
  });
}

size_t Layer::vb_io_open_set(std::span<const int16_t> slots) {
  std::vector<recfile::FCB*> blocks;
  blocks.reserve(slots.size());
  for (int16_t slot : slots) {
    // All slots are checked before the store is called, so one bad slot raises with no file
    // opened.
    CheckSlot(slot);
    blocks.push_back(&table_[slot]);
  }
  size_t opened = 0;
  // opened is also the index of the slot that failed, which is why the loop below includes it: if
  // the third of five fails, opened is 2 and slots 0, 1 and 2 of the list are cleared. The limit
  // on slots.size() covers the case where all opened.
  int16_t status = recfile::io_open_set(blocks, &opened);
  // As vb_io_open: every slot it tried starts with no refused field.
  for (size_t i = 0; i < slots.size() && i <= opened; ++i) failed_fields_[slots[i]].clear();
  if (status == recfile::kOpenFailed) status = kOpenFailed;
  vb_io_erc_ = status;
  return opened;
}

void Layer::vb_io_close(int16_t slot) {
  Run("vb_io_close", slot, false, false, [](recfile::FCB& f) { return recfile::io_close(f); });
}

void Layer::vb_io_read(int16_t slot, int16_t key, int16_t lock) {
  // The key comes from the buffer, so a refused field blocks the read. Once past that test the
  // slot has no marks, and none need clearing after a successful read.
  Run("vb_io_read", slot, true, false, [&](recfile::FCB& f) { return recfile::io_read(f, key, lock); });
}

void Layer::vb_io_readrec(int16_t slot, int32_t& bookmark, int16_t key, int16_t lock) {
  Run("vb_io_readrec", slot, false, false, [&](recfile::FCB& f) {
    int16_t st = recfile::io_readrec(f, bookmark, key, lock);
    // The record is found by bookmark, so marks do not block the call. They are dropped only on
    // success; after a failure the buffer may still hold the stale field.
    if (st == recfile::kOk) failed_fields_[slot].clear();
    return st;
  });
}

void Layer::vb_io_next(int16_t slot, int16_t key) {
  Run("vb_io_next", slot, false, false, [&](recfile::FCB& f) {
    int16_t st = recfile::io_next(f, key);
    // Moving on needs no key from the buffer, so it is allowed despite marks, and a record that
    // arrives replaces the stale field.
    if (st == recfile::kOk) failed_fields_[slot].clear();
    return st;
  });
}

void Layer::vb_io_start(int16_t slot, int16_t key, int16_t a, int16_t b) {
  Run("vb_io_start", slot, true, false, [&](recfile::FCB& f) { return recfile::io_start(f, key, a, b); });
}

void Layer::vb_io_startRange(int16_t slot, int16_t key) {
  Run("vb_io_startRange", slot, true, false, [&](recfile::FCB& f) { return recfile::io_startRange(f, key); });
}

void Layer::vb_io_endstart(int16_t slot) {
  Run("vb_io_endstart", slot, false, false, [](recfile::FCB& f) { return recfile::io_endstart(f); });
}

void Layer::vb_io_get_bookmark(int16_t slot, int32_t& bookmark) {
  Run("vb_io_get_bookmark", slot, false, false,
      [&](recfile::FCB& f) { return recfile::io_get_bookmark(f, bookmark); });
}

void Layer::vb_io_add(int16_t slot) {
  // The whole buffer becomes the new record, so a refused field must stop the call before wrong
  // data is stored.
  Run("vb_io_add", slot, true, false, [](recfile::FCB& f) { return recfile::io_add(f); });
}

void Layer::vb_io_rewrite(int16_t slot) {
  Run("vb_io_rewrite", slot, true, false, [](recfile::FCB& f) { return recfile::io_rewrite(f); });
}

void Layer::vb_io_rewrec(int16_t slot, int32_t& bookmark) {
  Run("vb_io_rewrec", slot, true, false, [&](recfile::FCB& f) { return recfile::io_rewrec(f, bookmark); });
}

void Layer::vb_io_unlock(int16_t slot) {
  Run("vb_io_unlock", slot, false, false, [](recfile::FCB& f) { return recfile::io_unlock(f); });
}

void Layer::vb_io_delrec(int16_t slot, int32_t& bookmark) {
  Require(Copy::kClass);
  // The bookmark chooses the record, so refused fields do not matter here, and their marks stay
  // for the next call that uses the buffer.
  Run("vb_io_delrec", slot, false, false, [&](recfile::FCB& f) { return recfile::io_delrec(f, bookmark); });
}

void Layer::vb_io_connect(int16_t kind, int16_t& handle) {
  Require(Copy::kClass);
  vb_io_erc_ = 0;
  bool ok = false;
  try {
    ok = recfile::io_connect(kind, handle) == recfile::kOk;
  } catch (const std::exception&) {
    // A standard exception counts as a failed connection, so the caller sees status 5001 and not
    // an exception.
    ok = false;
  }
  if (!ok) {
    vb_io_erc_ = kNoConnection;
    return;
  }
  // Reached only on success, so after a failed attempt the slots keep their earlier handles.
  vb_io_setAllHandles(handle);
}

void Layer::vb_io_disconnect(int16_t kind, int16_t handle) {
  Require(Copy::kClass);
  // The slots still hold the old handle afterwards; vb_io_connect or vb_io_setAllHandles has to
  // replace it before they are used again.
  vb_io_erc_ = recfile::io_disconnect(kind, handle);
}

// Works on a handle, not on a slot, so it bypasses Run and stores the status directly.
void Layer::vb_io_setup(int16_t handle) { vb_io_erc_ = recfile::io_setup(handle); }

void Layer::vb_io_setDirectory(int16_t handle, const std::string& dir, const std::string& prefix) {
  vb_io_erc_ = recfile::io_setDirectory(handle, dir, prefix);
}

void Layer::vb_io_setTrace(bool on) { recfile::io_setTrace(on); }

int16_t Layer::vb_io_db_type() const { return recfile::io_db_type(); }

void Layer::vb_io_initTrace() {
  Require(Copy::kModule);
  recfile::TRACE_Init();
  for (int16_t k = 0; k <= kLastTraceCategory; ++k) recfile::TRACE_Enable(k, true);
  vb_io_setTrace(true);
}

int16_t Layer::vb_index_open() {
  Require(Copy::kClass);
  // The three blocks go to the index without passing through Run, so marks of refused fields are
  // neither tested nor cleared.
  return wordindex::index_open(table_[kMATR], table_[kWORD], table_[kTHES]);
}

int16_t Layer::vb_index_close() {
  Require(Copy::kClass);
  return wordindex::index_close();
}

int16_t Layer::vb_index_begin(int16_t a, int16_t b) {
  Require(Copy::kClass);
  return wordindex::index_begin(a, table_[kMATR], table_[kWORD], b);
}

}  // namespace nw::recordfiles
