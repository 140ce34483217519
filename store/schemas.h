#pragma once
// The two tables of the program: their names, files and fields. Field names are code page 936
// byte strings like every text the program stores.

#include <array>

#include "store/record_store.h"

namespace vellumark::store {

inline constexpr char kTagTableName[] = "taglist";
inline constexpr char kFileTagTableName[] = "filetag";
// Relative to the program directory.
inline constexpr char kTagTableFile[] = "\\data\\taglist.edb";
inline constexpr char kFileTagTableFile[] = "\\data\\filetag.edb";

// Tag table: one record per tag-tree item, keyed by the item numbers of the tree.
inline constexpr char kParentIdField[] = "父ID";  // parent's item number, -1 at the top
inline constexpr char kOwnIdField[] = "本ID";     // the item's own number
inline constexpr char kTagTextField[] = "标签内容";

// File-tag table: one record per tagged file or folder.
inline constexpr char kHashField[] = "hash";  // fingerprint of a file, or key of a folder
inline constexpr char kPathField[] = "路径";
inline constexpr char kTagsField[] = "标签";  // the tag list text, each tag followed by "+"

inline const std::array<FieldDef, 3>& TagTableFields() {
  static const std::array<FieldDef, 3> fields = {{
      {kParentIdField, FieldType::kInteger, 1},
      {kOwnIdField, FieldType::kInteger, 1},
      {kTagTextField, FieldType::kText, 20},
  }};
  return fields;
}

inline const std::array<FieldDef, 3>& FileTagTableFields() {
  static const std::array<FieldDef, 3> fields = {{
      {kHashField, FieldType::kText, 32},
      {kPathField, FieldType::kText, 200},
      {kTagsField, FieldType::kText, 512},
  }};
  return fields;
}

}  // namespace vellumark::store
