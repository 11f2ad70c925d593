// Setting up the field dictionaries from the generated table, and the descriptor check.
#include "automation/dates.h"
#include "calvexinary/error.h"
#include "platform/host/event_log.h"
#include "record_files/layer.h"

namespace nw::recordfiles {
namespace {

constexpr int16_t kTemplateDatabaseKind = 4;

FieldInfo InfoOf(const FieldRow& row) {
  FieldInfo fi;
  fi.Offset = row.offset;
  fi.Length = row.length;
  fi.Type = row.type;
  fi.Count = row.count;
  fi.File = row.slot;
  fi.Caption = row.caption;
  fi.DateFlag = row.date_flag;
  return fi;
}

// kClassExtra matches neither copy, so vb_io_initFieldInfo leaves those descriptors at zero until
// vb_io_initFileDateFields fills them.
bool Holds(Copy copy, FieldCopies copies) {
  if (copies == FieldCopies::kBoth) return true;
  return copy == Copy::kModule ? copies == FieldCopies::kModuleOnly : copies == FieldCopies::kClassOnly;
}

}  // namespace

void Layer::vb_io_initFieldInfo() {
  const FieldRow* rows = FieldRows();
  for (int i = 0; i < kFieldCount; ++i) {
    // Entries this copy does not hold are skipped and keep their zeros, which is the state
    // CheckFieldInfo reports.
    if (Holds(copy_, rows[i].copies)) dictionary_[i] = InfoOf(rows[i]);
  }
  if (vb_io_db_type() == kTemplateDatabaseKind) {
    // Has to follow the loop, which would otherwise put the table's caption back.
    dictionary_[static_cast<size_t>(Field::DB_10_46)].Caption = "Template Directory";
  }
  MaxDate_ = Variant(MakeDate(9999, 12, 31));
  MinDate_ = Variant(MakeDate(1755, 1, 1));
}

void Layer::vb_io_initFileDateFields() {
  Require(Copy::kClass);
  const FieldRow* rows = FieldRows();
  for (int i = 0; i < kFieldCount; ++i) {
    if (rows[i].copies == FieldCopies::kClassExtra) dictionary_[i] = InfoOf(rows[i]);
  }
}

const FieldInfo& Layer::fieldInfo(Field field) const {
  // No range test, so field must be a declared enumerator. The vector is sized once in the
  // constructor, so the reference stays valid as long as the Layer.
  return dictionary_[static_cast<size_t>(field)];
}

void Layer::vb_io_checkFieldInfo(Field field) { CheckFieldInfo(fieldInfo(field)); }

void Layer::CheckFieldInfo(const FieldInfo& fi) {
  // All three must be zero: a descriptor in slot 0 with a length passes. The check raises nothing,
  // and the codec methods carry on after it.
  if (fi.File != 0 || fi.Length != 0 || fi.Count != 0) return;
  if (copy_ == Copy::kModule) {
    host::LogEvent(host::EventType::kError, "Field infomation structure not initialised");
  } else {
    FieldErrorText_ = "Field information structure not initialised";
  }
}

}  // namespace nw::recordfiles
