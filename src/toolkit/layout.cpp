#include "layout.h"

#include <utility>

#include "dpi.h"
#include "text.h"

namespace dorvane {

HFONT MakeFont(const DesignFont& font, int dpi) {
  return CreateFontW(-Scale(font.height, dpi), 0, 0, 0, font.weight, FALSE, FALSE, FALSE,
                     font.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Wide(font.face).c_str());
}

const DesignPlace* Design::Find(int id) const {
  for (const auto& place : places_) {
    if (place.id == id) return &place;
  }
  return nullptr;
}

RECT Design::PlaceAt(int id, int dpi) const {
  const DesignPlace* place = Find(id);
  if (!place) return RECT{};
  const int x = Scale(place->x, dpi);
  const int y = Scale(place->y, dpi);
  return RECT{x, y, x + Scale(place->width, dpi), y + Scale(place->height, dpi)};
}

CreateArgs Design::At(HWND parent, int id, int dpi, HFONT font, std::string text) const {
  const RECT at = PlaceAt(id, dpi);
  CreateArgs args;
  args.parent = parent;
  args.id = id;
  args.x = at.left;
  args.y = at.top;
  args.width = at.right - at.left;
  args.height = at.bottom - at.top;
  args.font = font;
  args.text = std::move(text);
  return args;
}

void Design::LayOut(HWND window, int dpi, const std::function<HFONT(int id)>& fontFor) const {
  struct Pass {
    const Design* design;
    HWND window;
    int dpi;
    const std::function<HFONT(int)>* fontFor;
    static BOOL CALLBACK Place(HWND child, LPARAM param) {
      const Pass& pass = *reinterpret_cast<const Pass*>(param);
      const int id = GetDlgCtrlID(child);
      if (!pass.design->Find(id) || !IsChild(pass.window, child)) return TRUE;
      HwndSetFont(child, (*pass.fontFor)(id));
      const RECT at = pass.design->PlaceAt(id, pass.dpi);
      MoveWindow(child, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
      return TRUE;
    }
  } pass{this, window, dpi, &fontFor};
  EnumChildWindows(window, &Pass::Place, reinterpret_cast<LPARAM>(&pass));
}

}  // namespace dorvane
