#pragma once
// The database password of a run: one text that opens both tables and encrypts them. It lives only
// here, in memory; every text it held is overwritten when it is replaced and when it goes.

#include <string>
#include <string_view>

namespace vellumark::maintenance {

// Overwrites every byte of the string's buffer, then empties it.
void WipeText(std::string& text);

class DatabasePassword {
 public:
  DatabasePassword() = default;
  ~DatabasePassword();
  DatabasePassword(const DatabasePassword&) = delete;
  DatabasePassword& operator=(const DatabasePassword&) = delete;

  std::string_view text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // Takes `typed` as the new password and wipes both the old password and `typed`, so the only copy
  // left is this one.
  void Replace(std::string& typed);
  void Clear() { WipeText(text_); }

 private:
  std::string text_;
};

}  // namespace vellumark::maintenance
