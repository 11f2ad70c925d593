#pragma once
// The command-line form of a call by name, shared by nwcall and the call-file tests: how a
// text argument becomes a Variant, and how "METHOD ARG... --then METHOD ARG..." splits
// into the calls one object takes in order.
//
//   TEXT | s:TEXT | i:N | l:N | d:X | b:true|false | date:YYYY-MM-DD[THH:MM:SS]
//   | arr:JSON | empty | null | missing | conn | ref:K.N
//
// ref:K.N is argument N (from 1; 0 the result) of call K of the same run as that call left it;
// K counts calls from 1, or back from the current call when negative (ref:-1.11 is argument
// 11 of the previous call).
//
// Texts arrive in UTF-8 and are handed over in Windows-1252: an argument holding a character
// the code page lacks is refused (it would reach the component as "?"), while an invalid UTF-8
// sequence is read as "?".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calvexinary/object.h"

namespace nw::tools {

// Makes an object by ProgID: CreateObject for a client of the registered library; a test
// that links the component hands its own.
using ObjectMaker = std::function<ObjectPtr(std::string_view progid)>;

// One argument. "conn" opens an ADODB.Connection on the component's connection string
// (QuorvixNWBO.BusLogic's GetConnectionString), both made with make. Raises ComError 13
// for a malformed argument or one holding a character the code page lacks.
Variant ParseCallArg(const std::string& text, const ObjectMaker& make);

// Whether an argument other than a reference reads as one of the forms, checked before any call
// is made; `why` (UTF-8) says what is wrong when it does not. "conn" is taken as well formed.
bool WellFormedCallArg(const std::string& text, std::string& why);

// The calls of a command line after its ProgID: each is a method name and its arguments.
// Empty when a call is empty (a leading, trailing or doubled --then).
std::vector<std::vector<std::string>> SplitCalls(const std::vector<std::string>& words);

// A reference of call `current` (0-based) resolved: the 0-based index of the call it names and
// the argument (0 the result).
struct CallRef {
  size_t call;
  size_t arg;
};

// Whether the text is a reference at all ("ref:...").
bool IsCallRef(std::string_view text);

// The reference of call `current` resolved against the calls of the line; nullopt with `why`
// set when it is malformed, names the current or a later call, or an argument that call does
// not have.
std::optional<CallRef> ResolveCallRef(std::string_view text, size_t current,
                                      const std::vector<std::vector<std::string>>& calls, std::string& why);

}  // namespace nw::tools
