// End-to-end scenario of an address list the start could not read and the user then edited:
// the exit keeps the user's file as it finds it and adds the run's own adds after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "scenario_support.h"

namespace dorvane::e2e {
namespace {

namespace ids = dorvane::ids;

// No timer tick during the scenario: the built-in addresses the window shows name public sites,
// and those must never be probed from here.
const char kQuietSetUp[] = "[TimeSet]\r\ntime=600\r\n";

void AddAddress(const App& app, const std::string& url) {
  const size_t before = app.Items(ids::ListBox1).size();
  app.SetText(ids::Edit1, FromUtf8(url.substr(std::string("http://").size())));
  app.Click(ids::Button2);
  Expect([&] { return app.Items(ids::ListBox1).size() == before + 1; }, "the address added");
  app.Settle();
}

void DeleteAddress(const App& app, int row) {
  const size_t before = app.Items(ids::ListBox1).size();
  app.DoubleClickItem(ids::ListBox1, row);
  Box box = app.WaitBox();
  ExpectQuestion(box, kDeleteQuestion, L"清除");
  app.Answer(box, IDYES);
  Expect([&] { return app.Items(ids::ListBox1).size() == before - 1; }, "the address deleted");
  app.Settle();
}

// Another program held UrlList.dat at start, so the window showed the built-in addresses. The
// user deletes one of them, adds their own first address again and one more, and one of the
// user's own tools adds an entry to the file meanwhile: the exit writes the file as it found it,
// then the two adds.
TEST(HeldAddressFile, TheExitAddsTheRunsAddsToTheUsersFile) {
  ScenarioFolder folder(g_runs, RunName());
  const std::vector<unsigned short> ports = ClosedLoopbackPorts(4);
  std::vector<std::string> users = {LoopbackUrl(ports[0]), LoopbackUrl(ports[1])};
  folder.Write("UrlList.dat", JoinCrLf(users));
  folder.Write("SetUp.ini", kQuietSetUp);
  HeldOpen holder(folder, "UrlList.dat");
  App app(g_exe, folder);
  const auto builtIn = app.Items(ids::ListBox1);
  ASSERT_EQ(builtIn.size(), 2u) << "the built-in list:" << Show(builtIn);
  ASSERT_NE(builtIn, Wide(users));
  holder.Release();

  app.Command(ids::ToolButton7);
  Expect([&] { return app.Visible(ids::Button2); }, "the settings page");
  DeleteAddress(app, 0);
  AddAddress(app, users[0]);
  AddAddress(app, LoopbackUrl(ports[2]));
  EXPECT_EQ(folder.Read("UrlList.dat"), JoinCrLf(users)) << "an edit wrote the file";
  users.push_back(LoopbackUrl(ports[3]));
  folder.Write("UrlList.dat", JoinCrLf(users));

  app.Command(ids::ToolButton6);
  AnswerExit(app, IDYES);
  ASSERT_TRUE(app.WaitExit()) << "the exit did not end the program";
  EXPECT_EQ(folder.Read("UrlList.dat"),
            JoinCrLf({users[0], users[1], users[2], users[0], LoopbackUrl(ports[2])}));
}

}  // namespace
}  // namespace dorvane::e2e
