// The field codec of the record files on any value: a text field gives back what it took,
// cut to its width and less trailing blanks; a digits field gives back the number it took
// or refuses it (overflow) and keeps its old bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/convert.h"
#include "record_files/layer.h"

namespace {

using nw::Variant;
using nw::recordfiles::Copy;
using nw::recordfiles::Field;
using nw::recordfiles::Layer;

Layer& Codec() {
  static Layer* layer = [] {
    auto* l = new Layer(Copy::kClass);
    l->vb_io_initFileTable();
    l->vb_io_initFieldInfo();
    return l;
  }();
  return *layer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Layer& codec = Codec();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto& fi = codec.fieldInfo(Field::FACT_0_20);
  codec.vb_io_clearRecord(fi.File);
  codec.SetError(0, "");

  codec.vb_io_setfield(Field::FACT_0_20, Variant(text));
  Variant back;
  codec.vb_io_getfield(Field::FACT_0_20, back);
  std::string expected = text.substr(0, static_cast<size_t>(fi.Length));
  expected.resize(static_cast<size_t>(fi.Length), ' ');
  if (codec.ErrorCode() != 0 || back != Variant(nw::RTrim(expected))) std::abort();

  // The text as a number for the four-digit field: refused, it leaves the old number.
  codec.vb_io_setfield(Field::FACT_20_4, Variant(int16_t{1234}));
  codec.vb_io_setfield(Field::FACT_20_4, Variant(text));
  const bool refused = codec.ErrorCode() != 0;
  codec.SetError(0, "");
  codec.vb_io_getfield(Field::FACT_20_4, back);
  if (refused && back != Variant(int32_t{1234})) std::abort();
  // Plain digits that fit come back as their number.
  const std::string digits = nw::Trim(text);
  if (!digits.empty() && digits.size() <= 4 && digits.find_first_not_of("0123456789") == std::string::npos &&
      (refused || back != Variant(static_cast<int32_t>(std::stoi(digits))))) {
    std::abort();
  }
  return 0;
}
