/*
 * Ties class identifiers and ProgIDs to functions that make a new object. Self-registration walks
 * the whole table, while a class request goes through the lookup, whose entry a factory keeps and
 * later calls create on.
 */
#include "server/served_classes.h"

#include "calvexinary/buslogic.h"
#include "calvexinary/connection.h"
#include "calvexinary/recordset.h"
#include "calvexinary/zelole.h"

namespace nw {

namespace {
const Guid kClsidAdoConnection = {0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
const Guid kClsidAdoRecordset = {0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
}  // namespace

const std::vector<ServedClass>& ServedClasses() {
  // Built on the first call and constant afterwards, so pointers into it stay valid for the
  // factories holding them.
  static const std::vector<ServedClass> classes = {
      {kClsidBusLogic, kProgIdBusLogic, [] { return ObjectPtr(std::make_shared<BusLogic>()); }},
      {kClsidClsZELOLE, kProgIdClsZELOLE, [] { return ObjectPtr(std::make_shared<clsZELOLE>()); }},
      // The ADO stand-in, so that clients of the library can open connections for it.
      {kClsidAdoConnection, "ADODB.Connection", [] { return ObjectPtr(std::make_shared<ado::Connection>()); }},
      {kClsidAdoRecordset, "ADODB.Recordset", [] { return ObjectPtr(std::make_shared<ado::Recordset>()); }},
  };
  return classes;
}

const ServedClass* FindServedClass(const Guid& clsid) {
  // An unknown identifier gives null, which DllGetClassObject answers as class not available.
  for (const auto& c : ServedClasses())
    if (c.clsid == clsid) return &c;
  return nullptr;
}

}  // namespace nw
