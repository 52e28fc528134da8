#pragma once
// Records that cross core.wasm's boundary as float64 values. Each is a
// struct of doubles declared once, in binding/records.hpp; an export copies
// it in or out with putRecord / getRecord, and the page finds its fields by
// name in the table abi_layouts_json() exports (WasmCore.layout), so
// neither side writes an offset by hand.

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace ondaleum::binding {

// A field's first value (in float64 from the record's start) and how many
// values it holds. For a list of codes (an enum the page names), `at` is
// the code.
struct Field {
  std::string_view name;
  std::size_t at;
  std::size_t count;
};

struct Layout {
  std::string_view name;
  std::size_t size;  // float64 values; 0 for a list of codes
  std::span<const Field> fields;
};

template <typename Record>
constexpr bool kFlatRecord = std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record> &&
                             sizeof(Record) % sizeof(double) == 0;

template <typename Record>
void putRecord(double* out, const Record& r) {
  static_assert(kFlatRecord<Record>);
  std::memcpy(out, &r, sizeof r);
}

template <typename Record>
Record getRecord(const double* in) {
  static_assert(kFlatRecord<Record>);
  Record r;
  std::memcpy(&r, in, sizeof r);
  return r;
}

template <typename Record>
constexpr Layout layoutOf(std::string_view name, std::span<const Field> fields) {
  static_assert(kFlatRecord<Record>);
  return {name, sizeof(Record) / sizeof(double), fields};
}

constexpr Layout codesOf(std::string_view name, std::span<const Field> codes) { return {name, 0, codes}; }

}  // namespace ondaleum::binding

// A field of a record, found by its member's name.
#define ONDALEUM_FIELD(Record, member)                                                            \
  ::ondaleum::binding::Field {                                                                    \
    #member, offsetof(Record, member) / sizeof(double), sizeof(Record::member) / sizeof(double) \
  }

// A code of an enum, named as in the enum.
#define ONDALEUM_CODE(Enum, code) \
  ::ondaleum::binding::Field { #code, static_cast<std::size_t>(Enum::code), 1 }
