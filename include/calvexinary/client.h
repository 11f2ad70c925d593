#pragma once
// The client side of the component, as a program that calls it by name uses it: create an
// object by ProgID (the registration file names the library that serves it) and call its
// members with Variant arguments. Linked as calvexinary::client; the object's own library is
// loaded at run time, so a client links nothing else.
#include <string_view>
#include <vector>

#include "calvexinary/object.h"

namespace nw {

// Finds progid in the registration file, loads the library that serves it and asks its class
// factory for a new object. Error 429, naming the file or library, when the ProgID is not
// registered or the library cannot be loaded.
ObjectPtr CreateObject(std::string_view progid);

// Calls a member by name. Every argument is passed by reference: args holds what the member
// wrote back. The member's error is raised here as a ComError.
Variant Call(Object& obj, std::string_view name, std::vector<Variant>& args,
             InvokeKind kind = InvokeKind::kMethod);

}  // namespace nw
