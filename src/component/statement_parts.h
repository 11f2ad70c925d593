#pragma once
// Select lists and outer joins are part of the statement builder.
#include "component/statement.h"
