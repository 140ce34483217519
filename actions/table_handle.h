#pragma once
// One table of the record store, addressed by its own handle. The store has one current table,
// which other code (the window's summary timer, which runs during dialogs and progress) may change
// at any moment; a handle selects its table before every call on the store, so no action depends on
// which table some earlier code left current.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/record_store.h"

namespace vellumark::actions {

// The texts of the fields a scan asked for, one record at a time, in field order.
using ScanVisit = std::function<void(std::span<const std::string_view> texts)>;

class TableHandle {
 public:
  virtual ~TableHandle() = default;

  virtual std::string_view name() const = 0;
  // Whether the table opened: a table that did not (a wrong password) is never acted on, and no
  // other table is acted on in its place.
  virtual bool IsOpen() = 0;
  virtual std::int32_t Count() = 0;  // 0 when the table is not open

  // The text of `read_field` in the first record, in table order, whose text `key_field` equals
  // `key` byte for byte; nullopt when there is none. last_status() tells a failed read from a miss.
  virtual std::optional<std::string> FindByKey(std::string_view key_field, std::string_view key,
                                               std::string_view read_field) = 0;
  // Every record from the first, in table order, as its texts of `fields`; the number visited.
  virtual std::int32_t Scan(std::span<const std::string_view> fields, const ScanVisit& visit) = 0;
  virtual store::Status Add(std::span<const store::Value> values) = 0;
  // Writes `value` into `field` of the first record whose `key_field` is `key`; kNotFound when none.
  virtual store::Status WriteWhere(std::string_view key_field, std::string_view key, std::string_view field,
                                   const store::Value& value) = 0;
  // Deletes the first record whose `key_field` is `key`; kNotFound when none.
  virtual store::Status DeleteWhere(std::string_view key_field, std::string_view key) = 0;
  virtual store::Status Clear() = 0;
  // Runs `work` inside one batch of the store: every change it makes commits together.
  virtual store::Status InBatch(const std::function<store::Status()>& work) = 0;
  // Why the last call that answered with a flag or a count failed.
  virtual store::Status last_status() const = 0;

  // The store with this table selected, for the cores that take the store itself. Those select
  // their table by name again before use; selecting here keeps the rule that every store call is
  // preceded by its table's selection.
  virtual store::RecordStore& Selected() = 0;
};

// The two tables of the program, each behind its own handle.
struct Tables {
  TableHandle& tags;   // taglist
  TableHandle& files;  // filetag
};

}  // namespace vellumark::actions
