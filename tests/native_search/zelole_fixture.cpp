/*
 * Reaches the record files in two ways: Patch goes straight to the standard location with its own
 * FCB, while ConfMaxSortAtSlots reads through the object's layer, so its answer depends on where
 * the slots point.
 */
#include "native_search/zelole_fixture.h"

#include <cstring>

#include "automation/convert.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "platform/recfile/io.h"

namespace nw::test {

void ZeloleTest::Patch(const std::string& code, const std::string& key, int offset, const std::string& bytes) {
  recfile::FCB fcb;
  std::memset(&fcb, 0, sizeof fcb);
  std::memcpy(fcb.Name, (code + "    ").data(), recfile::kNameSize);
  ASSERT_EQ(recfile::OpenAt(recfile::Location{reg_.dir(), "data", "std"}, fcb), 0) << code;
  const recfile::FileDef* def = recfile::FindFile(code, 0);
  ASSERT_NE(def, nullptr);
  // Blanks fill the rest of the buffer, so a key shorter than its field is looked up blank-padded.
  std::memset(fcb.Buffer, ' ', recfile::kBufferSize);
  std::memcpy(fcb.Buffer, key.data(), key.size());
  // The read fills the buffer with the stored record, so the rewrite changes only the patched
  // bytes.
  ASSERT_EQ(recfile::io_read(fcb, 0, 0), 0) << code << " " << key;
  std::memcpy(fcb.Buffer + offset, bytes.data(), bytes.size());
  ASSERT_EQ(recfile::io_rewrite(fcb), 0);
  recfile::io_close(fcb);
}

int ZeloleTest::ConfMaxSortAtSlots(clsZELOLE& z) {
  recordfiles::Layer& l = z.layer();
  l.vb_io_open(recordfiles::kCONF, "");
  // Failures come back negative: open error 2 gives -2, a failed read -1000.
  if (l.vb_io_erc() != 0) return -l.vb_io_erc();
  l.vb_io_setfield(recordfiles::Field::CONF_0_3, Variant("C00"));
  l.vb_io_read(recordfiles::kCONF, 0, 0);
  int value = -1000;
  if (l.vb_io_erc() == 0) {
    Variant v;
    l.vb_io_getfield(recordfiles::Field::CONF_843_4, v);
    value = CInt(v);
  }
  l.vb_io_close(recordfiles::kCONF);
  return value;
}

std::string ZeloleTest::CStrOf(const Variant& v) { return v.isString() ? v.str() : v.typeName(); }

}  // namespace nw::test
