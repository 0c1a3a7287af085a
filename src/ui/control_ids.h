// Control identifiers of the main window and the About box. Outside readers (screen readers,
// the end-to-end driver) find each control by its identifier with GetDlgItem.
#pragma once

namespace dorvane::ids {

// Main window, class "TForm1".
inline constexpr int ToolBar1 = 101;
inline constexpr int Panel2 = 102;
inline constexpr int GroupBox1 = 103;
inline constexpr int ListBox1 = 104;
inline constexpr int ListBox2 = 105;
inline constexpr int PageControl1 = 106;
inline constexpr int TabSheet1 = 107;  // the pages are child windows of the page control
inline constexpr int TabSheet2 = 108;
inline constexpr int Label4 = 109;
inline constexpr int Edit1 = 110;
inline constexpr int Button2 = 111;
inline constexpr int Label1 = 112;
inline constexpr int Label2 = 113;
inline constexpr int SpinEdit1 = 114;  // the spin field's edit; its arrows are SpinEdit1Arrows
inline constexpr int SpinEdit1Arrows = 115;
inline constexpr int Label3 = 116;
inline constexpr int Button1 = 117;
inline constexpr int ListBox3 = 118;

// Toolbar command identifiers (TB_* messages and WM_COMMAND).
inline constexpr int ToolButton1 = 201;  // 检测
inline constexpr int ToolButton9 = 202;  // 日志, with the drop-down arrow
inline constexpr int ToolButton7 = 203;  // 设置
inline constexpr int ToolButton4 = 204;  // 说明
inline constexpr int ToolButton6 = 205;  // 退出

// Popup menu items.
inline constexpr int N1 = 301;  // 清空日志文件
inline constexpr int N4 = 302;  // 保存日志

// About box, class "TAboutBox".
inline constexpr int AboutPanel1 = 401;
inline constexpr int AboutProductName = 402;
inline constexpr int AboutMemo1 = 403;
inline constexpr int AboutOKButton = 1;  // IDOK: the dialog's default button

// Window class names, for FindWindow and the driver.
inline constexpr const char* kMainWindowClass = "TForm1";
inline constexpr const char* kAboutBoxClass = "TAboutBox";
inline constexpr const char* kApplicationClass = "TApplication";

// The notification-area icon's callback message.
inline constexpr unsigned kTrayCallbackMessage = 0x0401;

}  // namespace dorvane::ids
