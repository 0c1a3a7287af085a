// A window laid out from its design: every control's place and every font written in pixels at
// 96 dpi, and scaled to the dpi the window is shown at, when it is made and whenever that dpi
// changes. The main window and the About box are both laid out through here.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "hwnd.h"

namespace dorvane {

// A control's place in its parent at 96 dpi.
struct DesignPlace {
  int id;
  int x, y, width, height;
};

// A font of the design: its character height in pixels at 96 dpi.
struct DesignFont {
  int height;
  int weight;
  BYTE charset;
  const char* face;
};

// The font at `dpi`; null when the system cannot make it.
HFONT MakeFont(const DesignFont& font, int dpi);

// The places of a window's controls.
class Design {
 public:
  template <std::size_t N>
  constexpr explicit Design(const DesignPlace (&places)[N]) : places_(places) {}

  // The place of control `id`, null when the design has none.
  const DesignPlace* Find(int id) const;
  // Control `id`'s place at `dpi`, in its parent's client coordinates.
  RECT PlaceAt(int id, int dpi) const;
  // What makes control `id` at its place at `dpi`.
  CreateArgs At(HWND parent, int id, int dpi, HFONT font, std::string text = {}) const;
  // Gives every control inside `window` that has a place, at any depth, the font `fontFor`
  // names for its id, then moves it to its place at `dpi`.
  void LayOut(HWND window, int dpi, const std::function<HFONT(int id)>& fontFor) const;

 private:
  std::span<const DesignPlace> places_;
};

}  // namespace dorvane
