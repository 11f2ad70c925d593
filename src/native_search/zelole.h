#pragma once
// clsZELOLE: the sign-on and search object over the record files. One object is one
// sign-on; it keeps its connections, database and word index between calls.
#include "automation/object.h"

namespace nw {

class clsZELOLE : public Object {
 public:
  clsZELOLE();
  const MethodTable& methods() const override;
};

}  // namespace nw
