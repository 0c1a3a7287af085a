// A check pass whose probe waits for the network: the real window, the real probe with its
// worker thread and its wait, and in place of the system's blocking connection test a stand-in
// that blocks until the test lets it go. Windows, the user and a screen reader act from a
// second thread while the window's thread waits in the pass.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "control_ids.h"
#include "form_fixture.h"
#include "module_path.h"
#include "probe.h"
#include "test_support.h"
#include "unit1.h"

namespace dorvane {
namespace {

// The blocking connection test, held at its first call until Release(); every call after that
// answers at once. Each answer is "not reachable", so nothing leaves the process.
struct HeldCheck {
  static inline HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  static inline HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  static inline std::atomic<int> calls{0};
  static inline std::atomic<int> inside{0};
  static inline std::atomic<int> mostInside{0};

  static bool Check(const wchar_t*) {
    ++calls;
    const int now = ++inside;
    if (now > mostInside) mostInside = now;
    SetEvent(entered);
    WaitForSingleObject(released, INFINITE);
    --inside;
    return false;
  }
  static void Install() {
    ResetEvent(entered);
    ResetEvent(released);
    calls = 0;
    inside = 0;
    mostInside = 0;
    SetConnectionCheck(&Check);
  }
  // True once a probe waits in the stand-in.
  static bool WaitEntered() { return WaitForSingleObject(entered, 10000) == WAIT_OBJECT_0; }
  static void Release() { SetEvent(released); }
};

// Lets the held probe go however the thread acting for the world ends, so the window's thread
// never stays in its pass.
struct ReleaseAtEnd {
  ~ReleaseAtEnd() { HeldCheck::Release(); }
};

// The window of these tests starts with one address of its own, a loopback port nobody
// listens on, and without its periodic timer's ticks: the ticks a test wants, it posts.
class CheckPassTest : public test::FormFixture {
 protected:
  static void SetUpTestSuite() {
    keptAddresses_ = test::ReadBytes(AddressFile());
    hadAddresses_ = GetFileAttributesA(AddressFile().c_str()) != INVALID_FILE_ATTRIBUTES;
    keptLog_ = test::ReadBytes(LogFile());
    hadLog_ = GetFileAttributesA(LogFile().c_str()) != INVALID_FILE_ATTRIBUTES;
    test::WriteBytes(AddressFile(), "http://127.0.0.1:1\r\n");
    FormFixture::SetUpTestSuite();
    KillTimer(TimerWindow(), 1);
  }
  static void TearDownTestSuite() {
    SetConnectionCheck(nullptr);
    FormFixture::TearDownTestSuite();
    Restore(AddressFile(), hadAddresses_, keptAddresses_);
    Restore(LogFile(), hadLog_, keptLog_);
  }
  void TearDown() override { SetConnectionCheck(nullptr); }

  static std::string AddressFile() { return ProgramDirectory() + "UrlList.dat"; }
  static std::string LogFile() { return ProgramDirectory() + "LogList.dat"; }
  static void Restore(const std::string& path, bool had, const std::string& bytes) {
    if (had) {
      test::WriteBytes(path, bytes);
    } else {
      DeleteFileA(path.c_str());
    }
  }
  // The periodic timer's hidden window, the form's only one.
  static HWND TimerWindow() {
    return FindWindowExW(HWND_MESSAGE, nullptr, L"DorvaneTimerWindow", nullptr);
  }
  static HWND Bar() { return GetDlgItem(Form(), ids::ToolBar1); }
  static HWND Pages() { return GetDlgItem(Form(), ids::PageControl1); }
  static int Addresses() {
    return static_cast<int>(SendMessageW(Item(ids::GroupBox1, ids::ListBox1), LB_GETCOUNT, 0, 0));
  }
  static std::string Address(int index) {
    HWND list = Item(ids::GroupBox1, ids::ListBox1);
    std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, index, 0)), '\0');
    SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    return text;
  }
  // 检测, as the toolbar sends it: on the window's thread it returns when the pass is over.
  static void CheckNow() {
    SendMessageW(Form(), WM_COMMAND, ids::ToolButton1, reinterpret_cast<LPARAM>(Bar()));
  }
  // Adds an address now, through the address field and 添加 on the settings page.
  static void AddAddress(const char* text) {
    SendMessageW(Form(), WM_COMMAND, ids::ToolButton7, reinterpret_cast<LPARAM>(Bar()));
    SetWindowTextA(Item(ids::TabSheet1, ids::Edit1), text);
    SendMessageW(Item(ids::TabSheet1, ids::Button2), BM_CLICK, 0, 0);
  }
  // Dispatches this thread's messages until `done` or 20 s.
  static void PumpUntil(const std::atomic<bool>& done) {
    const DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 20000) test::Pump(20);
  }
  static bool Within(DWORD milliseconds, const auto& sign) {
    const DWORD start = GetTickCount();
    while (!sign()) {
      if (GetTickCount() - start > milliseconds) return false;
      Sleep(5);
    }
    return true;
  }

  static inline std::string keptAddresses_;
  static inline std::string keptLog_;
  static inline bool hadAddresses_ = false;
  static inline bool hadLog_ = false;
};

// While the probe waits, a message sent to the window is answered and a part of it that needs
// painting is painted; the pass's result comes when the probe answers.
TEST_F(CheckPassTest, WhileTheProbeWaitsTheWindowAnswersAndPaints) {
  form_->Show();
  HeldCheck::Install();
  bool answered = false;
  bool painted = false;
  int callsWhileHeld = -1;
  std::thread world([&] {
    ReleaseAtEnd release;
    if (!HeldCheck::WaitEntered()) return;
    wchar_t title[100] = {};
    DWORD_PTR length = 0;
    answered = SendMessageTimeoutW(Form(), WM_GETTEXT, 100, reinterpret_cast<LPARAM>(title),
                                   SMTO_NORMAL, 2000, &length) != 0 &&
               length > 0;
    HWND banner = GetDlgItem(Form(), ids::Panel2);
    InvalidateRect(banner, nullptr, TRUE);
    painted = Within(2000, [&] { return !GetUpdateRect(banner, nullptr, FALSE); });
    callsWhileHeld = HeldCheck::calls;
  });
  CheckNow();
  world.join();
  EXPECT_TRUE(answered) << "a message sent during the pass was not answered within 2 s";
  EXPECT_TRUE(painted) << "the banner was not painted during the pass";
  EXPECT_EQ(callsWhileHeld, 1);
  EXPECT_EQ(HeldCheck::mostInside, 1);
  HWND statuses = Item(ids::GroupBox1, ids::ListBox2);
  ASSERT_EQ(SendMessageW(statuses, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(test::WindowText(GetDlgItem(Form(), ids::Panel2)), "网络连接中断");
}

// A click, a command a screen reader sends, typed keys, an accelerator, a timer tick and the
// close box that come while the probe waits are answered at once and run once each, in order,
// after the pass: none starts a pass inside it or changes a list under it.
TEST_F(CheckPassTest, CommandsAndTicksDuringAPassRunOnceAfterIt) {
  form_->Show();
  ASSERT_EQ(Addresses(), 1);
  SendMessageW(Form(), WM_COMMAND, ids::ToolButton7, reinterpret_cast<LPARAM>(Bar()));
  HWND edit = Item(ids::TabSheet1, ids::Edit1);
  SetWindowTextA(edit, "127.0.0.1:2");
  HeldCheck::Install();

  struct {
    bool clickAnswered = false, commandAnswered = false, markerSeen = false;
    int calls = -1, addresses = -1, page = -1, questions = -1;
    std::string field;
  } held;
  struct {
    bool asked = false;
    int calls = -1, addresses = -1, page = -1;
  } after;
  std::atomic<bool> done{false};
  std::thread world([&] {
    struct Done {
      std::atomic<bool>& done;
      ~Done() { done = true; }
    } markDone{done};
    {
      ReleaseAtEnd release;
      if (!HeldCheck::WaitEntered()) return;
      DWORD_PTR ignored = 0;
      // Sent, one after the other, so each is in before the next.
      held.clickAnswered = SendMessageTimeoutW(Item(ids::TabSheet1, ids::Button2), BM_CLICK, 0, 0,
                                               SMTO_NORMAL, 2000, &ignored) != 0;
      held.commandAnswered =
          SendMessageTimeoutW(Form(), WM_COMMAND, ids::ToolButton9, reinterpret_cast<LPARAM>(Bar()),
                              SMTO_NORMAL, 2000, &ignored) != 0;
      // Posted, as the user's keys and the system's tick and close come.
      PostMessageW(edit, WM_CHAR, L'\r', 1);
      PostMessageW(Form(), WM_KEYDOWN, VK_F5, 1);
      PostMessageW(TimerWindow(), WM_TIMER, 1, 0);
      PostMessageW(Form(), WM_SYSCOMMAND, SC_CLOSE, 0);
      // Handled at once, after everything posted before it: the window hides.
      PostMessageW(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
      held.markerSeen = Within(2000, [] { return !IsWindowVisible(Form()); });
      held.calls = HeldCheck::calls;
      held.addresses = Addresses();
      held.page = static_cast<int>(SendMessageW(Pages(), TCM_GETCURSEL, 0, 0));
      held.questions = test::WaitForDialog("退出", 100) ? 1 : 0;
      held.field = test::WindowText(edit);
    }
    // After the pass: the two adds, 日志, the check, the tick's pass, then the exit question.
    if (HWND question = test::WaitForDialog("退出", 10000)) {
      after.asked = true;
      after.calls = HeldCheck::calls;
      after.addresses = Addresses();
      after.page = static_cast<int>(SendMessageW(Pages(), TCM_GETCURSEL, 0, 0));
      PostMessageW(question, WM_COMMAND, IDNO, 0);
      test::WaitGone(question);
    }
  });
  CheckNow();
  PumpUntil(done);
  world.join();
  SendMessageW(Form(), ids::kTrayCallbackMessage, 1, WM_RBUTTONDOWN);

  EXPECT_TRUE(held.clickAnswered) << "BM_CLICK sent during the pass was not answered within 2 s";
  EXPECT_TRUE(held.commandAnswered) << "WM_COMMAND sent during the pass was not answered";
  ASSERT_TRUE(held.markerSeen) << "the posted messages were not handled during the pass";
  EXPECT_EQ(held.calls, 1) << "a pass started inside the pass";
  EXPECT_EQ(held.addresses, 1) << "the address list changed under the pass";
  EXPECT_EQ(held.page, 0) << "日志 ran during the pass";
  EXPECT_EQ(held.questions, 0) << "the exit question opened during the pass";
  EXPECT_EQ(held.field, "127.0.0.1:2");

  ASSERT_TRUE(after.asked) << "the close box did not run after the pass";
  // The held pass probed one address; F5's check and the tick's pass ran once each, after both
  // adds, over three.
  EXPECT_EQ(after.calls, 1 + 3 + 3);
  EXPECT_EQ(HeldCheck::mostInside, 1);
  EXPECT_EQ(after.addresses, 3);
  EXPECT_EQ(after.page, 1);
  EXPECT_EQ(Address(1), "http://127.0.0.1:2");
  EXPECT_EQ(Address(2), "http://");
  EXPECT_TRUE(IsWindow(Form()));
}

// Windows asks whether the session may end while the probe waits, with the window put away in
// the notification area: both lists are in their files before the question, and the question
// opens over the window, shown again with its taskbar button. No keeps the program and its pass.
TEST_F(CheckPassTest, ASessionQueryDuringAPassSavesThenAsksOverTheShownWindow) {
  form_->Show();
  AddAddress("127.0.0.1:3");
  SendMessageW(Form(), ids::kTrayCallbackMessage, 1, WM_LBUTTONDOWN);
  ASSERT_FALSE(IsWindowVisible(Form()));
  DeleteFileA(LogFile().c_str());
  HeldCheck::Install();

  std::string addressesAtQuestion;
  bool logAtQuestion = false;
  bool windowShown = false;
  bool taskbarButton = false;
  bool questionOwned = false;
  DWORD_PTR mayEnd = TRUE;
  bool queryAnswered = false;
  int callsAfterQuery = -1;
  std::thread world([&] {
    ReleaseAtEnd release;
    if (!HeldCheck::WaitEntered()) return;
    std::thread windows([&] {
      queryAnswered = SendMessageTimeoutW(Form(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                          SMTO_NORMAL, 10000, &mayEnd) != 0;
    });
    if (HWND question = test::WaitForDialog("退出")) {
      addressesAtQuestion = test::ReadBytes(AddressFile());
      logAtQuestion = GetFileAttributesA(LogFile().c_str()) != INVALID_FILE_ATTRIBUTES;
      windowShown = IsWindowVisible(Form()) != FALSE;
      taskbarButton = IsWindowVisible(Application::Instance().Handle()) != FALSE;
      HWND owner = GetWindow(question, GW_OWNER);
      questionOwned = owner == Form() || GetAncestor(owner, GA_ROOT) == Form();
      PostMessageW(question, WM_COMMAND, IDNO, 0);
    }
    windows.join();
    callsAfterQuery = HeldCheck::calls;
  });
  CheckNow();
  world.join();

  EXPECT_TRUE(addressesAtQuestion.ends_with("\r\nhttp://127.0.0.1:3\r\n")) << addressesAtQuestion;
  EXPECT_TRUE(logAtQuestion) << "LogList.dat was not saved before the question";
  EXPECT_TRUE(windowShown) << "the question opened over a hidden window";
  EXPECT_TRUE(taskbarButton);
  EXPECT_TRUE(questionOwned);
  ASSERT_TRUE(queryAnswered);
  EXPECT_EQ(mayEnd, FALSE);
  EXPECT_EQ(callsAfterQuery, 1) << "the pass did not wait on through the question";
  EXPECT_TRUE(IsWindow(Form()));
  EXPECT_TRUE(form_->Tray().Wanted());
}

// How a session's end reaches the program: the query's lParam, and the question's answer (0 when
// no question is asked, and WM_ENDSESSION follows the query).
struct SessionEnd {
  const char* name;
  DWORD how;
  WPARAM answer;
  bool inPass;
};

// The session ends as `end` says, with an address added in this run. What is to happen, in
// each case, is that the process ends with code 0; this returns only when it did not.
void EndTheSession(const SessionEnd& end, HWND form, void (*addAddress)(const char*),
                   void (*checkNow)()) {
  addAddress("127.0.0.1:4");
  HeldCheck::Install();
  std::thread windows([&] {
    if (end.inPass && !HeldCheck::WaitEntered()) return;
    std::thread user([&] {
      if (end.answer == 0) return;
      if (HWND question = test::WaitForDialog("退出")) {
        PostMessageW(question, WM_COMMAND, end.answer, 0);
      }
    });
    DWORD_PTR mayEnd = FALSE;
    SendMessageTimeoutW(form, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(end.how), SMTO_NORMAL,
                        10000, &mayEnd);
    user.join();
    if (mayEnd && end.answer == 0) {
      SendMessageTimeoutW(form, WM_ENDSESSION, TRUE, static_cast<LPARAM>(end.how), SMTO_NORMAL,
                          10000, &mayEnd);
    }
    // The process is gone by now. Should it live on, the held probe is let go, so the pass
    // comes back and the test sees it return.
    Sleep(5000);
    HeldCheck::Release();
  });
  if (end.inPass) {
    checkNow();
  } else {
    // Outside a pass the program ends through its message loop, once the window is gone.
    const DWORD start = GetTickCount();
    while (IsWindow(form) && GetTickCount() - start < 10000) test::Pump(20);
    if (!IsWindow(form)) std::exit(0);
  }
  windows.join();
}

// The session ends while the probe waits: the close by an installer (ENDSESSION_CLOSEAPP, no
// question, then WM_ENDSESSION), and Yes to the question of a log-off whose WM_ENDSESSION never
// comes. The process ends from inside the pass without returning into it, with both lists
// saved and the close line logged. Yes outside a pass ends the program by itself as well. Each
// runs in a process of its own, which ends.
TEST_F(CheckPassTest, TheSessionsEndEndsTheProgramEvenWhileTheProbeWaits) {
  static const SessionEnd cases[] = {
      {"an installer's close during a pass", ENDSESSION_CLOSEAPP, 0, true},
      {"Yes during a pass, and no WM_ENDSESSION", ENDSESSION_LOGOFF, IDYES, true},
      {"Yes outside a pass, and no WM_ENDSESSION", ENDSESSION_LOGOFF, IDYES, false},
  };
  for (const SessionEnd& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(LogFile().c_str());
    EXPECT_EXIT(EndTheSession(c, Form(), &AddAddress, &CheckNow), ::testing::ExitedWithCode(0), "");
    const std::string addresses = test::ReadBytes(AddressFile());
    EXPECT_NE(addresses.find("http://127.0.0.1:4\r\n"), std::string::npos) << addresses;
    // No ASSERT here: the process of each case runs the loop up to its own case, and must get
    // there.
    const std::string log = test::ReadBytes(LogFile());
    EXPECT_TRUE(log.ends_with(": 关闭软件\r\n")) << log;
  }
}

}  // namespace
}  // namespace dorvane
