#include <windows.h>

#include <gtest/gtest.h>

TEST(WinSmoke, AnsiCodePageIs936) { EXPECT_EQ(GetACP(), 936u); }
