#pragma once
// BusLogic: the business object of the product's web pages. One class whose members are
// defined in the folders of the subsystems they belong to (its constructor and dispatch
// table in src/server, its engine switch in src/component); they are declared from the one
// slot list, buslogic_slots.inc. Every object starts with engine flag 0.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calvexinary/connection.h"
#include "calvexinary/object.h"
#include "calvexinary/rdo.h"
#include "calvexinary/recordset.h"
#include "calvexinary/variant.h"

namespace nw {

class BusLogic : public Object {
 public:
  BusLogic();
  const MethodTable& methods() const override;

  // ---- The interface of _BusLogic, declared from its slot list ----
#define NW_MEMBER(result, name, params) result name params;
#define NW_UNBUILT(name)
#include "calvexinary/buslogic_slots.inc"
#undef NW_MEMBER
#undef NW_UNBUILT

 private:
  int16_t db_type_ = 0;         // engine flag: 0 SQL Server, anything else Oracle
  std::string one_char_{'\0'};  // never set; compared with "Y" by the calendar
  ObjectPtr zelole_;            // a sign-on object, only while an attachment or activation runs
};

}  // namespace nw
