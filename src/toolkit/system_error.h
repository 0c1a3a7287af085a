// The system's own wording of an error code, and the errors that carry it to the user whole.
//
// The program's own texts are code page 936, but what the system says (FormatMessageW's
// wording, in the display language the user chose) and the paths it names are UTF-16 and may be
// in any script: Korean, Arabic, Thai. Squeezed through code page 936 they would reach the
// user as "?". So an error raised here keeps its whole text in UTF-16 beside the code page 936
// one that AppError carries for the logic, and the exception report shows the whole one.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "seams.h"

namespace dorvane {

// The system's text for error `code`, without its trailing blanks, line ends and full stop, as
// the system gave it.
std::wstring SystemErrorWide(DWORD code);
// The same in code page 936, as far as it can hold it: for comparing with an AppError's what().
std::string SystemErrorText(DWORD code);

// An error text put together from the program's own pieces (code page 936) and the system's
// (UTF-16, kept whole).
class ReportText {
 public:
  ReportText& Own(std::string_view cp936);
  ReportText& System(std::wstring_view text);
  const std::wstring& Whole() const { return whole_; }
  // The system's pieces as code page 936 holds them.
  const std::string& Cp936() const { return cp936_; }

 private:
  std::wstring whole_;
  std::string cp936_;
};

// An error whose whole text is kept in UTF-16; the exception report shows that one.
class WholeText {
 public:
  virtual ~WholeText() = default;
  const std::wstring& Shown() const { return shown_; }

 protected:
  explicit WholeText(std::wstring shown) : shown_(std::move(shown)) {}

 private:
  std::wstring shown_;
};

// AppError (or FileNotFound) with its whole text: the logic catches and passes it on as the
// class it knows, and the report finds the whole text through WholeText.
template <class Base>
class SystemError final : public Base, public WholeText {
 public:
  explicit SystemError(const ReportText& text) : Base(text.Cp936()), WholeText(text.Whole()) {}
};

// The error for a failed call that set `code`: the system's text alone.
SystemError<AppError> ErrorOfCode(DWORD code);

}  // namespace dorvane
