#pragma once
// Variant: the tagged value every automation argument and result travels in. The tag is
// kept exactly (an Integer stays an Integer, a Long a Long) because callers see it. Texts
// are one byte per character (Windows-1252). Arrays have value semantics, like the
// platform's: copying a Variant copies its array.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nw {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
class Variant;

enum class VarType : uint16_t {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,
  kLong = 3,
  kDouble = 5,
  kDate = 7,
  kString = 8,
  kObject = 9,
  kError = 10,  // only as the "argument omitted" marker
  kBoolean = 11,
  kByteArray = 0x2011,
  kVariantArray = 0x200C,
};

// An automation date: days since 30 December 1899, the time of day as the fraction.
struct Date {
  double serial = 0;
  bool operator==(const Date&) const = default;
};

// A multi-dimensional array of Variants with per-dimension bounds. Elements are stored
// with the first index varying fastest, so resizing the last dimension keeps contents.
// Copying, comparing and destroying walk nested arrays with a heap worklist, not the stack,
// so an array nested any depth (as a script can build) is safe on a small thread stack.
class SafeArray {
 public:
  struct Bound {
    int32_t lbound;
    int32_t count;
    bool operator==(const Bound&) const = default;
  };

  SafeArray() = default;
  SafeArray(const SafeArray& other);
  SafeArray& operator=(const SafeArray& other);
  SafeArray(SafeArray&&) noexcept = default;
  SafeArray& operator=(SafeArray&&) noexcept = default;
  ~SafeArray();
  explicit SafeArray(std::vector<Bound> bounds);
  // One dimension lb..ub (ub = lb - 1 gives an empty array).
  static SafeArray Vector(int32_t lb, int32_t ub);
  // Two dimensions (lb0..ub0, lb1..ub1).
  static SafeArray Matrix(int32_t lb0, int32_t ub0, int32_t lb1, int32_t ub1);

  int dims() const { return static_cast<int>(bounds_.size()); }
  // dim is 1-based, as LBound/UBound take it; error 9 when out of range.
  int32_t lbound(int dim = 1) const;
  int32_t ubound(int dim = 1) const;
  const std::vector<Bound>& bounds() const { return bounds_; }
  size_t size() const;

  // Element access; error 9 for a wrong number of indices or an index out of bounds.
  Variant& at(std::initializer_list<int32_t> index);
  const Variant& at(std::initializer_list<int32_t> index) const;
  Variant& at(const std::vector<int32_t>& index);
  const Variant& at(const std::vector<int32_t>& index) const;

  // ReDim Preserve: only the last dimension's upper bound may change; contents are kept.
  void RedimPreserve(int32_t new_ubound);

  std::vector<Variant>& items() { return items_; }
  const std::vector<Variant>& items() const { return items_; }

  bool operator==(const SafeArray& other) const;

 private:
  size_t offset(const int32_t* index, size_t n) const;
  std::vector<Bound> bounds_;
  std::vector<Variant> items_;
};

using Bytes = std::vector<uint8_t>;

class Variant {
 public:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct MissingTag {
    bool operator==(const MissingTag&) const = default;
  };

  Variant() = default;
  Variant(int16_t v) : v_(v) {}
  Variant(int32_t v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(bool v) : v_(v) {}
  Variant(Date v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(std::string_view v) : v_(std::string(v)) {}
  Variant(const char* v) : v_(std::string(v)) {}
  Variant(Bytes v) : v_(std::move(v)) {}
  Variant(SafeArray v) : v_(std::make_unique<SafeArray>(std::move(v))) {}
  Variant(ObjectPtr v) : v_(std::move(v)) {}

  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  Variant(Variant&&) noexcept = default;
  Variant& operator=(Variant&&) noexcept = default;

  static Variant Null() { return Variant(NullTag{}); }
  // The marker of an omitted optional argument.
  static Variant Missing() { return Variant(MissingTag{}); }

  VarType type() const;
  // "Empty", "Null", "Integer", "Long", "Double", "Date", "String", "Object", "Error",
  // "Boolean", "Byte()", "Variant()", as TypeName answers.
  std::string typeName() const;

  bool isEmpty() const { return v_.index() == 0; }
  bool isNull() const { return std::holds_alternative<NullTag>(v_); }
  bool isMissing() const { return std::holds_alternative<MissingTag>(v_); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isArray() const { return std::holds_alternative<std::unique_ptr<SafeArray>>(v_); }
  bool isBytes() const { return std::holds_alternative<Bytes>(v_); }
  bool isObject() const { return std::holds_alternative<ObjectPtr>(v_); }
  bool isNumber() const;  // Integer, Long, Double, Boolean or Date

  // Raw access; the caller has checked the type (a wrong type is error 13).
  int16_t integer() const;
  int32_t lng() const;
  double dbl() const;
  bool boolean() const;
  Date date() const;
  const std::string& str() const;
  std::string& str();
  const Bytes& bytes() const;
  const SafeArray& array() const;
  SafeArray& array();
  const ObjectPtr& object() const;

  // Same tag and same value (arrays element by element, objects by identity).
  bool operator==(const Variant& other) const;

 private:
  friend class SafeArray;
  explicit Variant(NullTag t) : v_(t) {}
  explicit Variant(MissingTag t) : v_(t) {}
  using Storage = std::variant<std::monostate, NullTag, int16_t, int32_t, double, Date, std::string, ObjectPtr,
                               MissingTag, bool, Bytes, std::unique_ptr<SafeArray>>;
  Storage v_;
};

}  // namespace nw
