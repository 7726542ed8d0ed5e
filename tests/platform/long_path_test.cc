// Paths in the long form that every Windows call of the layer is handed.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(LongPath, EveryFormOfPathBecomesTheLongFormOfTheSameFile) {
  struct Case {
    std::wstring path, current, long_form;
  };
  const Case cases[] = {
      // Relative to the current folder, as the programs name every path.
      {L"./Protol/a.proto", L"C:\\work", L"\\\\?\\C:\\work\\Protol\\a.proto"},
      {L"Protocal_java/a.java", L"C:\\work\\", L"\\\\?\\C:\\work\\Protocal_java\\a.java"},
      {L"", L"C:\\work", L"\\\\?\\C:\\work"},
      {L".", L"C:\\", L"\\\\?\\C:\\"},
      {L"../other/./x//y", L"C:\\work\\sub", L"\\\\?\\C:\\work\\other\\x\\y"},
      {L"../../../..", L"C:\\work", L"\\\\?\\C:\\"},  // never above the drive
      // Device names are plain names in the long form.
      {L"Protol/aux.proto", L"C:\\work", L"\\\\?\\C:\\work\\Protol\\aux.proto"},
      {L"con", L"C:\\work", L"\\\\?\\C:\\work\\con"},
      // A drive.
      {L"D:/out/a.ts", L"C:\\work", L"\\\\?\\D:\\out\\a.ts"},
      {L"d:\\", L"C:\\work", L"\\\\?\\d:\\"},
      {L"/top/a", L"E:\\work", L"\\\\?\\E:\\top\\a"},   // the current drive's root
      {L"C:rel", L"C:\\work", L"\\\\?\\C:\\work\\rel"},  // the drive of the current folder
      {L"D:rel", L"C:\\work", L"\\\\?\\D:\\rel"},        // another drive: from its root
      // A share.
      {L"//server/share/dir/a.go", L"C:\\work", L"\\\\?\\UNC\\server\\share\\dir\\a.go"},
      {L"\\\\server\\share", L"C:\\work", L"\\\\?\\UNC\\server\\share\\"},
      {L"Protol/a.proto", L"\\\\server\\share\\work", L"\\\\?\\UNC\\server\\share\\work\\Protol\\a.proto"},
      {L"../../..", L"\\\\server\\share\\work", L"\\\\?\\UNC\\server\\share\\"},  // never above the share
      {L"/a", L"\\\\server\\share\\work", L"\\\\?\\UNC\\server\\share\\a"},
      // A current folder in the long form, and paths already in it.
      {L"a", L"\\\\?\\C:\\work", L"\\\\?\\C:\\work\\a"},
      {L"a", L"\\\\?\\UNC\\server\\share\\w", L"\\\\?\\UNC\\server\\share\\w\\a"},
      {L"\\\\?\\C:\\x\\..\\y", L"C:\\work", L"\\\\?\\C:\\x\\..\\y"},
      {L"\\\\.\\pipe\\name", L"C:\\work", L"\\\\.\\pipe\\name"},
      // No current folder to take a relative path from: as it is.
      {L"Protol", L"", L"Protol"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LongPath(c.path, c.current), c.long_form)
        << std::string(c.path.begin(), c.path.end()) << " in " << std::string(c.current.begin(), c.current.end());
  }
}

TEST(LongPath, APathPast260CharactersKeepsEveryPart) {
  std::wstring deep;
  for (int i = 0; i < 40; ++i) deep += L"folder" + std::to_wstring(i) + L"/";
  deep += L"Protocal_java/a.java";
  const std::wstring long_form = LongPath(deep, L"C:\\work");
  EXPECT_GT(long_form.size(), 260u);
  std::wstring expected = L"\\\\?\\C:\\work\\" + deep;
  for (wchar_t& c : expected) c = c == L'/' ? L'\\' : c;
  EXPECT_EQ(long_form, expected);
}

}  // namespace
}  // namespace platform
