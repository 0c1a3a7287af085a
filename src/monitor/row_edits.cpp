/*
 * Compares two lists by position: rows A B C becoming A X give Replace 1, then Delete 2.
 */
#include "row_edits.h"

#include <algorithm>

namespace dorvane {

std::vector<RowEdit> RowEdits(const TextLines& before, const TextLines& after) {
  std::vector<RowEdit> edits;
  const std::size_t kept = std::min(before.Count(), after.Count());
  for (std::size_t i = 0; i < kept; ++i) {
    if (before.At(i) != after.At(i)) edits.push_back({RowEdit::Kind::Replace, i});
  }
  // Counts one above the index, so the unsigned loop ends even when kept is 0.
  for (std::size_t i = before.Count(); i > kept; --i) {
    edits.push_back({RowEdit::Kind::Delete, i - 1});
  }
  for (std::size_t i = kept; i < after.Count(); ++i) {
    edits.push_back({RowEdit::Kind::Append, i});
  }
  return edits;
}

}  // namespace dorvane
