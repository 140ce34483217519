/*
 * Writes one line at a time into `out`: AppendHeaderLine from the store's field names and
 * AppendRecordLine from the current record's values. Both walk positions 1 to FieldCount and
 * format each value through AppendValue.
 */
#include "maintenance/export_line.h"

#include <charconv>
#include <variant>

namespace vellumark::maintenance {

void AppendValue(const store::Value& value, std::string& out) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    out += *text;
    return;
  }
  // The longest int32 takes 11 characters, so to_chars never runs out of room.
  char digits[16];  // "-2147483648" at most
  // Any value that is not a string is read as int32; std::get throws bad_variant_access if it
  // holds something else.
  const auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::int32_t>(value)).ptr;
  out.append(digits, end);
}

void AppendHeaderLine(const store::RecordStore& store, std::string& out) {
  const int count = store.FieldCount();
  // With no fields there is no header line at all, while a record line still gets its CR LF.
  if (count == 0) return;
  for (int position = 1; position <= count; ++position) {
    if (position > 1) out += ',';
    out += store.FieldName(position);
  }
  out += kLineEnd;
}

void AppendRecordLine(const store::RecordStore& store, std::string& out) {
  const int count = store.FieldCount();
  for (int position = 1; position <= count; ++position) {
    if (position > 1) out += ',';
    AppendValue(store.ReadAt(position), out);
  }
  out += kLineEnd;
}

}  // namespace vellumark::maintenance
