#pragma once
// A tag tree written as one line, so tests compare whole trees and print them when they differ.

#include <string>

#include "store/tag_tree.h"

namespace vellumark::store::testing {

// The tree in number order as "text/parent" words, e.g. "A/-1 A1/0".
inline std::string Shape(const TagTree& tree) {
  std::string shape;
  for (int i = 0; i < tree.Count(); ++i) {
    if (i > 0) shape += ' ';
    shape += tree.Text(i);
    shape += '/';
    shape += std::to_string(tree.Parent(i));
  }
  return shape;
}

}  // namespace vellumark::store::testing
