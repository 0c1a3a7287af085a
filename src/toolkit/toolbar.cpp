#include "toolbar.h"

#include "dpi.h"
#include "subclass.h"
#include "text.h"

// https://learn.microsoft.com/windows/win32/controls/bumper-toolbar-control-reference

namespace dorvane {

ToolBar::~ToolBar() {
  // The toolbar does not own its image lists.
  for (const auto& images : images_) ImageList_Destroy(images.second);
}

void ToolBar::Create(const CreateArgs& args, const ToolBarArgs& bar,
                     const std::vector<ToolButtonArgs>& buttons, int dpi) {
  // CCS_NORESIZE | CCS_NOPARENTALIGN: the toolbar keeps the place it is given instead of
  // stretching itself along the parent's top. Not TBSTYLE_FLAT: the buttons keep their edges.
  hwnd_ = CreateChild(TOOLBARCLASSNAMEW, args, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_TOP, 0);
  SendMessageW(hwnd_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(hwnd_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  bar_ = bar;
  buttons_ = buttons;
  ScaleTo(dpi);
  Subclass(hwnd_, SubclassProc, reinterpret_cast<DWORD_PTR>(this));
}

HIMAGELIST ToolBar::ImagesOfSize(int size) {
  for (const auto& images : images_) {
    if (images.first == size) return images.second;
  }
  int bitmapId = bar_.bitmapId;
  for (const auto& larger : bar_.largerImages) {
    if (larger.first == size) bitmapId = larger.second;
  }
  HIMAGELIST images =
      ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmapId), size, 0,
                           bar_.maskColour, IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (!images) {
    // Without the pictures the buttons still work: blank images keep the layout.
    images = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, bar_.imageCount, 0);
    ImageList_SetImageCount(images, static_cast<UINT>(bar_.imageCount));
  }
  images_.emplace_back(size, images);
  return images;
}

void ToolBar::ScaleTo(int dpi) {
  // The pictures are drawn at a few sizes; between them the next smaller one keeps them sharp.
  const int wanted = Scale(bar_.imageSize, dpi);
  imageSize_ = bar_.imageSize;
  for (const auto& larger : bar_.largerImages) {
    if (larger.first <= wanted) imageSize_ = larger.first;
  }
  HIMAGELIST images = ImagesOfSize(imageSize_);
  SendMessageW(hwnd_, TB_SETBITMAPSIZE, 0, MAKELPARAM(imageSize_, imageSize_));
  SendMessageW(hwnd_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));

  // Separators have no command to address them by, so the buttons are all put in afresh.
  while (SendMessageW(hwnd_, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(hwnd_, TB_DELETEBUTTON, 0, 0);
  std::vector<TBBUTTON> tb(buttons_.size());
  // The captions as the toolbar takes them; it keeps copies of its own.
  std::vector<std::wstring> captions(buttons_.size());
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const auto& b = buttons_[i];
    if (b.kind == ToolButtonArgs::Separator) {
      tb[i].iBitmap = Scale(b.width, dpi);  // a separator's width goes here
      tb[i].fsStyle = BTNS_SEP;
      continue;
    }
    tb[i].iBitmap = b.image;
    tb[i].idCommand = b.command;
    tb[i].fsState = TBSTATE_ENABLED;
    tb[i].fsStyle =
        static_cast<BYTE>(BTNS_BUTTON | (b.kind == ToolButtonArgs::DropDown ? BTNS_DROPDOWN : 0));
    captions[i] = Wide(b.caption);
    tb[i].iString = reinterpret_cast<INT_PTR>(captions[i].c_str());
  }
  SendMessageW(hwnd_, TB_ADDBUTTONSW, tb.size(), reinterpret_cast<LPARAM>(tb.data()));
  SendMessageW(hwnd_, TB_SETBUTTONSIZE, 0,
               MAKELPARAM(Scale(bar_.buttonWidth, dpi), Scale(bar_.buttonHeight, dpi)));
  for (const auto& b : buttons_) {
    if (b.kind == ToolButtonArgs::Separator || b.width == 0) continue;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_SIZE;
    info.cx = static_cast<WORD>(Scale(b.width, dpi));
    SendMessageW(hwnd_, TB_SETBUTTONINFOW, static_cast<WPARAM>(b.command),
                 reinterpret_cast<LPARAM>(&info));
  }
  arrowWidth_ = Scale(bar_.arrowWidth, dpi);
}

LPARAM ToolBar::PressPoint(LPARAM point) const {
  if (arrowWidth_ <= 0) return point;
  POINT pt{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  const auto index = SendMessageW(hwnd_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt));
  if (index < 0) return point;
  TBBUTTON button{};
  if (!SendMessageW(hwnd_, TB_GETBUTTON, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&button)) ||
      !(button.fsStyle & BTNS_DROPDOWN)) {
    return point;
  }
  RECT rc{};
  SendMessageW(hwnd_, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
  // The toolbar's own arrow may be narrower or wider than ours: its last pixel is always the
  // toolbar's arrow, and its first the button part.
  const int x = pt.x >= rc.right - arrowWidth_ ? rc.right - 1 : rc.left + 1;
  return MAKELPARAM(x, pt.y);
}

RECT ToolBar::ButtonRect(int command) const {
  RECT rc{};
  SendMessageW(hwnd_, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&rc));
  return rc;
}

POINT ToolBar::DropDownPoint(int command) const {
  RECT rc = ButtonRect(command);
  POINT pt{rc.left, rc.bottom};
  ClientToScreen(hwnd_, &pt);
  return pt;
}

// The toolbar shows the hand pointer, unless its parent sets a cursor of its own (the busy
// cursor of a check pass).
LRESULT CALLBACK ToolBar::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       DWORD_PTR data) {
  auto* self = reinterpret_cast<ToolBar*>(data);
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    return CallPrevious(hwnd, msg, wParam, self->PressPoint(lParam));
  }
  if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
    if (SendMessageW(GetParent(hwnd), WM_SETCURSOR, wParam, lParam)) return TRUE;
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
    return TRUE;
  }
  return CallPrevious(hwnd, msg, wParam, lParam);
}

}  // namespace dorvane
