#pragma once
// A plain model of one table: rows in order, a deleted mark each, and the current position.
// Tests drive the store and the model with the same operations and compare.

#include <cstdint>
#include <string>
#include <vector>

#include "store/tests/store_test_support.h"

namespace vellumark::store::testing {

struct TableModel {
  std::vector<Row> rows;
  std::vector<bool> marked;
  std::size_t current = 0;

  void Add(const Row& row) {
    rows.push_back(row);
    marked.push_back(false);
    current = rows.size() - 1;
  }
  void Write(int field, const Value& value) {
    if (current < rows.size()) rows[current][field] = value;
  }
  void DeleteCurrent() {
    if (current < rows.size()) marked[current] = true;
  }
  void Purge() {
    std::vector<Row> kept;
    std::vector<bool> kept_marks;
    std::size_t new_current = 0;
    bool current_set = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i == current) {
        new_current = kept.size();
        current_set = true;
      }
      if (!marked[i]) {
        kept.push_back(rows[i]);
        kept_marks.push_back(false);
      }
    }
    rows = std::move(kept);
    marked = std::move(kept_marks);
    current = current_set ? new_current : rows.size();
  }
  void Clear() {
    rows.clear();
    marked.clear();
    current = 0;
  }
  // The first position at or after the current one whose field equals `value`.
  std::size_t FindFrom(int field, const Value& value) const {
    for (std::size_t i = current; i < rows.size(); ++i) {
      if (rows[i][field] == value) return i;
    }
    return rows.size();
  }
  bool operator==(const TableModel& other) const { return rows == other.rows && marked == other.marked; }
};

}  // namespace vellumark::store::testing
