#pragma once
// The lines of a table's text export: values joined by ",", every line ended by CR LF. Texts go out
// exactly as the store holds them (code page 936, unquoted, unescaped, untrimmed), so a comma or a line
// break inside a value is written as it is; integers go out as signed decimals.

#include <string>
#include <string_view>

#include "store/record_store.h"

namespace vellumark::maintenance {

inline constexpr std::string_view kLineEnd = "\r\n";

void AppendValue(const store::Value& value, std::string& out);

// The field names of the current table in field order; nothing without a current table.
void AppendHeaderLine(const store::RecordStore& store, std::string& out);

// The values of the current record in field order, read by position as the store gives them.
void AppendRecordLine(const store::RecordStore& store, std::string& out);

}  // namespace vellumark::maintenance
