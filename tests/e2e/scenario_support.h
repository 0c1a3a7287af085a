// What every scenario file shares on top of the driver: per-test folder names, table cases that
// report a driver error under the case's own name, and the log list.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "ui/control_ids.h"

namespace dorvane::e2e {

// The program under test and the folder the scenarios run in, from the command line (see
// e2e_main.cpp).
inline std::wstring g_exe;
inline std::wstring g_runs;
// True when the program under test is the i686 build.
inline bool g_i686 = false;

// Event texts and status texts, as the window shows them.
// A SetUp.ini under which no timer tick comes during a scenario: for a list that fails to load
// and keeps the built-in addresses, which name public sites that must never be probed from here,
// and for scenarios whose log must not change while they run.
// A file of the folder as the lines it holds; a missing file or one not made of CR LF lines
// ends the scenario.
inline std::vector<std::string> FileLines(const ScenarioFolder& folder, const std::string& name) {
  auto bytes = folder.Read(name);
  if (!bytes) throw DriverError(name + " is missing");
  auto lines = SplitCrLf(*bytes);
  if (!lines) throw DriverError(name + " is not CR LF lines");
  return *lines;
}

inline const char kQuietSetUp[] = "[TimeSet]\r\ntime=600\r\n";
inline const std::wstring kStarted = L": 启动软件";
inline const std::wstring kClosed = L": 关闭软件";
inline const std::wstring kWentUp = L": 网络通路";
inline const std::wstring kWentDown = L": 网络连接中断";
inline const std::wstring kCleared = L": 日志清除操作";
inline const std::wstring kUnchecked = L"检测网络连接";
inline const std::wstring kBannerUp = L"网络通路";
inline const std::wstring kBannerDown = L"网络连接中断";
inline const std::wstring kRowUp = L"地址通路";
inline const std::wstring kRowDown = L"地址连接断开！";
inline const std::wstring kTooMany = L"地址过多将会影响其它网络软件传输！请慎重！";
inline const std::wstring kExitQuestion = L"是否确定退出程序？";
inline const std::wstring kClearQuestion = L"是否清除该日志文件内容？";
inline const std::wstring kDeleteQuestion = L"是否清除选择的地址？";
inline const std::wstring kSaveTitle = L"日志保存导出";

// Another program's handle on a file, open for writing: reading it is refused, and a save
// cannot replace it.
class HeldOpen {
 public:
  HeldOpen(const ScenarioFolder& folder, const std::string& name)
      : h_(CreateFileW(folder.Path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (h_ == INVALID_HANDLE_VALUE) throw DriverError("cannot hold " + name + " open");
  }
  ~HeldOpen() { Release(); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  void Release() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// The folder for this test (and case), named after it so a failed run can be looked at.
inline std::string RunName(const std::string& suffix = "") {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  return suffix.empty() ? name : name + "." + suffix;
}

// Runs one case of a table: a driver error ends that case only and is reported with its name.
template <typename Body>
void Case(const std::string& name, Body&& body) {
  SCOPED_TRACE(name);
  try {
    body();
  } catch (const std::exception& e) {
    ADD_FAILURE() << name << ": " << e.what();
  }
}

inline std::vector<std::wstring> Log(const App& app) { return app.Items(dorvane::ids::ListBox3); }

// Texts for failure messages, readable in UTF-8.
inline std::string Show(const std::wstring& text) { return ToUtf8(text); }
inline std::string Show(const std::vector<std::wstring>& lines) {
  std::string out;
  for (const auto& line : lines) out += "\n  [" + ToUtf8(line) + "]";
  return out;
}

// Code page 936 lines (file contents) as the list boxes show them.
inline std::vector<std::wstring> Wide(const std::vector<std::string>& ansi) {
  std::vector<std::wstring> out;
  for (const auto& s : ansi) out.push_back(FromAnsi(s));
  return out;
}

// A confirmation box: the question, its caption, Yes and No, no icon.
inline void ExpectQuestion(const Box& box, const std::wstring& text, const std::wstring& caption) {
  EXPECT_EQ(Show(box.text), Show(text));
  EXPECT_EQ(Show(box.caption), Show(caption));
  EXPECT_TRUE(box.HasButton(IDYES) && box.HasButton(IDNO)) << "buttons: " << box.buttons.size();
  EXPECT_FALSE(box.hasIcon);
}

// The default exception report: the application title, a text that begins with `prefix`, the
// stop icon, one OK button.
inline void ExpectErrorReport(const Box& box, const std::wstring& prefix) {
  EXPECT_EQ(Show(box.caption), Show(kAppTitle));
  EXPECT_EQ(box.text.rfind(prefix, 0), 0u) << Show(box.text);
  EXPECT_TRUE(box.hasIcon) << "the error report shows no icon";
  EXPECT_TRUE(box.buttons.size() == 1 && box.buttons[0].id == IDOK)
      << "buttons: " << box.buttons.size();
}

// Waits for the exit question (from the toolbar, the close box or the end of the session),
// checks it whole and answers it.
inline void AnswerExit(const App& app, int answer) {
  Box box = app.WaitBox();
  ExpectQuestion(box, kExitQuestion, L"退出");
  app.Answer(box, answer);
}

// Sends the session end's question (WM_QUERYENDSESSION with `how` as its lParam), answers the
// exit question the program asks with `answer`, and returns the program's reply. The question
// blocks until the user answers, so it goes out from a thread of its own; a reply that never
// comes throws, so a program that does not answer cannot pass for one that allowed the end.
inline LRESULT QueryEndSession(const App& app, LPARAM how, int answer) {
  std::optional<LRESULT> allowed;
  std::string failure;
  std::thread query([&] {
    try {
      allowed = SendWaiting(app.Main(), WM_QUERYENDSESSION, 0, how, "WM_QUERYENDSESSION", 15000);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  try {
    AnswerExit(app, answer);
  } catch (...) {
    query.join();
    throw;
  }
  query.join();
  if (!allowed) throw DriverError(failure);
  return *allowed;
}

}  // namespace dorvane::e2e
