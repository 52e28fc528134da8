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

// The length of a record in float64 values, and the i-th record of a list
// of them laid end to end (a peak list, the runs of an integrity check).
template <typename Record>
inline constexpr std::size_t kRecordSize = sizeof(Record) / sizeof(double);

template <typename Record>
Record recordAt(const double* list, std::size_t i) {
  return getRecord<Record>(list + i * kRecordSize<Record>);
}

template <typename Record>
void putRecordAt(double* list, std::size_t i, const Record& r) {
  putRecord(list + i * kRecordSize<Record>, r);
}

// The enum value of a code the page sent; `fallback` for a code outside
// the list.
template <typename Enum>
Enum codeOf(int code, std::span<const Field> codes, Enum fallback) {
  for (const Field& f : codes) {
    if (code >= 0 && f.at == static_cast<std::size_t>(code)) return static_cast<Enum>(code);
  }
  return fallback;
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
