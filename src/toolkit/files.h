// The logic's file system on Windows: the reader (text_reader.h) and the safe save (safe_save.h)
// behind the seam of seams.h, whose paths are UTF-8.
#pragma once

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "seams.h"

namespace dorvane {

class Win32FileSystem : public FileSystem {
 public:
  std::string ReadAll(const std::string& path) override;
  void WriteAll(const std::string& path, std::string_view bytes) override;
  void WriteAfterTextList(const std::string& path, const std::string& earlier,
                          std::string_view bytes) override;
  void WriteAllThen(const std::string& path, std::string_view bytes,
                    std::string_view then) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<FileStamp> Stamp(const std::string& path) override;
  bool AppendIfUnchanged(const std::string& path, const FileStamp& known,
                         std::string_view bytes) override;

 private:
  // Removes this program's temporary files that an earlier run left in `folder`, at the first
  // successful save there.
  void RemoveLeftTemporariesOnce(const std::wstring& folder);
  std::set<std::wstring> swept_;
};

}  // namespace dorvane
