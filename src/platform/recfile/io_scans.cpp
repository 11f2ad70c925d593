// Scans: positioning on a key, ranges, and the walk with its read-ahead.
#include <algorithm>

#include "platform/recfile/io.h"
#include "platform/recfile/status.h"
#include "platform/recfile/store_registry.h"

namespace nw::recfile {

using namespace detail;  // NOLINT: the registry is this file's subject

namespace {

void ResetScan(OpenFile& of) { of.scan = Scan(); }

// The next record of the scan, from the read-ahead while no write of this process touched the
// location since it was fetched.
int16_t NextRow(OpenFile& of, int64_t* bm, std::string_view* rec) {
  Scan& s = of.scan;
  if (s.ahead.done() || of.db->write_count() != s.ahead_stamp) {
    // After a write the scan starts small again: callers that rewrite as they go (the action
    // activation) take one record per write.
    if (!s.ahead.done()) s.batch = 1;
    if (s.ahead.next > 0) {
      // The scan goes on after the last record handed out.
      std::string rec(s.ahead.rec(s.ahead.next - 1));
      rec.resize(std::max<size_t>(rec.size(), static_cast<size_t>(of.def->rec_len)), ' ');
      s.last_key = KeyBytes(*s.key, rec.data());
      s.last_bm = s.ahead.bms[s.ahead.next - 1];
    }
    std::string why;
    const std::string& from = s.positioned ? s.last_key : s.from;
    s.ahead.clear();
    s.ahead_stamp = of.db->write_count();
    int16_t st = of.db->Seek(*of.def, *s.key, from, s.last_bm, !s.positioned, s.has_range ? &s.range : nullptr,
                             s.batch, &s.ahead, &why);
    if (st != kOk) return Fail(st, why);
    // Read ahead grows while the caller keeps walking; a lookup that takes one record reads one.
    s.batch = std::min(s.batch * 16, kMaxReadAhead);
    if (s.ahead.done()) return kEndOfScan;
  }
  *bm = s.ahead.bms[s.ahead.next];
  *rec = s.ahead.rec(s.ahead.next);
  ++s.ahead.next;
  return kOk;
}

}  // namespace

int16_t io_start(FCB& fcb, int16_t key, int16_t a, int16_t b) {
  (void)a;  // 0 and -1 both mean "first key not below the start key"
  return WithOpenFile(fcb, kTrScan, "io_start", key, 0, [&](auto&, OpenFile* of, int64_t&) {
    int16_t st = kOk;
    ResetScan(*of);
    const KeyDef* kd = of->def->key(key);
    bool ranged = (b & 1024) != 0 && of->range_set;
    if (kd == nullptr || (b & 1) == 0 || (ranged && of->range_key != key)) {
      st = Fail(kBadArgument, "file " + of->def->code + ": scan on key " + std::to_string(key) + " with mode " +
                                  std::to_string(b) + " not supported");
    } else {
      Scan& scan = of->scan;
      scan.active = true;
      scan.key = kd;
      scan.from = KeyBytes(*kd, fcb.Buffer);
      if (ranged) {
        scan.has_range = true;
        scan.range = of->range_value;
      }
    }
    of->range_set = false;
    return st;
  });
}

namespace {

// Sets the range of the next ranged io_start: the first `length` bytes of the key in Buffer.
int16_t StartRange(FCB& fcb, int16_t key, int length, const char* op) {
  return WithOpenFile(fcb, kTrScan, op, key, 0, [&](auto&, OpenFile* of, int64_t&) {
    const KeyDef* kd = of->def->key(key);
    if (kd == nullptr) {
      return Fail(kBadArgument, "file " + of->def->code + ": key " + std::to_string(key) + " not supported");
    }
    if (length < 1) return Fail(kBadArgument, "prefix length " + std::to_string(length) + " not supported");
    of->range_set = true;
    of->range_key = key;
    of->range_value = KeyBytes(*kd, fcb.Buffer);
    of->range_value.resize(std::min(of->range_value.size(), static_cast<size_t>(length)));
    return kOk;
  });
}

}  // namespace

int16_t io_startRange(FCB& fcb, int16_t key) { return StartRange(fcb, key, INT16_MAX, "io_startRange"); }

int16_t io_startPrefix(FCB& fcb, int16_t key, int16_t length) {
  return StartRange(fcb, key, length, "io_startPrefix");
}

int16_t io_next(FCB& fcb, int16_t key) {
  return WithOpenFile(fcb, kTrScan, "io_next", key, 0, [&](auto&, OpenFile* of, int64_t& bm) {
    if (!of->scan.active || of->scan.ended) return Fail(kEndOfScan, "no further record of " + of->def->code);
    std::string_view rec;
    int16_t st = NextRow(*of, &bm, &rec);
    if (st == kOk) {
      of->scan.positioned = true;
      FillBuffer(fcb, *of, rec);
      of->current = bm;
    } else {
      if (st == kEndOfScan) Fail(st, "no further record of " + of->def->code);
      of->scan.ended = true;
      of->scan.ahead.clear();
      bm = 0;
    }
    return st;
  });
}

int16_t io_endstart(FCB& fcb) {
  return WithOpenFile(fcb, kTrScan, "io_endstart", -1, 0, [](auto&, OpenFile* of, int64_t&) {
    ResetScan(*of);
    of->range_set = false;
    return kOk;
  });
}

}  // namespace nw::recfile
