// The run's database password: the one copy kept, every earlier text overwritten.

#include "maintenance/database_password.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumark::maintenance {
namespace {

// Whether any byte of the string's buffer, up to its capacity, is not zero. Read in place: growing
// the string to look would write zeros of its own.
bool BufferHoldsAnything(const std::string& text) {
  const char* bytes = text.data();
  for (std::size_t i = 0; i < text.capacity(); ++i) {
    if (bytes[i] != '\0') return true;
  }
  return false;
}

TEST(WipeTextTest, OverwritesTheWholeBufferShortAndLong) {
  for (std::string text : {std::string("short"), std::string(300, 'p')}) {
    text.resize(2);  // the old bytes stay behind the new end
    WipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(BufferHoldsAnything(text));
  }
}

TEST(DatabasePasswordTest, ReplaceKeepsOneCopyAndWipesTheTypedText) {
  DatabasePassword password;
  EXPECT_TRUE(password.empty());
  for (const char* next :
       {"first secret", "a much longer second secret that leaves the short buffer", "", "x"}) {
    std::string typed = next;
    password.Replace(typed);
    EXPECT_EQ(password.text(), next);
    EXPECT_TRUE(typed.empty());
    EXPECT_FALSE(BufferHoldsAnything(typed)) << "the typed text must not linger: " << next;
  }
}

}  // namespace
}  // namespace vellumark::maintenance
