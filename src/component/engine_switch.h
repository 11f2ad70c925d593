#pragma once
// The engine switch as BusLogic's SQL members run it before they build a statement.
namespace nw {

class BusLogic;

// setupDBType's set-up, except that a setup record which is there but cannot be read raises
// (67 out of descriptors; 70 naming the file and the reason) and leaves the object's engine as
// it was, so that no statement is built for a dialect the records did not choose. The public
// setupDBType answers such a failure as any other: type 0, connection string "error".
void SetUpSqlEngine(BusLogic& self);

}  // namespace nw
