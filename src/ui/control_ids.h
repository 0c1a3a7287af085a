// Control identifiers of the main window and the About box. Outside readers (screen readers,
// the end-to-end driver) find each control by its identifier with GetDlgItem.
#pragma once

namespace dorvane::ids {

// Main window, class "TForm1".
inline constexpr int ToolBar1 = 101;   // the command buttons along the top
inline constexpr int Panel2 = 102;     // the status banner: 网络通路 or 网络连接中断
inline constexpr int GroupBox1 = 103;  // "检测情况", the frame around the two lists below
// The address list: double-click deletes after asking.
inline constexpr int ListBox1 = 104;
// The status column: each address's answer from the last check, row for row beside ListBox1.
inline constexpr int ListBox2 = 105;
inline constexpr int PageControl1 = 106;  // the settings and log pages
// The pages are child windows of the page control.
inline constexpr int TabSheet1 = 107;  // "设置": the address field and the interval
inline constexpr int TabSheet2 = 108;  // "日志": the activity log
inline constexpr int Label4 = 109;     // "Http://" before the address field
inline constexpr int Edit1 = 110;      // the address field: Enter adds "http://" + its text
inline constexpr int Button2 = 111;    // "添加": adds the address field's text to the list
inline constexpr int Label1 = 112;     // the grey hint that a double click deletes an address
inline constexpr int Label2 = 113;     // "检测间隔", before the interval field
// The interval field's edit (10 to 600 seconds); its arrows are SpinEdit1Arrows.
inline constexpr int SpinEdit1 = 114;
inline constexpr int SpinEdit1Arrows = 115;
inline constexpr int Label3 = 116;    // "秒(10 - 600)" after the interval field
inline constexpr int Button1 = 117;   // "应用": stores the interval and runs the timer at it
inline constexpr int ListBox3 = 118;  // the activity log; its context menu clears or exports it

// Toolbar command identifiers (TB_* messages and WM_COMMAND).
inline constexpr int ToolButton1 = 201;  // 检测
inline constexpr int ToolButton9 = 202;  // 日志, with the drop-down arrow
inline constexpr int ToolButton7 = 203;  // 设置
inline constexpr int ToolButton4 = 204;  // 说明
inline constexpr int ToolButton6 = 205;  // 退出

// Items of the log's menu (the log's context menu and the 日志 button's drop-down arrow).
inline constexpr int N1 = 301;  // 清空日志文件: empties the log after asking
inline constexpr int N4 = 302;  // 保存日志: exports the log to a text file the user names

// About box, class "TAboutBox".
inline constexpr int AboutPanel1 = 401;       // the etched frame around the name and the notes
inline constexpr int AboutProductName = 402;  // "Dorvane原创软件" in navy
inline constexpr int AboutMemo1 = 403;        // the read-only notes: why and how to use it
inline constexpr int AboutOKButton = 1;       // IDOK: the dialog's default button

// Window class names, for FindWindow and the driver.
inline constexpr const char* kMainWindowClass = "TForm1";
inline constexpr const char* kAboutBoxClass = "TAboutBox";
inline constexpr const char* kApplicationClass = "TApplication";

// The notification-area icon's callback message: WM_USER + 1, which the main window handles.
inline constexpr unsigned kTrayCallbackMessage = 0x0401;

}  // namespace dorvane::ids
