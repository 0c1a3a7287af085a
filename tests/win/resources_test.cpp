// The executable's pictures, manifest and version record, read back through the same calls
// Windows and the shell use. This test program links the same resource object as Dorvane.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <iterator>
#include <vector>

#include "../../resources/resource_ids.h"
#include "../../resources/version.h"

namespace {

std::vector<char> ReadVersionRecord(const char* path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  std::vector<char> data(size);
  if (size == 0 || !GetFileVersionInfoA(path, 0, size, data.data())) data.clear();
  return data;
}

std::string ModulePath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// The program itself, in the same build tree: <tree>\tests\win\win_tests.exe beside
// <tree>\src\app\Dorvane.exe.
std::string ProgramPath() {
  std::string path = ModulePath();
  path.resize(path.find_last_of('\\') + 1);
  return path + "..\\..\\src\\app\\Dorvane.exe";
}

class VersionRecord : public ::testing::TestWithParam<bool> {};

TEST_P(VersionRecord, ReadsBackInCodePage936) {
  std::string path = GetParam() ? ProgramPath() : ModulePath();
  std::vector<char> record = ReadVersionRecord(path.c_str());
  ASSERT_FALSE(record.empty()) << path;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  constexpr DWORD kHigh = DORVANE_VERSION_MAJOR << 16 | DORVANE_VERSION_MINOR;
  constexpr DWORD kLow = DORVANE_VERSION_PATCH << 16 | DORVANE_VERSION_BUILD;
  EXPECT_EQ(fixed->dwFileVersionMS, kHigh);
  EXPECT_EQ(fixed->dwFileVersionLS, kLow);
  EXPECT_EQ(fixed->dwProductVersionMS, kHigh);
  EXPECT_EQ(fixed->dwProductVersionLS, kLow);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(record.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0804);
  EXPECT_EQ(translation[1], 936);

  static const struct {
    const char* key;
    const char* value;
  } kTexts[] = {
      {"CompanyName", "Dorvane原创软件"},
      {"ProductName", "Dorvane"},
      {"OriginalFilename", "Dorvane"},
      {"FileVersion", DORVANE_FILE_VERSION_TEXT},
      {"ProductVersion", DORVANE_PRODUCT_VERSION_TEXT},
  };
  for (const auto& t : kTexts) {
    std::string query = std::string("\\StringFileInfo\\080403A8\\") + t.key;
    char* value = nullptr;
    ASSERT_TRUE(
        VerQueryValueA(record.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        << t.key;
    EXPECT_EQ(std::string(value), t.value) << t.key;
  }
}

INSTANTIATE_TEST_SUITE_P(ThisTestAndTheProgram, VersionRecord, ::testing::Values(false, true));

// The icons come in the sizes the shell and the windows ask for, in 24-bit colour.
TEST(Resources, IconSizes) {
  static const struct {
    int id;
    std::vector<int> sizes;
  } kIcons[] = {
      {IDI_APPLICATION_ICON, {16, 20, 24, 32, 40, 48, 64}},
      {IDI_MAIN_WINDOW, {16, 20, 24, 32, 40, 48, 64}},
      {IDI_ABOUT_BOX, {16, 20, 24, 32, 40, 48, 64}},
  };
#pragma pack(push, 2)
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  HMODULE module = GetModuleHandleA(nullptr);
  for (const auto& icon : kIcons) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(icon.id), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr) << icon.id;
    auto* dir = static_cast<const WORD*>(LockResource(LoadResource(module, found)));
    ASSERT_EQ(dir[2], icon.sizes.size()) << icon.id;
    auto* entries = reinterpret_cast<const GroupEntry*>(dir + 3);
    for (size_t i = 0; i < icon.sizes.size(); ++i) {
      EXPECT_EQ(entries[i].width, icon.sizes[i]) << icon.id;
      EXPECT_EQ(entries[i].height, icon.sizes[i]) << icon.id;
      EXPECT_EQ(entries[i].bits, 24) << icon.id;
      HICON loaded = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(icon.id), IMAGE_ICON,
                                                   icon.sizes[i], icon.sizes[i], 0));
      EXPECT_NE(loaded, nullptr) << icon.id << " at " << icon.sizes[i];
      DestroyIcon(loaded);
    }
  }
}

TEST(Resources, BusyCursorAndToolbarStrip) {
  HMODULE module = GetModuleHandleA(nullptr);
  HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCEA(IDC_SQLWAIT));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 0u);
  EXPECT_EQ(info.yHotspot, 0u);
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof(mask), &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  EXPECT_EQ(mask.bmHeight, 64) << "monochrome: AND and XOR halves in one bitmap";
  EXPECT_EQ(info.hbmColor, nullptr);
  DeleteObject(info.hbmMask);

  // A cursor drawn for each display scale's cursor size, each with its hot spot at the corner.
#pragma pack(push, 2)
  struct CursorEntry {
    WORD width, height;  // the height counts both halves
    WORD planes, bits;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDC_SQLWAIT), RT_GROUP_CURSOR);
  ASSERT_NE(group, nullptr);
  auto* dir = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
  static const int kCursorSizes[] = {32, 40, 48, 64};
  ASSERT_EQ(dir[2], std::size(kCursorSizes));
  auto* entries = reinterpret_cast<const CursorEntry*>(dir + 3);
  for (size_t i = 0; i < std::size(kCursorSizes); ++i) {
    const int size = kCursorSizes[i];
    EXPECT_EQ(entries[i].width, size);
    EXPECT_EQ(entries[i].height, 2 * size);
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), RT_CURSOR);
    ASSERT_NE(image, nullptr) << size;
    auto* hotspot = static_cast<const WORD*>(LockResource(LoadResource(module, image)));
    EXPECT_EQ(hotspot[0], 0) << size;
    EXPECT_EQ(hotspot[1], 0) << size;
  }

  // One strip for each display scale's picture size.
  static const struct {
    int id;
    int size;
  } kStrips[] = {{IDB_TOOLBAR, 16},    {IDB_TOOLBAR_20, 20}, {IDB_TOOLBAR_24, 24},
                 {IDB_TOOLBAR_32, 32}, {IDB_TOOLBAR_40, 40}, {IDB_TOOLBAR_48, 48}};
  for (const auto& strip : kStrips) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(strip.id), RT_BITMAP);
    ASSERT_NE(found, nullptr) << strip.size;
    auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    EXPECT_EQ(header->biWidth, 8 * strip.size);
    EXPECT_EQ(header->biHeight, strip.size);
    EXPECT_EQ(header->biBitCount, 24);
    // The corners of the first picture are background: magenta, the colour the mask is made
    // from.
    auto* pixels = reinterpret_cast<const BYTE*>(header + 1);
    EXPECT_EQ(pixels[0], 255) << strip.size;  // blue
    EXPECT_EQ(pixels[1], 0) << strip.size;    // green
    EXPECT_EQ(pixels[2], 255) << strip.size;  // red
  }
}

// The manifest asks for common controls version 6; Wine reports 5.81 even then, so the proof is
// where comctl32 was loaded from.
TEST(Resources, ManifestBringsCommonControls6) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                       SizeofResource(module, found));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);

  HMODULE comctl = LoadLibraryA("comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(comctl, path, MAX_PATH);
  std::string lower(path);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(lower.find("winsxs"), std::string::npos) << path;
}

// With no execution level asked for, Windows treats the 32-bit program as one written before
// user account control and sends its writes under Program Files to the user's VirtualStore; any
// level, asInvoker too, turns that off and leaves a standard user's copy unable to save.
TEST(Resources, ManifestAsksForNoExecutionLevel) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                             SizeofResource(module, found));
  ASSERT_NE(manifest.find("</assembly>"), std::string::npos) << manifest;
  for (const char* word : {"trustInfo", "requestedPrivileges", "requestedExecutionLevel"}) {
    EXPECT_EQ(manifest.find(word), std::string::npos) << word;
  }
  // What stays: the dpi declaration and the common controls (checked above) need no trust entry.
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
}

// The 32-bit product is marked able to use addresses above 2 GB: on 64-bit Windows it then has
// 4 GB of address space, and a long log twice the room. Read from the file, as the loader reads it.
// Only the i686 build can fail this: the x86-64 linker (GNU ld 2.40) sets the mark on every
// image and has no switch to leave it off, so there the check passes whatever the build asks.
// That is why the machine is checked first: each build's tests read their own tree's program,
// and the run of the win32 tree must be reading the i686 one.
TEST(Resources, TheProgramMayUseAddressesAbove2GB) {
  const std::string path = ProgramPath();
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  std::vector<char> head(4096);
  DWORD got = 0;
  ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr);
  CloseHandle(file);
  ASSERT_GE(got, sizeof(IMAGE_DOS_HEADER));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data());
  ASSERT_LT(static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_FILE_HEADER) + 4, got);
  const auto* header = reinterpret_cast<const IMAGE_FILE_HEADER*>(head.data() + dos->e_lfanew + 4);
  ASSERT_EQ(header->Machine,
            sizeof(void*) == 4 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64)
      << path << " is not this build's program";
  EXPECT_NE(header->Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0)
      << "machine " << std::hex << header->Machine << ", characteristics "
      << header->Characteristics;
}

}  // namespace
