// Both field dictionaries against the record layouts of the store's catalogue: sizes, every
// descriptor inside its record, record lengths, key fields described, and the varying caption.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "automation/dates.h"
#include "platform/recfile/admin.h"
#include "platform/recfile/catalog.h"
#include "record_files/layer.h"

namespace nw::recordfiles {
namespace {

// Compares the field descriptors of the module and class layers with the store's catalogue. A
// descriptor's slot is turned into a file code and sub-file number, which find the record
// definition that the offsets, lengths and key segments are measured against. The tests share one
// filter that picks out the descriptors that are set up. The database type is a global setting
// that must be in place before a layer builds its descriptors, since a caption depends on it.
int16_t SubFileOf(int slot) { return slot == kPL1 ? 1 : slot == kPL2 ? 2 : 0; }

// Null when the catalogue has no such file, so a caller must know the slot is listed before using
// the result.
const recfile::FileDef* DefOf(int slot) { return recfile::FindFile(FileCode(slot), SubFileOf(slot)); }

std::vector<FieldInfo> Descriptors(const Layer& l) {
  std::vector<FieldInfo> out;
  for (int i = 0; i < kFieldCount; ++i) {
    const FieldInfo& fi = l.fieldInfo(static_cast<Field>(i));
    // A descriptor that was not set up is zero in all three fields. File alone would not do,
    // because 0 is also a slot number.
    if (fi.File != 0 || fi.Length != 0 || fi.Count != 0) out.push_back(fi);
  }
  return out;
}

// Only descriptors are built here; no record buffer is read or written, so the file table and
// cleared records are not needed.
class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mod_.vb_io_initFieldInfo();
    cls_.vb_io_initFieldInfo();
  }
  Layer mod_{Copy::kModule};
  Layer cls_{Copy::kClass};
};

TEST_F(DictionaryTest, Sizes) {
  struct Case {
    Layer* layer;
    size_t descriptors, distinct, files;
  };
  for (const Case& c : {Case{&mod_, 590, 584, 61}, Case{&cls_, 452, 446, 45}}) {
    std::vector<FieldInfo> all = Descriptors(*c.layer);
    // Holds every compared attribute of a descriptor, so equal entries under different field names
    // count once. The expected counts differ by six in both copies: 590 against 584, and 452
    // against 446.
    std::set<std::tuple<int, int, int, int, int, std::string, bool>> distinct;
    std::set<int> files;
    for (const FieldInfo& fi : all) {
      distinct.insert({fi.File, fi.Offset, fi.Length, fi.Type, fi.Count, fi.Caption, fi.DateFlag});
      files.insert(fi.File);
    }
    EXPECT_EQ(all.size(), c.descriptors);
    EXPECT_EQ(distinct.size(), c.distinct);
    EXPECT_EQ(files.size(), c.files);
  }
  // No dictionary describes the files the catalogue lacks.
  for (int slot : {kCENS, kDMS, kBUPO, kAOLD, kDOMO, kFACO, kMOVO, kORGO, kMOV1, kFAC1, kAUD1, kCOP1}) {
    EXPECT_EQ(DefOf(slot), nullptr) << FileCode(slot);
  }
  // The class-only FILE date descriptors come with vb_io_initFileDateFields alone.
  EXPECT_EQ(cls_.fieldInfo(Field::FILE_368_6_ext).File, 0);
  cls_.vb_io_initFileDateFields();
  // Four more than the 452 counted above.
  EXPECT_EQ(Descriptors(cls_).size(), 456u);
  const FieldInfo& fi = cls_.fieldInfo(Field::FILE_368_6_ext);
  EXPECT_EQ(std::tie(fi.File, fi.Offset, fi.Length, fi.Type), std::make_tuple(int16_t{kFILE}, int16_t{368}, int16_t{6}, kDate));
}

TEST_F(DictionaryTest, DescriptorsLieInsideTheirRecords) {
  // Added first so that these descriptors are held to the same limits as the rest.
  cls_.vb_io_initFileDateFields();
  std::map<int, int> extent;  // furthest end per slot, over both dictionaries
  for (const Layer* l : {&mod_, &cls_}) {
    for (const FieldInfo& fi : Descriptors(*l)) {
      const recfile::FileDef* def = DefOf(fi.File);
      // Stops the test here, since def is dereferenced below.
      ASSERT_NE(def, nullptr) << "slot " << fi.File;
      EXPECT_TRUE(fi.Type == kText || fi.Type == kDigits || fi.Type == kDate);
      EXPECT_GT(fi.Length, 0);
      EXPECT_GE(fi.Count, 1);
      EXPECT_GE(fi.Offset, 0);
      // An encoded date takes four bytes; a longer date field is allowed, a shorter one could not
      // hold it.
      EXPECT_TRUE(fi.Type != kDate || fi.Length >= 4);
      EXPECT_TRUE(!fi.DateFlag || fi.Type == kDate);
      // One past the last byte of the last occurrence: 12 occurrences of 40 from offset 2 end at 2
      // + 40 * 12 = 482.
      int end = fi.Offset + fi.Length * fi.Count;
      EXPECT_LE(end, def->rec_len) << def->code << " " << fi.Offset << "/" << fi.Length;
      EXPECT_LE(end, recfile::kBufferSize);
      extent[fi.File] = std::max(extent[fi.File], end);
    }
  }
  // Record lengths are exactly the furthest field, but for WORD, which carries the index's own
  // columns beyond the word.
  for (auto [slot, end] : extent) {
    if (slot == kWORD) continue;
    EXPECT_EQ(DefOf(slot)->rec_len, end) << FileCode(slot);
  }
}

TEST_F(DictionaryTest, KeyFieldsAreDescribed) {
  for (const Layer* l : {&mod_, &cls_}) {
    std::vector<FieldInfo> all = Descriptors(*l);
    std::set<int> slots;
    for (const FieldInfo& fi : all) slots.insert(fi.File);
    for (int slot : slots) {
      // The class layout of FACT differs from offset 33 on and is never written.
      if (l == &cls_ && slot == kFACT) continue;
      for (const recfile::KeyDef& key : DefOf(slot)->keys) {
        for (const recfile::KeySegment& seg : key.segments) {
          // One non-repeating field must contain the whole segment. A segment at 20 of length 4 is
          // covered by a field 20/4, since 24 <= 24, but not by 20/2 and 22/2 together.
          bool covered = std::any_of(all.begin(), all.end(), [&](const FieldInfo& fi) {
            return fi.File == slot && fi.Count == 1 && fi.Offset <= seg.offset &&
                   seg.offset + seg.length <= fi.Offset + fi.Length;
          });
          EXPECT_TRUE(covered) << FileCode(slot) << " key " << key.number << " part " << seg.offset << "/"
                               << seg.length << (l == &mod_ ? " (module)" : " (class)");
        }
      }
    }
  }
}

TEST_F(DictionaryTest, CaptionsAndDates) {
  EXPECT_EQ(mod_.fieldInfo(Field::AO_0_10).Caption, "A.O. Number");
  EXPECT_EQ(cls_.fieldInfo(Field::DB_636_50).Caption, "");  // the module holds the FTP fields
  EXPECT_EQ(mod_.fieldInfo(Field::DB_636_50).Caption, "FTP Logon Password");
  EXPECT_TRUE(mod_.fieldInfo(Field::FACT_24_4).DateFlag);
  EXPECT_FALSE(mod_.fieldInfo(Field::FACT_28_4).DateFlag);
  EXPECT_EQ(mod_.fieldInfo(Field::DB_10_46).Caption, "Data Directory");
  // The type is read while the descriptors are built, so it is set before the new layer's
  // vb_io_initFieldInfo and put back right after it, as it is shared by all layers.
  recfile::SetDbType(4);
  Layer templ(Copy::kClass);
  templ.vb_io_initFieldInfo();
  recfile::SetDbType(1);
  EXPECT_EQ(templ.fieldInfo(Field::DB_10_46).Caption, "Template Directory");
  // Building again under type 1 must give the usual caption, showing that the template caption
  // does not linger.
  mod_.vb_io_initFieldInfo();
  EXPECT_EQ(mod_.fieldInfo(Field::DB_10_46).Caption, "Data Directory");

  EXPECT_EQ(mod_.MaxDate(), Variant(MakeDate(9999, 12, 31)));
  EXPECT_EQ(cls_.MinDate(), Variant(MakeDate(1755, 1, 1)));
  // The date limits are set along with the descriptors, so a layer without them has an Empty
  // MaxDate.
  Layer fresh(Copy::kClass);
  EXPECT_TRUE(fresh.MaxDate().isEmpty());
}

}  // namespace
}  // namespace nw::recordfiles
