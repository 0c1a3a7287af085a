#include "shown_list.h"

#include <utility>

#include "row_edits.h"

namespace dorvane {

std::size_t ShownList::Checked(int index) const {
  if (index < 0 || index >= Count()) {
    throw AppError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return static_cast<std::size_t>(index);
}

std::string ShownList::Get(int index) const { return std::string(lines_.At(Checked(index))); }

void ShownList::Append(std::string_view text) {
  lines_.Append(text);
  try {
    view_.Append(text);
  } catch (...) {
    lines_.Erase(lines_.Count() - 1);
    throw;
  }
}

void ShownList::Delete(int index) {
  const std::size_t at = Checked(index);
  view_.Delete(at);
  lines_.Erase(at);
}

void ShownList::Clear() { Assign(TextLines()); }

void ShownList::Assign(TextLines lines) {
  lines_ = std::move(lines);
  try {
    view_.ShowAll(lines_);
  } catch (...) {
    EmptyAfterFailure();
    throw;
  }
}

void ShownList::Refill(TextLines lines) {
  const std::vector<RowEdit> edits = RowEdits(lines_, lines);
  try {
    view_.Refill(lines, edits);
  } catch (...) {
    EmptyAfterFailure();
    throw;
  }
  lines_ = std::move(lines);
}

void ShownList::EmptyAfterFailure() {
  // The view raised with no row left; the memory goes back too, so that what comes next (the
  // start's own log line) has room.
  lines_.Clear();
}

}  // namespace dorvane
