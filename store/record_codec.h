#pragma once
// The byte form of one record, shared by memory and file: fields in schema order, an integer as
// four little-endian bytes, a text as a varint length and its bytes. Keeping one form means a
// loaded record is copied, not re-encoded.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/byte_io.h"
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

  // Inline: scans read a field of every record.
  std::int32_t IntAt(const std::uint8_t* record, int index) const;       // 0 for a text field
  std::string_view TextAt(const std::uint8_t* record, int index) const;  // empty for an integer field
  Value ValueAt(const std::uint8_t* record, int index) const;

 private:
  const std::uint8_t* FieldStart(const std::uint8_t* record, int index) const;

  std::vector<FieldDef> fields_;
};

inline const std::uint8_t* Schema::FieldStart(const std::uint8_t* record, int index) const {
  const std::uint8_t* p = record;
  for (int i = 0; i < index; ++i) {
    if (fields_[i].type == FieldType::kInteger) {
      p += 4;
    } else {
      // Records in memory were checked when they entered, so the varint is well formed.
      std::uint64_t len = ReadCheckedVarint(p);
      p += len;
    }
  }
  return p;
}

inline std::int32_t Schema::IntAt(const std::uint8_t* record, int index) const {
  if (fields_[index].type != FieldType::kInteger) return 0;
  return static_cast<std::int32_t>(GetU32(FieldStart(record, index)));
}

inline std::string_view Schema::TextAt(const std::uint8_t* record, int index) const {
  if (fields_[index].type != FieldType::kText) return {};
  const std::uint8_t* p = FieldStart(record, index);
  std::uint64_t len = ReadCheckedVarint(p);
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(len)};
}

}  // namespace vellumark::store
