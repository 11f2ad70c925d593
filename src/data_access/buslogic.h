#pragma once
// BusLogic: the business object of the product's web pages. One class whose members are
// defined in the folders of the subsystems they belong to; they are declared here in
// interface order. Every object starts with engine flag 0.
#include <cstdint>
#include <memory>
#include <string>

#include "automation/object.h"

namespace nw {

class BusLogic : public Object {
 public:
  BusLogic();
  const MethodTable& methods() const override;

  // ---- members of _BusLogic, in slot order -----------------------------------------
  Variant setDatabaseType(int16_t dbType);
  int16_t getDatabaseType();
  std::string GetConnectionString();
  void setupDBType();
  std::string getDBEngine();

 private:
  int16_t db_type_ = 0;         // engine flag: 0 SQL Server, anything else Oracle
  std::string one_char_{'\0'};  // never set; compared with "Y" by the calendar
  ObjectPtr zelole_;            // a sign-on object, only while an attachment or activation runs
};

}  // namespace nw
