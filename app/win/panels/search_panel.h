#pragma once
// The search button: lists the path of every recorded file and folder whose tags include all the
// tags of the tag source.

#include <windows.h>

#include "actions/store_table.h"
#include "store/record_store.h"
#include "win/dialogs/dialogs.h"
#include "win/panel.h"
#include "win/controls/result_list.h"
#include "win/panels/tag_source.h"
#include "win/controls/tooltips.h"

namespace vellumark::app {

class SearchPanel final : public Panel {
 public:
  SearchPanel(const TagSource& tags, store::RecordStore& store, Dialogs& dialogs, ResultList& results,
              Tooltips& tooltips)
      : tags_(tags), tables_(store), dialogs_(dialogs), results_(results), tooltips_(tooltips) {}

  bool OnCommand(Control control, UINT code) override;
  bool OnControlMessage(Control control, const ControlMessage& message, LRESULT& result) override;

  void Search();

 private:
  const TagSource& tags_;
  actions::StoreTables tables_;
  Dialogs& dialogs_;
  ResultList& results_;
  Tooltips& tooltips_;
};

}  // namespace vellumark::app
