#pragma once
// The byte form of one record, shared by memory and file: fields in schema order, an integer as
// four little-endian bytes, a text as a varint length and its bytes. Keeping one form means a
// loaded record is copied, not re-encoded.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_store.h"

namespace vellumark::store {

inline constexpr std::size_t kMaxFieldNameBytes = 16;
inline constexpr int kMaxTextLength = 1024;
inline constexpr std::size_t kMaxFields = 255;

class Schema {
 public:
  Schema() = default;
  explicit Schema(std::vector<FieldDef> fields) : fields_(std::move(fields)) {}

  // kOk, or kInvalidArgument for an empty list, a bad name, type or length, or a repeated name.
  static Status Check(std::span<const FieldDef> fields);

  const std::vector<FieldDef>& fields() const { return fields_; }
  int size() const { return static_cast<int>(fields_.size()); }
  int IndexOf(std::string_view name) const;  // -1 when absent

  // Appends the record form of `values`; false when the count or a type does not fit.
  bool Encode(std::span<const Value> values, std::vector<std::uint8_t>& out) const;
  // True when `record` is exactly one well-formed record of this schema.
  bool IsWellFormed(std::span<const std::uint8_t> record) const;

  std::int32_t IntAt(const std::uint8_t* record, int index) const;       // 0 for a text field
  std::string_view TextAt(const std::uint8_t* record, int index) const;  // empty for an integer field
  Value ValueAt(const std::uint8_t* record, int index) const;

 private:
  const std::uint8_t* FieldStart(const std::uint8_t* record, int index) const;

  std::vector<FieldDef> fields_;
};

}  // namespace vellumark::store
