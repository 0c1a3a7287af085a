// The row edits that turn what a list shows into what it is to show next.
#pragma once

#include <cstddef>
#include <vector>

#include "text_lines.h"

namespace dorvane {

// One change to a list's rows, made in order with the edits before it.
struct RowEdit {
  enum class Kind {
    Replace,  // row `index` now shows entry `index` of the new rows
    Append,   // entry `index` of the new rows is added at the end
    Delete,   // row `index` goes
  };
  Kind kind;
  std::size_t index;
  bool operator==(const RowEdit&) const = default;
};

// The edits that turn a list's rows showing `before` into rows showing `after`. Rows are
// compared place by place, as a list that runs parallel to another needs: a row that says the
// same in both stays as it is, and an unchanged list needs no edit at all. Rows past the end of
// `after` go from the last one up, so no row moves.
std::vector<RowEdit> RowEdits(const TextLines& before, const TextLines& after);

}  // namespace dorvane
