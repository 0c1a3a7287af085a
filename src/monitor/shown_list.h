// One of the logic's lists: its entries, kept here, and the view that shows them. Every count,
// entry, save and export reads the entries; every change goes to both, so the rows always say
// what the entries say.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seams.h"
#include "text_lines.h"

namespace dorvane {

class ShownList {
 public:
  explicit ShownList(ListView& view) : view_(view) {}
  ShownList(const ShownList&) = delete;
  ShownList& operator=(const ShownList&) = delete;

  const TextLines& Lines() const { return lines_; }
  int Count() const { return static_cast<int>(lines_.Count()); }
  // Raises AppError for an index the list does not have.
  std::string Get(int index) const;
  void Append(std::string_view text);
  // Raises AppError for an index the list does not have.
  void Delete(int index);
  void Clear();
  // Replaces every entry at once: a file load, shown as one batch. When the view cannot show
  // them all, the list ends empty and the failure is raised.
  void Assign(TextLines lines);
  // Replaces every entry with `lines`, the view changing only the rows that differ, and leaves
  // the view as an emptied and refilled list (see ListView::Refill).
  void Refill(TextLines lines);

  int SelectedIndex() const { return view_.SelectedIndex(); }
  void Select(int index) { view_.Select(index); }

 private:
  std::size_t Checked(int index) const;
  // After a view that could not show the rows: no entry either.
  void EmptyAfterFailure();

  ListView& view_;
  TextLines lines_;
};

}  // namespace dorvane
