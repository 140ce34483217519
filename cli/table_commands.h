#pragma once
// The commands that look after the tables as a whole: finding moved files again, checking every
// record, and the text export.

#include "cli/command.h"
#include "cli/environment.h"

namespace vellumark::cli {

int RepairMoved(const Command& command, Environment& environment);
int CheckTables(const Command& command, Environment& environment);
int ExportTable(const Command& command, Environment& environment);

}  // namespace vellumark::cli
