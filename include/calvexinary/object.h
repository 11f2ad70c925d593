#pragma once
// Object: the base of every automation class. It remembers the thread that created it
// (apartment threading: a call from another thread fails with the wrong-thread error) and
// answers calls by name through its class's method table, with Variant arguments that are
// all passed by reference.
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "calvexinary/error.h"
#include "calvexinary/variant.h"

namespace nw {

enum class InvokeKind : int { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

// The arguments of one call. Each is a reference the callee may write back; an argument
// the caller left out is absent or holds the Missing marker.
class DispArgs {
 public:
  explicit DispArgs(std::vector<Variant>& args) : args_(args) {}
  size_t size() const { return args_.size(); }
  bool present(size_t i) const { return i < args_.size() && !args_[i].isMissing(); }
  // Error 449 when the argument is absent.
  Variant& ref(size_t i);

 private:
  std::vector<Variant>& args_;
};

class Object;
using Thunk = Variant (*)(Object& self, DispArgs& args);

struct MethodEntry {
  const char* name;
  Thunk thunk;  // nullptr: declared in the interface but not available
  InvokeKind kind = InvokeKind::kMethod;
  int args = -1;          // how many arguments the member takes; -1 when not told
  int optional_args = 0;  // how many of them may be left out
  // What each argument is converted to, one letter each, so that a client can say which one a
  // type mismatch came from: i Integer, l Long, d Double, b Boolean, s String, t Date,
  // o object, v any Variant; nullptr when not told.
  const char* arg_kinds = nullptr;
};

// The public members of a class in interface order; the first takes slot first_slot.
class MethodTable {
 public:
  MethodTable(std::string class_name, std::vector<MethodEntry> entries, int first_slot = 7);
  MethodTable(const MethodTable&) = delete;
  MethodTable& operator=(const MethodTable&) = delete;

  const std::string& className() const { return class_name_; }
  const std::vector<MethodEntry>& entries() const { return entries_; }
  int firstSlot() const { return first_slot_; }
  // Case-insensitive; nullptr when the class has no such member.
  const MethodEntry* find(std::string_view name, InvokeKind kind) const;

 private:
  std::string class_name_;
  std::vector<MethodEntry> entries_;
  int first_slot_;
  std::unordered_map<std::string, size_t> by_name_;
};

// What a failed call reports across the library boundary.
struct ExcepInfo {
  int32_t number = 0;
  std::string source;
  std::string description;
};

// How many automation objects of this module are alive (DllCanUnloadNow asks).
int LiveObjectCount();

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const MethodTable& methods() const = 0;
  const std::string& className() const { return methods().className(); }

  // Calls a member by name. Raises ComError: 445 for a member that is declared but not
  // available, -2147352570 for an unknown name, the wrong-thread error from another thread.
  Variant Invoke(std::string_view name, std::vector<Variant>& args, InvokeKind kind = InvokeKind::kMethod);

  // The same without exceptions, for callers on the other side of the library boundary:
  // answers 0 on success, else the error number with info filled.
  virtual int32_t DispInvoke(std::string_view name, int kind, std::vector<Variant>& args, Variant& result,
                             ExcepInfo& info) noexcept;

  // Raises the wrong-thread error unless called on the creating thread.
  void CheckApartment() const;

 private:
  std::thread::id apartment_;
};

// ---- Thunks: a member function called with Variant arguments ------------------------
//
// Parameter kinds: a value or const reference is converted from the argument (error 449
// when it is absent); a non-const reference is converted, passed and written back after
// the call; Variant& is the argument itself; Variant* is an optional argument (nullptr when
// left out); std::optional<T> is an optional value.

template <class T>
struct VariantConv;  // from(const Variant&) -> T, to(T) -> Variant

template <class T, class Enable = void>
struct ArgHolder {
  using Base = std::remove_cvref_t<T>;
  ArgHolder(DispArgs& a, size_t i) : value(VariantConv<Base>::from(a.ref(i))) {}
  // Taken once, by the call: a value parameter takes the converted value over (a long text
  // is not copied again).
  T get() {
    if constexpr (std::is_reference_v<T>) {
      return value;
    } else {
      return std::move(value);
    }
  }
  void writeBack(DispArgs&, size_t) {}
  Base value;
};

// By-reference typed arguments write their value back.
template <class T>
struct ArgHolder<T&, std::enable_if_t<!std::is_const_v<T> && !std::is_same_v<T, Variant>>> {
  ArgHolder(DispArgs& a, size_t i) : value(VariantConv<T>::from(a.ref(i))) {}
  T& get() { return value; }
  void writeBack(DispArgs& a, size_t i) { a.ref(i) = VariantConv<T>::to(value); }
  T value;
};

template <>
struct ArgHolder<Variant&> {
  ArgHolder(DispArgs& a, size_t i) : ref(&a.ref(i)) {}
  Variant& get() { return *ref; }
  void writeBack(DispArgs&, size_t) {}
  Variant* ref;
};

template <>
struct ArgHolder<Variant*> {
  ArgHolder(DispArgs& a, size_t i) : ref(a.present(i) ? &a.ref(i) : nullptr) {}
  Variant* get() { return ref; }
  void writeBack(DispArgs&, size_t) {}
  Variant* ref;
};

template <class T>
struct ArgHolder<std::optional<T>> {
  ArgHolder(DispArgs& a, size_t i) {
    if (a.present(i)) value = VariantConv<T>::from(a.ref(i));
  }
  std::optional<T> get() { return value; }
  void writeBack(DispArgs&, size_t) {}
  std::optional<T> value;
};

template <class T>
inline constexpr bool kOptionalArg = std::is_same_v<T, Variant*>;
template <class T>
inline constexpr bool kOptionalArg<std::optional<T>> = true;

template <class T>
struct ArgKind {
  static constexpr char value = 'v';
};
template <> struct ArgKind<int16_t> { static constexpr char value = 'i'; };
template <> struct ArgKind<int32_t> { static constexpr char value = 'l'; };
template <> struct ArgKind<double> { static constexpr char value = 'd'; };
template <> struct ArgKind<bool> { static constexpr char value = 'b'; };
template <> struct ArgKind<std::string> { static constexpr char value = 's'; };
template <> struct ArgKind<Date> { static constexpr char value = 't'; };
template <class T>
struct ArgKind<std::shared_ptr<T>> {
  static constexpr char value = 'o';
};
template <class T>
struct ArgKind<std::optional<T>> : ArgKind<T> {};

template <class>
struct MemberFn;
template <class R, class C, class... A>
struct MemberFn<R (C::*)(A...)> {
  using Class = C;
  using Ret = R;
  static constexpr size_t kArity = sizeof...(A);
  static constexpr int kOptional = (0 + ... + int{kOptionalArg<A>});
  static constexpr char kKinds[] = {ArgKind<std::remove_cvref_t<A>>::value..., '\0'};
  template <R (C::*M)(A...), size_t... I>
  static Variant Call(C& obj, DispArgs& args, std::index_sequence<I...>) {
    if (args.size() > kArity) RaiseError(kErrWrongNumberOfArguments);
    std::tuple<ArgHolder<A>...> holders{ArgHolder<A>(args, I)...};
    if constexpr (std::is_void_v<R>) {
      (obj.*M)(std::get<I>(holders).get()...);
      (std::get<I>(holders).writeBack(args, I), ...);
      return Variant();
    } else {
      Variant result = VariantConv<std::remove_cvref_t<R>>::to((obj.*M)(std::get<I>(holders).get()...));
      (std::get<I>(holders).writeBack(args, I), ...);
      return result;
    }
  }
};

template <auto M>
Variant MethodThunk(Object& self, DispArgs& args) {
  using F = MemberFn<decltype(M)>;
  auto& obj = static_cast<typename F::Class&>(self);
  return F::template Call<M>(obj, args, std::make_index_sequence<F::kArity>{});
}

// A method's table entry, telling how many arguments it takes.
template <auto M>
constexpr MethodEntry MethodOf(const char* name) {
  using F = MemberFn<decltype(M)>;
  return {name, &MethodThunk<M>, InvokeKind::kMethod, static_cast<int>(F::kArity), F::kOptional, F::kKinds};
}

// ---- Conversions of parameter and result types --------------------------------------

int16_t ConvInteger(const Variant& v);
int32_t ConvLong(const Variant& v);
double ConvDouble(const Variant& v);
bool ConvBoolean(const Variant& v);
std::string ConvString(const Variant& v);
Date ConvDate(const Variant& v);
// Nothing (an object Variant with no object) passes as nullptr; anything but an object is error 13.
ObjectPtr ConvObject(const Variant& v);

template <> struct VariantConv<int16_t> {
  static int16_t from(const Variant& v) { return ConvInteger(v); }
  static Variant to(int16_t v) { return Variant(v); }
};
template <> struct VariantConv<int32_t> {
  static int32_t from(const Variant& v) { return ConvLong(v); }
  static Variant to(int32_t v) { return Variant(v); }
};
template <> struct VariantConv<double> {
  static double from(const Variant& v) { return ConvDouble(v); }
  static Variant to(double v) { return Variant(v); }
};
template <> struct VariantConv<bool> {
  static bool from(const Variant& v) { return ConvBoolean(v); }
  static Variant to(bool v) { return Variant(v); }
};
template <> struct VariantConv<std::string> {
  static std::string from(const Variant& v) { return ConvString(v); }
  static Variant to(std::string v) { return Variant(std::move(v)); }
};
template <> struct VariantConv<Date> {
  static Date from(const Variant& v) { return ConvDate(v); }
  static Variant to(Date v) { return Variant(v); }
};
template <> struct VariantConv<Variant> {
  static Variant from(const Variant& v) { return v; }
  static Variant to(Variant v) { return v; }
};
template <class T>
struct VariantConv<std::shared_ptr<T>> {
  static std::shared_ptr<T> from(const Variant& v) {
    ObjectPtr o = ConvObject(v);
    if (!o) return nullptr;
    auto t = std::dynamic_pointer_cast<T>(o);
    if (!t) RaiseError(kErrTypeMismatch);
    return t;
  }
  static Variant to(std::shared_ptr<T> v) { return Variant(ObjectPtr(std::move(v))); }
};

}  // namespace nw
