/*
 * Binds each kind of record to its fields and criteria slots, so that the shared search routines
 * need no code per kind. A caller first reads a record into the layer's buffer, then the routines
 * walk the row's spans and fetch values through the two readers here. The spans view the constant
 * arrays below, which live as long as the program. Slot numbers are a contract with the caller's
 * criteria array.
 */
#include "native_search/record_kinds.h"

#include "automation/convert.h"
#include "record_files/file_table.h"
#include "record_files/layer.h"

namespace nw::native_search {

Variant FieldValue(recordfiles::Layer& layer, recordfiles::Field field) {
  Variant v;
  layer.vb_io_getfield(field, v);
  return v;
}

// Blanks are not trimmed here, since SameCode trims according to the slot's comparison.
std::string FieldText(recordfiles::Layer& layer, recordfiles::Field field) { return CStr(FieldValue(layer, field)); }

namespace {

using recordfiles::Field;
using enum Comparison;
using enum KeyForm;

// A wanted " AB" never equals a field "AB" in slots 0 and 1, but does in slot 2.
constexpr TextSlot kDocTexts[] = {
    {0, Field::DOCS_82_3, kCodeA}, {1, Field::DOCS_495_10, kCodeA}, {2, Field::DOCS_578_10, kCodeB}};
// The pairs must cover slots 3 to 16 without a gap: first_date_slot() gives 17 - 2 * 7 = 3. Their
// order decides whether a mismatch or an unconvertible bound is met first.
constexpr DatePair kDocDates[] = {{13, Field::DOCS_523_4}, {15, Field::DOCS_527_4}, {3, Field::DOCS_85_4},
                                  {9, Field::DOCS_515_4},  {11, Field::DOCS_519_4}, {5, Field::DOCS_89_4},
                                  {7, Field::DOCS_93_4}};
// Position is the selector, so selector 4 sorts by DOCS_85_4; inserting a row shifts those after
// it.
constexpr SortKey kDocKeys[] = {
    {kText, 10, {Field::DOCS_588_10}},
    {kOnFile, 20, {Field::DOCS_0_20, Field::DOCS_444_20, Field::DOCS_598_1}},
    {kText, 50, {Field::DOCS_32_50}},
    {kDate, 8, {Field::DOCS_85_4}},
    {kDate, 8, {Field::DOCS_89_4}},
    {kDate, 8, {Field::DOCS_523_4}},
    {kDate, 8, {Field::DOCS_527_4}},
    {kDate, 8, {Field::DOCS_515_4}},
    {kDate, 8, {Field::DOCS_519_4}},
};

constexpr TextSlot kBoxTexts[] = {
    {0, Field::BOX_370_10, kCodeA}, {1, Field::BOX_296_4, kCodeA}, {2, Field::BOX_321_10, kCodeA}};
// Seven pairs fill slots 4 to 17, after the location in slot 3.
constexpr DatePair kBoxDates[] = {{14, Field::BOX_288_4}, {16, Field::BOX_292_4}, {8, Field::BOX_276_4},
                                  {10, Field::BOX_280_4}, {12, Field::BOX_284_4}, {4, Field::BOX_240_4},
                                  {6, Field::BOX_244_4}};
constexpr SortKey kBoxKeys[] = {
    {kText, 20, {Field::BOX_0_20}},     {kText, 200, {Field::BOX_40_200}}, {kDate, 8, {Field::BOX_276_4}},
    {kDate, 8, {Field::BOX_288_4}},     {kDate, 8, {Field::BOX_292_4}},    {kDate, 8, {Field::BOX_280_4}},
    {kDate, 8, {Field::BOX_284_4}},
};

constexpr TextSlot kFileTexts[] = {{0, Field::FILE_20_3, kCodeA}, {1, Field::FILE_348_4, kCodeA}};
constexpr DatePair kFileDates[] = {{13, Field::FILE_370_4}, {11, Field::FILE_366_4}, {3, Field::FILE_362_4},
                                   {5, Field::FILE_994_4},  {7, Field::FILE_998_4},  {9, Field::FILE_1002_4}};
// The joined width is four fields of 50; "AB" and "CD" give "ABCD", with no separator.
constexpr SortKey kFileKeys[] = {
    {kText, 20, {Field::FILE_0_20}},
    {kJoined, 200, {Field::FILE_148_50, Field::FILE_198_50, Field::FILE_248_50, Field::FILE_298_50}},
    {kDate, 8, {Field::FILE_362_4}},
    {kDate, 8, {Field::FILE_1002_4}},
    {kDate, 8, {Field::FILE_370_4}},
    {kDate, 8, {Field::FILE_994_4}},
    {kDate, 8, {Field::FILE_998_4}},
};

}  // namespace

// ReadCandidate sets `number` and then reads by `key`, so the two must change together. The
// header's extern declaration gives these constants external linkage.
const RecordKind kDocuments{.name = "DOC", .file = recordfiles::kDOCS, .number = Field::DOCS_24_8, .key = 1,
                            .standard_location = false, .texts = kDocTexts, .location_slot = -1,
                            .place = Place::kNone, .dates = kDocDates, .selector_slot = 17, .order_slot = 18,
                            .sort_keys = kDocKeys, .code = Field::DOCS_632_6, .level = Field::DOCS_101_6};
const RecordKind kBoxes{.name = "BOX", .file = recordfiles::kBOX, .number = Field::BOX_268_8, .key = 2,
                        .standard_location = true, .texts = kBoxTexts, .location_slot = 3, .place = Place::kBox,
                        .dates = kBoxDates, .selector_slot = 18, .order_slot = 19, .sort_keys = kBoxKeys,
                        .code = Field::BOX_400_6, .level = Field::BOX_351_6};
// A blank location from FILE_CurrentLocation is compared as "REGISTRY".
const RecordKind kFiles{.name = "FILE", .file = recordfiles::kFILE, .number = Field::FILE_84_8, .key = 2,
                        .standard_location = false, .texts = kFileTexts, .location_slot = 2, .place = Place::kFile,
                        .dates = kFileDates, .selector_slot = 15, .order_slot = 16, .sort_keys = kFileKeys,
                        .code = Field::FILE_1153_6, .level = Field::FILE_356_6};

}  // namespace nw::native_search
