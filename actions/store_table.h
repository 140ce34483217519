#pragma once
// The table handle over our own record store: a table addressed by name.

#include <string>

#include "actions/table_handle.h"

namespace vellumark::actions {

class StoreTable final : public TableHandle {
 public:
  StoreTable(store::RecordStore& store, std::string name) : store_(store), name_(std::move(name)) {}

  std::string_view name() const override { return name_; }
  bool IsOpen() override;
  std::int32_t Count() override;
  std::optional<std::string> FindByKey(std::string_view key_field, std::string_view key,
                                       std::string_view read_field) override;
  std::int32_t Scan(std::span<const std::string_view> fields, const ScanVisit& visit) override;
  store::Status Add(std::span<const store::Value> values) override;
  store::Status WriteWhere(std::string_view key_field, std::string_view key, std::string_view field,
                           const store::Value& value) override;
  store::Status DeleteWhere(std::string_view key_field, std::string_view key) override;
  store::Status Clear() override;
  store::Status InBatch(const std::function<store::Status()>& work) override;
  store::Status last_status() const override { return last_status_; }
  store::RecordStore& Selected() override;

 private:
  // Selects the table; false (with kNotFound kept) when it is not open.
  bool Select();
  // Selects the table and makes current the first record whose `key_field` is `key`.
  bool FindFirst(std::string_view key_field, std::string_view key);
  store::Status Keep(bool ok);

  store::RecordStore& store_;
  std::string name_;
  store::Status last_status_ = store::Status::kOk;
};

// Handles of the program's two tables in one store.
class StoreTables {
 public:
  explicit StoreTables(store::RecordStore& store);
  Tables tables() { return {tags_, files_}; }

 private:
  StoreTable tags_;
  StoreTable files_;
};

}  // namespace vellumark::actions
