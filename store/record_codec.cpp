/*
 * Checks field lists before a schema is built from them, and writes values into the one record
 * form that FieldStart, IntAt and TextAt in the header walk. IsWellFormed is the gate for bytes
 * from outside: those accessors read varints without bounds, so they may only see records that
 * passed it or came from Encode. ValueAt copies a field out as an owned Value.
 */
#include "store/record_codec.h"

#include "store/byte_io.h"

namespace vellumark::store {

Status Schema::Check(std::span<const FieldDef> fields) {
  if (fields.empty() || fields.size() > kMaxFields) return Status::kInvalidArgument;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (f.name.empty() || f.name.size() > kMaxFieldNameBytes) return Status::kInvalidArgument;
    if (f.type != FieldType::kInteger && f.type != FieldType::kText) return Status::kInvalidArgument;
    // A text field allows 1 to 1024 bytes; zero is refused for texts only.
    if (f.type == FieldType::kText && (f.max_length < 1 || f.max_length > kMaxTextLength)) {
      return Status::kInvalidArgument;
    }
    // Unused for integers, but kept in the file too, so it must fit there.
    if (f.max_length < 0 || f.max_length > kMaxTextLength) return Status::kInvalidArgument;
    // Names are compared byte for byte with every earlier one, at most 255 fields, so a repeat
    // anywhere is caught.
    for (std::size_t j = 0; j < i; ++j) {
      if (fields[j].name == f.name) return Status::kInvalidArgument;
    }
  }
  return Status::kOk;
}

int Schema::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool Schema::Encode(std::span<const Value> values, std::vector<std::uint8_t>& out) const {
  // Encode needs exactly one value per field; the variant's held type must match the field type.
  if (values.size() != fields_.size()) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (fields_[i].type == FieldType::kInteger) {
      const auto* v = std::get_if<std::int32_t>(&values[i]);
      if (v == nullptr) return false;
      // Stored as two's complement: -1 becomes the four bytes ff ff ff ff.
      AppendU32(out, static_cast<std::uint32_t>(*v));
    } else {
      const auto* v = std::get_if<std::string>(&values[i]);
      if (v == nullptr) return false;
      AppendVarint(out, v->size());
      AppendBytes(out, v->data(), v->size());
    }
  }
  return true;
}

bool Schema::IsWellFormed(std::span<const std::uint8_t> record) const {
  ByteReader r(record);
  for (const FieldDef& f : fields_) {
    if (f.type == FieldType::kInteger) {
      r.U32();
    } else {
      // Reads the text's length, then skips that many bytes.
      r.Bytes(r.Varint());
    }
  }
  // Trailing bytes after the last field make the record ill-formed, as does a read that ran short.
  return r.ok() && r.AtEnd();
}

Value Schema::ValueAt(const std::uint8_t* record, int index) const {
  // index is zero-based and not range-checked here; callers check it against size() first.
  if (fields_[index].type == FieldType::kInteger) return IntAt(record, index);
  return std::string(TextAt(record, index));
}

}  // namespace vellumark::store
