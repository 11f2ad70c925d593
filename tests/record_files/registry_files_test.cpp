// Every record file either dictionary describes is written and read back by field name, through
// both copies of the layer: records are built field by field, added, found again by their
// key fields alone, and every field compared.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/dates.h"
#include "platform/recfile/catalog.h"
#include "record_files/store_fixture.h"

namespace nw::recordfiles {
namespace {

int16_t SubFileOf(int slot) { return slot == kPL1 ? 1 : slot == kPL2 ? 2 : 0; }

// A value for occurrence `i` of a field, different for every seed.
Variant ValueFor(const FieldInfo& fi, int seed, int i) {
  switch (fi.Type) {
    case kText: {
      std::string s = std::string(1, static_cast<char>('a' + seed)) + std::to_string(fi.Offset + i);
      return Variant(s.substr(0, static_cast<size_t>(fi.Length)));
    }
    case kDigits: {
      int64_t mod = 1;
      for (int k = 0; k < std::min<int>(fi.Length, 9); ++k) mod *= 10;
      return Variant(static_cast<int32_t>((fi.Offset * 7 + seed + i * 3) % mod));
    }
    default:
      return Variant(MakeDate(1990 + seed, 1 + fi.Offset % 12, 1 + fi.Offset % 28));
  }
}

class RegistryFilesTest : public testing::StoreTest {
 protected:
  // The descriptors of a slot in this copy, without overlaps (the longest at each offset).
  static std::vector<Field> Chosen(const Layer& l, int slot) {
    std::vector<Field> fields;
    for (int i = 0; i < kFieldCount; ++i) {
      if (l.fieldInfo(static_cast<Field>(i)).File == slot) fields.push_back(static_cast<Field>(i));
    }
    auto end = [&](Field f) {
      const FieldInfo& fi = l.fieldInfo(f);
      return fi.Offset + fi.Length * fi.Count;
    };
    std::sort(fields.begin(), fields.end(), [&](Field a, Field b) {
      int oa = l.fieldInfo(a).Offset, ob = l.fieldInfo(b).Offset;
      return oa != ob ? oa < ob : end(a) > end(b);
    });
    std::vector<Field> chosen;
    int reached = 0;
    for (Field f : fields) {
      if (l.fieldInfo(f).Offset < reached) continue;
      chosen.push_back(f);
      reached = end(f);
    }
    return chosen;
  }

  static void Write(Layer& l, Field f, int seed) {
    const FieldInfo& fi = l.fieldInfo(f);
    if (fi.Count > 1 && l.copy() == Copy::kClass) {
      SafeArray values = SafeArray::Vector(0, fi.Count - 1);
      for (int i = 0; i < fi.Count; ++i) values.at({i}) = ValueFor(fi, seed, i);
      l.vb_io_setarray(f, values);
    } else {
      l.vb_io_setfield(f, ValueFor(fi, seed, 0));
    }
  }

  static void Check(Layer& l, Field f, int seed) {
    const FieldInfo& fi = l.fieldInfo(f);
    const char* name = Row(f).name;
    if (fi.Count == 1) {
      Variant v;
      l.vb_io_getfield(f, v);
      EXPECT_EQ(v, ValueFor(fi, seed, 0)) << name;
      return;
    }
    SafeArray values;
    l.vb_io_getarray(f, values);
    ASSERT_EQ(values.ubound(), fi.Count - 1) << name;
    for (int i = 0; i < fi.Count; ++i) {
      // The module copy wrote the first occurrence only; the rest stayed blank.
      Variant want = ValueFor(fi, seed, i);
      if (l.copy() == Copy::kModule && i > 0) want = fi.Type == kDigits ? Variant(int16_t{0}) : Variant("");
      EXPECT_EQ(values.at({i}), want) << name << " occurrence " << i;
    }
  }

  void RoundTrip(Layer& l, int first_seed) {
    std::vector<int> slots;
    for (int i = 0; i < kFieldCount; ++i) {
      int slot = l.fieldInfo(static_cast<Field>(i)).File;
      if (slot != 0 && std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
    }
    EXPECT_EQ(slots.size(), l.copy() == Copy::kModule ? 61u : 45u);
    for (int slot : slots) {
      SCOPED_TRACE(std::string(FileCode(slot)) + " slot " + std::to_string(slot));
      const recfile::FileDef* def = recfile::FindFile(FileCode(slot), SubFileOf(slot));
      ASSERT_NE(def, nullptr);
      std::vector<Field> chosen = Chosen(l, slot);
      Open(l, static_cast<int16_t>(slot));
      for (int seed : {first_seed, first_seed + 1}) {
        l.vb_io_clearRecord(static_cast<int16_t>(slot));
        for (Field f : chosen) Write(l, f, seed);
        l.vb_io_add(static_cast<int16_t>(slot));
        ASSERT_EQ(l.vb_io_erc(), 0) << "add, seed " << seed;
      }
      // Find the first record again by the fields that make its key.
      l.vb_io_clearRecord(static_cast<int16_t>(slot));
      for (Field f : chosen) {
        const FieldInfo& fi = l.fieldInfo(f);
        for (const recfile::KeySegment& seg : def->key(0)->segments) {
          if (fi.Offset < seg.offset + seg.length && seg.offset < fi.Offset + fi.Length * fi.Count) {
            Write(l, f, first_seed);
            break;
          }
        }
      }
      l.vb_io_read(static_cast<int16_t>(slot), 0, 0);
      ASSERT_EQ(l.vb_io_erc(), 0) << "read";
      for (Field f : chosen) Check(l, f, first_seed);
      l.vb_io_close(static_cast<int16_t>(slot));
      EXPECT_EQ(l.ErrorCode(), 0) << l.ErrorText();
    }
  }
};

TEST_F(RegistryFilesTest, ModuleCopyReadsAndWritesEveryFile) { RoundTrip(mod_, 1); }

TEST_F(RegistryFilesTest, ClassCopyReadsAndWritesEveryFile) { RoundTrip(cls_, 3); }

}  // namespace
}  // namespace nw::recordfiles
