#include "maintenance/database_password.h"

#include "store/crypto/crypto.h"

namespace vellumark::maintenance {

void WipeText(std::string& text) {
  // The whole buffer, not just the text: a shorter text may sit in front of an older, longer one.
  // Growing to the capacity never reallocates, and makes every byte of it ours to overwrite.
  text.resize(text.capacity());
  crypto::SecureWipe(text.data(), text.size());
  text.clear();
}

DatabasePassword::~DatabasePassword() { WipeText(text_); }

void DatabasePassword::Replace(std::string& typed) {
  WipeText(text_);
  // Into the wiped buffer; should it be too small, the old one is released already wiped.
  text_.assign(typed);
  WipeText(typed);
}

}  // namespace vellumark::maintenance
