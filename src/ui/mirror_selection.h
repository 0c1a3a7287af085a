// The address list and the status column stand side by side, row for row.
#pragma once

#include "seams.h"

namespace dorvane {

// A mouse press on one of the two lists selects the same row in the other; a row the other
// list does not have leaves it with no selection.
void MirrorSelection(const ListView& from, ListView& to);

}  // namespace dorvane
