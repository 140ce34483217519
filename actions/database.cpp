#include "actions/database.h"

#include "maintenance/table_clearing.h"

namespace vellumark::actions {

store::Status ClearTable(TableHandle& table) {
  return maintenance::ClearTable(table.Selected(), table.name());
}

maintenance::ExportResult ExportTable(TableHandle& table, platform::TextFiles& text_files,
                                      std::string_view table_path, std::string_view text_path,
                                      std::string_view password) {
  return maintenance::ExportTable(table.Selected(), text_files,
                                  {table.name(), table_path, text_path, password});
}

maintenance::TablePasswordOutcome SetPasswordOfBothTables(Tables tables, std::string_view password,
                                                          std::string_view tag_table_before,
                                                          const Progress& progress) {
  // The store reports from inside its rewrite: the progress must not change the store there.
  const store::RewriteProgress report = [&](std::string_view name, std::uint32_t written,
                                            std::uint32_t total) {
    return Tell(progress, written, total, name);
  };
  // The core selects each table by name before it rewrites it.
  return maintenance::SetPasswordOfBothTables(tables.tags.Selected(), password, report, tag_table_before);
}

}  // namespace vellumark::actions
