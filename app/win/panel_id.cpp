/*
 * Gives each PanelId a short lowercase name; kCount and any value outside the enum get "?".
 */
#include "win/panel_id.h"

namespace vellumark::app {

const char* PanelName(PanelId id) {
  switch (id) {
    case PanelId::kNone: return "none";
    case PanelId::kSummary: return "summary";
    case PanelId::kBrowser: return "browser";
    case PanelId::kTagTree: return "tag tree";
    case PanelId::kTagging: return "tagging";
    case PanelId::kSearch: return "search";
    case PanelId::kResults: return "results";
    case PanelId::kDatabase: return "database";
    case PanelId::kSkin: return "skin";
    case PanelId::kRanking: return "ranking";
    case PanelId::kCount: break;
  }
  return "?";
}

}  // namespace vellumark::app
