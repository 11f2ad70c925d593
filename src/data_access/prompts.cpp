// The captions of the file, document, box and space forms: 20-character slots of a
// configuration row, or the built-in captions when the row is missing.
#include <span>

#include "automation/convert.h"
#include "calvexinary/buslogic.h"
#include "component/failure.h"
#include "component/prefix.h"
#include "component/sql_frame.h"
#include "component/statement.h"

namespace nw {

namespace {

// Slot k covers the characters from 1 + k * 20 on, counted over the joined parts: slot 0 is 1 to
// 20, slot 1 is 21 to 40.
constexpr int kSlotWidth = 20;

// The index is the element of the caller's array, not the place in the table, so a table may leave
// gaps.
struct IndexedCaption {
  int index;
  const char* caption;
};

// Indices 26 to 28, 30 and 32 to 36 are left out and stay Empty, while an entry of "" gives an
// empty text; a caller can tell the two apart.
const IndexedCaption kFileCaptions[] = {
    {0, "File Folder No"}, {1, "Part No"},       {2, "Old Series No"},     {3, "Title"},       {4, ""},
    {5, ""},               {6, ""},              {7, "Description"},       {8, ""},            {9, ""},
    {10, ""},              {11, ""},             {12, "Date created"},     {13, "Date closed"}, {14, "Arch/Des Date"},
    {15, "Trap reason"},   {16, "Disposition"},  {17, "File Type"},        {18, "Department"}, {19, "Retention"},
    {20, "Location"},      {21, "Event Date1"},  {22, "Event Date2"},      {23, "Barcode No"},
    {24, "Active Until Date"}, {25, "Series"},   {29, "Security"},         {31, "Related Files"},
    {37, "User Box No."},
};

// These captions are stored as written, so "Abstract  " and the ten-blank entries keep their
// blanks; captions read from the row are trimmed.
const IndexedCaption kDocCaptions[] = {
    {0, "File/Part No"},  {1, "Reg No"},        {2, "Delegator"},   {3, "Senders ref"},  {4, "Action Officer"},
    {5, "Author"},        {6, "Location/Note"}, {7, "Abstract  "},  {8, "          "},   {9, "          "},
    {10, "          "},   {11, "          "},   {12, "Major"},      {13, "Folio"},       {14, "Doc Type"},
    {15, "Author Type"},  {16, "Reply Period"}, {17, "Dated"},      {18, "Received"},    {19, "Reply Due"},
    {20, "Reply Sent"},   {21, "Inward"},       {22, "Outward"},    {23, "Memo/Minute"}, {24, "Other"},
    {25, "Event Date1"},  {26, "Event Date2"},  {27, "Arch/Des Date"}, {28, "Barcode No"},
    {29, "Active Until Date"}, {30, "Retention"}, {31, "Status"},   {39, "Addressees"},  {40, "Other Addressees"},
};

// The array of this kind runs to index 28, so elements 20 to 28 stay Empty when these captions are
// used.
const IndexedCaption kBoxCaptions[] = {
    {0, "User Box No"},   {1, "Date Created"},  {2, "Description"},  {3, "Status"},           {4, "Box Type"},
    {5, "Department"},    {6, "Retention"},     {7, "Key Contact"},  {8, "Active Until"},     {9, "Event Date1"},
    {10, "Event Date2"},  {11, "Arch/Des Date"}, {12, "Contents From Date"}, {13, "Contents To Date"},
    {14, "Series Code"},  {15, "Consignment No"}, {16, "Other Content"}, {17, "Records Center BoxNo"},
    {18, "Available"},    {19, "Barcode No"},
};

const IndexedCaption kSpaceCaptions[] = {
    {0, "Space No"}, {1, "Records Center"}, {2, "Rec Center Space"}, {3, "Barcode No"}, {4, "Floor"},
    {5, "Room"},     {6, "Row"},            {7, "Bay"},              {8, "Shelf"},      {9, "Slot"},
    {10, "Capacity"}, {11, "Boxes Present"}, {12, "Space Left"},
};

// One kind of form: its configuration row, where that row lives, its slots and its captions.
struct PromptKind {
  std::string_view type;  // upper case
  std::string_view key;
  // True reads the conf table under the caller's database prefix; false reads std_conf, and the
  // prefix then serves only the trace text.
  bool per_database;
  int slots;  // the array has one element more, left Empty
  std::span<const IndexedCaption> captions;
};

// The slots of a kind must exceed its highest caption index, or filling in the captions runs past
// the array: FILE has 38 slots for a highest index of 37.
const PromptKind kKinds[] = {
    {"FILE", "C04", true, 38, kFileCaptions},
    {"DOC", "C05", true, 51, kDocCaptions},
    {"BOX", "C06", false, 28, kBoxCaptions},
    {"SPACE", "C07", false, 13, kSpaceCaptions},
};

// The comparison is exact, so the caller must trim and upper-case the type first. The pointer
// leads into the constant table and needs no release; nullptr means an unknown type.
const PromptKind* KindOf(const std::string& normalised_type) {
  for (const PromptKind& k : kKinds)
    if (k.type == normalised_type) return &k;
  return nullptr;
}

// The upper bound is the slot count itself: SPACE, with 13 slots, gets the elements 0 to 13.
Variant EmptyPrompts(const PromptKind& kind) { return Variant(SafeArray::Vector(0, kind.slots)); }

// The built-in captions; indices not listed stay Empty.
void GetDefaultPrompts(const PromptKind& kind, Variant& arrPrompt) {
  // Starting from a new array keeps nothing of what the caller's array held before.
  arrPrompt = EmptyPrompts(kind);
  for (const IndexedCaption& c : kind.captions) arrPrompt.array().at({c.index}) = Variant(c.caption);
}

// The text stops before the FROM clause, which GetPrompt adds once it knows the table. The aliases
// conf_part1 to conf_part4 must stay the same in both dialects, because the row is read by these
// names.
std::string PromptColumns(sql::Dialect d) {
  if (d == sql::Dialect::kOracle)
    return "select    HEXTOCHAR(RAWTOHEX(conf_key)) as Conf_key, HEXTOCHAR(RAWTOHEX(conf_part1)) as conf_part1, "
           "HEXTOCHAR(RAWTOHEX(conf_part2)) as conf_part2, HEXTOCHAR(RAWTOHEX(conf_part3)) as conf_part3, "
           "HEXTOCHAR(RAWTOHEX(conf_part4)) as conf_part4";
  // Every part at its full 250 characters, so the last slots are read whole.
  return "select    convert(char(3), conf_key) as Conf_key, convert(char(250), conf_part1) as conf_part1, "
         "convert(char(250), conf_part2) as conf_part2, convert(char(250), conf_part3) as conf_part3, "
         "convert(char(250), conf_part4) as conf_part4";
}

}  // namespace

// Builds the statement for the kind, opens it, then fills arrPrompt either from the row's slots or
// from the built-in captions, never from a mix of both.
void BusLogic::GetPrompt(std::string PromptType, std::string strDBPrefix, ConnectionPtr conConnection,
                         Variant& arrPrompt, Variant* strError) {
  WithFailureHandler(" GetPrompt:", strError, [&] {
    SqlFrame frame(*this);
    std::string sql = PromptColumns(frame.dialect());
    // The row and the built-in captions are chosen by the same normalised type.
    const PromptKind* kind = KindOf(UCase(Trim(PromptType)));
    if (kind) {
      // The array is replaced before the statement runs, so a failed query leaves it with Empty
      // elements; an unknown type leaves the caller's array untouched.
      arrPrompt = EmptyPrompts(*kind);
      const std::string table = kind->per_database ? PrefixedTable(strDBPrefix, "conf") : std::string("std_conf");
      const std::string key(kind->key);
      sql += " from " + table + " where     ";
      sql += frame.oracle() ? "conf_key = " + RawKey(frame.dialect(), key, 0, Fit::kAsIs)
                            : "convert(char(3), conf_key) = " + QuotedText(key);
    }
    // An unknown type sends the column list alone, which the database rejects.
    RecordsetPtr rs = OpenStandardRecordset(
        sql, conConnection, "Prompt: " + PromptType + ", database: " + strDBPrefix + ", SQL : " + sql);
    // Everything below dereferences kind, so an unknown type must not get past this point even if
    // the open has succeeded.
    if (!kind) RaiseError(kErrInvalidProcCall, kComponentSource);
    if (!rs->Eof()) {
      rs->MoveFirst();
      Variant first = rs->Collect(Variant("conf_part1"));
      // Only the first part is tested for Null here; the other three go straight through
      // FieldText.
      if (first.isNull()) RaiseError(kErrInvalidUseOfNull, kComponentSource);
      std::string text = FieldText(first);
      // The parts are joined in order before slicing because slots cross their borders: with parts
      // of 250 characters, slot 12 takes characters 241 to 260, ten from each of the first two.
      for (const char* part : {"conf_part2", "conf_part3", "conf_part4"}) text += FieldText(rs->Collect(Variant(part)));
      // The loop ends before index slots, so the extra last element stays Empty. A blank slot
      // becomes an empty text and does not fall back to the built-in caption.
      for (int k = 0; k < kind->slots; ++k)
        arrPrompt.array().at({k}) = Variant(Trim(Mid(text, 1 + k * kSlotWidth, kSlotWidth)));
    } else {
      GetDefaultPrompts(*kind, arrPrompt);
    }
    rs->Close();
    return 0;
  });
}

}  // namespace nw
