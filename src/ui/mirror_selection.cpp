/*
 * Copies the selected row's index one way per call.
 */
#include "mirror_selection.h"

namespace dorvane {

// A negative index, meaning no selection, is passed on too.
void MirrorSelection(const ListView& from, ListView& to) { to.Select(from.SelectedIndex()); }

}  // namespace dorvane
