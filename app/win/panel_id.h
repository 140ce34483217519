#pragma once
// Who owns a control or a menu item: the window itself, one of the panels, or nobody (controls that
// only show what others write into them).

#include <cstdint>

namespace vellumark::app {

enum class PanelId : std::uint8_t {
  kNone,     // passive: labels, group boxes, the tag boxes, the status bar
  kSummary,  // the table summary in the status bar (owns no control's events)
  kBrowser,  // the file browser: drives, directory tree, file list
  kTagTree,  // the tag manager
  kTagging,  // giving tags to files and folders
  kSearch,   // the search button
  kResults,  // the result list and its menu
  kDatabase, // clearing, export, import and encryption of the tables
  kSkin,     // the skin selector
  kRanking,  // the tag panel's tabs and the ranking list
  kCount,
};

inline constexpr std::size_t kPanelCount = static_cast<std::size_t>(PanelId::kCount);

const char* PanelName(PanelId id);

}  // namespace vellumark::app
