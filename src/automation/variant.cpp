/*
 * Implements the values that calls pass around: Variant holds one of twelve alternatives, and
 * SafeArray is an array of Variants with any number of dimensions, whose items may own further
 * arrays. Bounds are checked before storage is sized, and offset turns an index list into a
 * position in one flat vector. Copying, comparing and destroying an array walk its nested arrays
 * through a pending list instead of recursion, so deep nesting costs heap, not stack. A Variant
 * that holds an array owns it, and copying the Variant copies the whole nest.
 */
#include "calvexinary/variant.h"

#include <cstdint>
#include <utility>

#include "calvexinary/error.h"

namespace nw {

namespace {

// A dimension of lb..ub (ub = lb - 1 for none): error 9 when ub lies below that or the
// dimension would hold more elements than a Long counts.
SafeArray::Bound MakeBound(int64_t lb, int64_t ub) {
  // Worked out in 64 bits, so the widest Long bounds cannot overflow: 1..3 gives 3, 0..-1 gives 0,
  // and 0..-2 gives -1, which is refused.
  const int64_t count = ub - lb + 1;
  if (count < 0 || count > INT32_MAX) RaiseError(kErrSubscriptRange);
  return {static_cast<int32_t>(lb), static_cast<int32_t>(count)};
}

// The element count of the dimensions: error 9 for a dimension whose upper bound is not a
// Long, error 7 when the elements could never be held, before anything is allocated or an
// index can wrap.
size_t ElementCount(const std::vector<SafeArray::Bound>& bounds, size_t max_size) {
  // Without dimensions the product below would stay 1, but such an array holds nothing.
  if (bounds.empty()) return 0;
  size_t n = 1;
  for (const auto& b : bounds) {
    // An empty dimension starting at the lowest Long fails the next test too, since its upper
    // bound falls one below the range.
    const int64_t ub = int64_t{b.lbound} + b.count - 1;
    if (b.count < 0 || ub > INT32_MAX || ub < INT32_MIN) RaiseError(kErrSubscriptRange);
    // Dividing the limit tests the product before it is formed, so n cannot wrap. A zero count
    // skips the division and makes the total 0.
    if (b.count != 0 && n > max_size / static_cast<size_t>(b.count)) RaiseError(kErrOutOfMemory);
    n *= static_cast<size_t>(b.count);
  }
  return n;
}

}  // namespace

SafeArray::SafeArray(std::vector<Bound> bounds) : bounds_(std::move(bounds)) {
  items_.resize(ElementCount(bounds_, items_.max_size()));
}

size_t SafeArray::size() const { return items_.size(); }

SafeArray SafeArray::Vector(int32_t lb, int32_t ub) { return SafeArray({MakeBound(lb, ub)}); }

SafeArray SafeArray::Matrix(int32_t lb0, int32_t ub0, int32_t lb1, int32_t ub1) {
  return SafeArray({MakeBound(lb0, ub0), MakeBound(lb1, ub1)});
}

int32_t SafeArray::lbound(int dim) const {
  if (dim < 1 || dim > dims()) RaiseError(kErrSubscriptRange);
  return bounds_[dim - 1].lbound;
}

int32_t SafeArray::ubound(int dim) const {
  if (dim < 1 || dim > dims()) RaiseError(kErrSubscriptRange);
  // An empty dimension answers one below its lower bound: lbound 0 with count 0 gives -1.
  return static_cast<int32_t>(int64_t{bounds_[dim - 1].lbound} + bounds_[dim - 1].count - 1);
}

// The first dimension varies fastest. With bounds 0..1 and 0..2, index {1, 2} gives 1 * 1 + 2 * 2
// = 5, the last of 6 elements.
size_t SafeArray::offset(const int32_t* index, size_t n) const {
  if (n != bounds_.size()) RaiseError(kErrSubscriptRange);
  size_t off = 0;
  size_t stride = 1;
  for (size_t d = 0; d < n; ++d) {
    int64_t i = static_cast<int64_t>(index[d]) - bounds_[d].lbound;
    if (i < 0 || i >= bounds_[d].count) RaiseError(kErrSubscriptRange);
    off += static_cast<size_t>(i) * stride;
    stride *= static_cast<size_t>(bounds_[d].count);
  }
  return off;
}

Variant& SafeArray::at(std::initializer_list<int32_t> index) { return items_[offset(index.begin(), index.size())]; }
const Variant& SafeArray::at(std::initializer_list<int32_t> index) const {
  return items_[offset(index.begin(), index.size())];
}
Variant& SafeArray::at(const std::vector<int32_t>& index) { return items_[offset(index.data(), index.size())]; }
const Variant& SafeArray::at(const std::vector<int32_t>& index) const {
  return items_[offset(index.data(), index.size())];
}

// Only the last dimension may change, because its stride is the largest: growing or cutting it
// adds or drops elements at the end, and those kept hold their offsets. Going from 0..1, 0..2 to
// 0..1, 0..3 takes 6 elements to 8, and {1, 2} stays at 5.
void SafeArray::RedimPreserve(int32_t new_ubound) {
  if (bounds_.empty()) RaiseError(kErrSubscriptRange);
  std::vector<Bound> resized = bounds_;
  resized.back() = MakeBound(resized.back().lbound, new_ubound);
  items_.resize(ElementCount(resized, items_.max_size()));
  // Replaced only once the resize has succeeded, so a failure leaves the old bounds in force.
  bounds_ = std::move(resized);
}

SafeArray::SafeArray(const SafeArray& other) {
  std::vector<std::pair<const SafeArray*, SafeArray*>> pending{{&other, this}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    to->bounds_ = from->bounds_;
    to->items_.resize(from->items_.size());
    for (size_t i = 0; i < from->items_.size(); ++i) {
      const Variant& item = from->items_[i];
      if (item.isArray()) {
        auto copy = std::make_unique<SafeArray>();
        pending.emplace_back(&item.array(), copy.get());
        // The pointer already in pending stays good: moving the unique_ptr does not move the array
        // it owns.
        to->items_[i].v_ = std::move(copy);
      } else {
        to->items_[i] = item;
      }
    }
  }
}

SafeArray& SafeArray::operator=(const SafeArray& other) {
  // Copied before the old contents go: other may lie inside this array.
  if (this != &other) *this = SafeArray(other);
  return *this;
}

SafeArray::~SafeArray() {
  // Every nested array is taken out before it is destroyed, so no destructor meets another
  // array inside and the depth of the nest never reaches the stack.
  std::vector<std::unique_ptr<SafeArray>> pending;
  auto detach = [&pending](SafeArray& a) {
    for (Variant& item : a.items_) {
      auto* nested = std::get_if<std::unique_ptr<SafeArray>>(&item.v_);
      // The move leaves a null pointer in the item. The nested array's own destructor runs detach
      // over those items again, and the null test passes over them.
      if (nested && *nested) pending.push_back(std::move(*nested));
    }
  };
  detach(*this);
  while (!pending.empty()) {
    std::unique_ptr<SafeArray> next = std::move(pending.back());
    pending.pop_back();
    detach(*next);
  }
}

bool SafeArray::operator==(const SafeArray& other) const {
  std::vector<std::pair<const SafeArray*, const SafeArray*>> pending{{this, &other}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    // Equal bounds also mean equal item counts, so the loop can index both arrays by i.
    if (a->bounds_ != b->bounds_) return false;
    for (size_t i = 0; i < a->items_.size(); ++i) {
      const Variant& x = a->items_[i];
      const Variant& y = b->items_[i];
      if (x.isArray() && y.isArray()) {
        pending.emplace_back(&x.array(), &y.array());
      } else if (!(x == y)) {
        return false;
      }
    }
  }
  return true;
}

Variant::Variant(const Variant& other) { *this = other; }

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  if (other.isArray()) {
    // The copy is complete before the old value goes, so other may lie inside the array this
    // Variant holds.
    v_ = std::make_unique<SafeArray>(other.array());
  } else {
    std::visit(
        [this](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          // A unique_ptr cannot be copied, so its assignment must be left out at compile time;
          // arrays took the branch above.
          if constexpr (!std::is_same_v<T, std::unique_ptr<SafeArray>>) v_ = x;
        },
        other.v_);
  }
  return *this;
}

VarType Variant::type() const {
  // Indexed by the position of the alternative held, so this table and the one in typeName must
  // follow the order of v_'s alternatives.
  static constexpr VarType kTypes[] = {VarType::kEmpty,  VarType::kNull,      VarType::kInteger,
                                       VarType::kLong,   VarType::kDouble,    VarType::kDate,
                                       VarType::kString, VarType::kObject,    VarType::kError,
                                       VarType::kBoolean, VarType::kByteArray, VarType::kVariantArray};
  return kTypes[v_.index()];
}

std::string Variant::typeName() const {
  static const char* const kNames[] = {"Empty",  "Null",  "Integer", "Long",    "Double", "Date",
                                       "String", "Object", "Error",  "Boolean", "Byte()", "Variant()"};
  return kNames[v_.index()];
}

// Booleans and dates count as numbers; a string does not, even one that spells a number.
bool Variant::isNumber() const {
  switch (type()) {
    case VarType::kInteger:
    case VarType::kLong:
    case VarType::kDouble:
    case VarType::kBoolean:
    case VarType::kDate: return true;
    default: return false;
  }
}

template <class T, class S>
static auto& Get(S& v) {
  // Matches the exact alternative and converts nothing: lng() on an Integer raises a type
  // mismatch.
  if (auto* p = std::get_if<T>(&v)) return *p;
  RaiseError(kErrTypeMismatch);
}

int16_t Variant::integer() const { return Get<int16_t>(v_); }
int32_t Variant::lng() const { return Get<int32_t>(v_); }
double Variant::dbl() const { return Get<double>(v_); }
bool Variant::boolean() const { return Get<bool>(v_); }
Date Variant::date() const { return Get<Date>(v_); }
const std::string& Variant::str() const { return Get<std::string>(v_); }
std::string& Variant::str() { return Get<std::string>(v_); }
const Bytes& Variant::bytes() const { return Get<Bytes>(v_); }
const SafeArray& Variant::array() const { return *Get<std::unique_ptr<SafeArray>>(v_); }
SafeArray& Variant::array() { return *Get<std::unique_ptr<SafeArray>>(v_); }
const ObjectPtr& Variant::object() const { return Get<ObjectPtr>(v_); }

bool Variant::operator==(const Variant& other) const {
  // Values of different types are unequal even when their numbers agree: Integer 1 is not Long 1.
  if (v_.index() != other.v_.index()) return false;
  if (isArray()) return array() == other.array();
  return v_ == other.v_;
}

}  // namespace nw
