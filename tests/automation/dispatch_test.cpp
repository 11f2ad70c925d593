/*
 * Calls methods by name through Object, using a small class whose table maps names to thunks.
 * Invoke takes a name and a list of Variants; the thunk converts each argument to the parameter's
 * type, runs the method, returns the result as a Variant and writes by-reference parameters back
 * into the caller's list. The tests cover that path, the error numbers for bad calls, the tie
 * between an object and its thread, and very deep arguments.
 */
#include <gtest/gtest.h>

#include <thread>

#include "calvexinary/object.h"
#include "support/nested_array.h"
#include "support/small_stack.h"

namespace nw {
namespace {

// The signatures cover the ways a parameter can be passed: by value, by typed reference, by
// Variant reference and by optional pointer.
class Sample : public Object {
 public:
  int16_t Add(int16_t a, int16_t b) { return static_cast<int16_t>(a + b); }
  std::string Pad(std::string& text, int16_t width) {
    // Cuts as well as pads. The width must not be negative, since the cast to size_t would make it
    // a huge length.
    text.resize(static_cast<size_t>(width), ' ');
    return text;
  }
  Variant Swap(Variant& a, Variant& b) {
    std::swap(a, b);
    return Variant();
  }
  Variant Echo(Variant v) { return v; }
  bool Optional(std::string text, Variant* strError) {
    // The pointer is null when the caller leaves the argument out or passes Missing, so the
    // returned flag tells whether one was given.
    if (strError) *strError = Variant("given: " + text);
    return strError != nullptr;
  }
  const MethodTable& methods() const override {
    // Built once, on the first call, and shared by all instances. The null entry makes "Later" a
    // known name that cannot be called, which reports a different error from an unknown name.
    static const MethodTable table("Sample", {{"Add", &MethodThunk<&Sample::Add>},
                                              {"Pad", &MethodThunk<&Sample::Pad>},
                                              {"Swap", &MethodThunk<&Sample::Swap>},
                                              {"Optional", &MethodThunk<&Sample::Optional>},
                                              {"Echo", &MethodThunk<&Sample::Echo>},
                                              {"Later", nullptr}});
    return table;
  }
};

// Takes its arguments by value, so callers can pass a braced list and write-backs stay in the
// copy. Returns 0 when nothing was raised.
int32_t ErrorOf(Object& o, const char* name, std::vector<Variant> args) {
  try {
    o.Invoke(name, args);
  } catch (const ComError& e) {
    return e.number();
  }
  return 0;
}

TEST(Dispatch, ConvertsArgumentsByTheParameterTypes) {
  auto s = std::make_shared<Sample>();
  // The text becomes 2 and 3.6 rounds to 4, so the sum is 6.
  std::vector<Variant> args{Variant("2"), Variant(3.6)};
  Variant r = s->Invoke("add", args);  // names ignore case
  EXPECT_EQ(r, Variant(int16_t{6}));
  EXPECT_EQ(args[0], Variant("2"));  // by-value arguments are left alone
}

TEST(Dispatch, WritesByReferenceArgumentsBack) {
  auto s = std::make_shared<Sample>();
  std::vector<Variant> args{Variant("ab"), Variant(int32_t{4})};
  EXPECT_EQ(s->Invoke("Pad", args), Variant("ab  "));
  EXPECT_EQ(args[0], Variant("ab  "));
  std::vector<Variant> swap{Variant(int16_t{1}), Variant("x")};
  s->Invoke("Swap", swap);
  EXPECT_EQ(swap[0], Variant("x"));
  EXPECT_EQ(swap[1], Variant(int16_t{1}));
}

TEST(Dispatch, OptionalArgumentsMayBeOmittedOrMissing) {
  auto s = std::make_shared<Sample>();
  std::vector<Variant> omitted{Variant("t")};
  EXPECT_EQ(s->Invoke("Optional", omitted), Variant(false));
  std::vector<Variant> missing{Variant("t"), Variant::Missing()};
  EXPECT_EQ(s->Invoke("Optional", missing), Variant(false));
  // An Empty Variant still counts as given, unlike Missing, and receives the written text.
  std::vector<Variant> given{Variant("t"), Variant()};
  EXPECT_EQ(s->Invoke("Optional", given), Variant(true));
  EXPECT_EQ(given[1], Variant("given: t"));
}

TEST(Dispatch, ReportsTheClassicErrors) {
  auto s = std::make_shared<Sample>();
  EXPECT_EQ(ErrorOf(*s, "Later", {}), kErrActionNotSupported);
  EXPECT_EQ(ErrorOf(*s, "Nope", {}), kErrUnknownName);
  EXPECT_EQ(ErrorOf(*s, "Add", {Variant(int16_t{1})}), kErrArgumentNotOptional);
  EXPECT_EQ(ErrorOf(*s, "Add", {Variant(int16_t{1}), Variant(int16_t{1}), Variant(int16_t{1})}),
            kErrWrongNumberOfArguments);
  EXPECT_EQ(ErrorOf(*s, "Add", {Variant("x"), Variant(int16_t{1})}), kErrTypeMismatch);
  EXPECT_EQ(ErrorOf(*s, "Add", {Variant(int32_t{40000}), Variant(int16_t{1})}), kErrOverflow);
}

TEST(Dispatch, RefusesCallsFromAnotherThread) {
  auto s = std::make_shared<Sample>();
  int32_t number = 0;
  std::string description;
  // The object belongs to the thread that made it. DispInvoke reports the refusal through its
  // return value and info, so no exception has to leave the thread function, which would end the
  // process.
  std::thread other([&] {
    std::vector<Variant> args{Variant(int16_t{1}), Variant(int16_t{2})};
    Variant result;
    ExcepInfo info;
    number = s->DispInvoke("Add", static_cast<int>(InvokeKind::kMethod), args, result, info);
    description = info.description;
  });
  // Must come before the checks, since the other thread writes both variables.
  other.join();
  EXPECT_EQ(number, -2147417842);
  EXPECT_EQ(description, "The application called an interface that was marshalled for a different thread.");
  std::vector<Variant> args{Variant(int16_t{1}), Variant(int16_t{2})};
  EXPECT_EQ(s->Invoke("Add", args), Variant(int16_t{3}));
}

// Arguments nested far deeper than a worker's stack could follow level by level are copied
// (by value), compared, written over (by reference) and destroyed on a 1 MB stack.
TEST(Dispatch, DeeplyNestedArraysPassOnASmallStack) {
  constexpr int kDepth = 50000;
  // Set as the last step on the small stack, so the final check shows that the whole body ran.
  bool done = false;
  test::RunOnSmallStack([&] {
    auto s = std::make_shared<Sample>();
    std::vector<Variant> echo{test::NestedArray(kDepth)};
    const Variant copy = s->Invoke("Echo", echo);
    EXPECT_TRUE(copy == echo[0]);
    EXPECT_FALSE(copy == test::NestedArray(kDepth - 1));
    std::vector<Variant> out{Variant("t"), test::NestedArray(kDepth)};
    EXPECT_EQ(s->Invoke("Optional", out), Variant(true));
    EXPECT_EQ(out[1], Variant("given: t"));
    std::vector<Variant> swap{test::NestedArray(kDepth), Variant("x")};
    s->Invoke("Swap", swap);
    EXPECT_EQ(swap[0], Variant("x"));
    Variant self = test::NestedArray(kDepth);
    // The temporary copies the inner array before the assignment releases the outer one that owns
    // it, leaving one level less.
    self = Variant(self.array().at({0}));  // assigned from a part of itself
    EXPECT_TRUE(self == test::NestedArray(kDepth - 1));
    EXPECT_EQ(ErrorOf(*s, "Add", {test::NestedArray(kDepth), Variant(int16_t{1})}), kErrTypeMismatch);
    done = true;
  });
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace nw
