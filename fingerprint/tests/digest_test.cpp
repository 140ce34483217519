// MD5 and the digest object: RFC 1321's suite, an independent MD5 over random inputs fed in pieces
// of every awkward size, and the text form of a digest.

#include "fingerprint/digest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include "fingerprint/md5.h"
#include "fingerprint/tests/md5_oracle.h"
#include "fingerprint/tests/test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellumark::fingerprint {
namespace {

// Pairs an input text with the 32-character lowercase hex MD5 expected for it.
struct KnownDigest {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
constexpr KnownDigest kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321SuiteByTextAndByteDigest) {
  for (const auto& known : kRfc1321Suite) {
    SCOPED_TRACE(known.input);
    EXPECT_EQ(TextDigest(known.input), known.digest);
    EXPECT_EQ(BytesDigest(known.input), known.digest);
  }
}

TEST(Md5, Rfc1321SuiteFedOneByteAtATime) {
  for (const auto& known : kRfc1321Suite) {
    SCOPED_TRACE(known.input);
    Digest digest;
    // Feeds single bytes up to the terminating zero, so the empty input adds nothing and the
    // finished digest is that of no bytes.
    for (const char* p = known.input; *p != '\0'; ++p) digest.AddMemory(p, 1);
    digest.Finish();
    EXPECT_EQ(digest.Text(), known.digest);
  }
}

// Lengths around the block and padding boundaries (55/56 decide whether the length fits the last
// block), fed whole and in pieces that straddle blocks differently.
TEST(Md5, AgreesWithIndependentMd5AcrossBoundariesAndPieces) {
  // 55 bytes plus the 0x80 marker still leave 8 bytes for the length in one 64-byte block (55 + 1
  // + 8 = 64); 56 bytes do not, and force a second padding block.
  const std::size_t lengths[] = {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65536, 99999};
  // A piece of 0 stands for feeding the whole input in one call; the rest cut it into pieces
  // smaller than, equal to and larger than a 64-byte block.
  const std::size_t pieces[] = {0, 1, 3, 55, 63, 64, 65, 4096};
  // Each length draws its input with its own seed.
  std::uint32_t seed = 1;
  for (std::size_t length : lengths) {
    const std::string input = testing::RandomBytes(length, seed++);
    const auto expected = testing::OracleMd5Text(input);
    ASSERT_TRUE(expected.has_value()) << "the independent MD5 is not available";
    for (std::size_t piece : pieces) {
      SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " + std::to_string(piece));
      Digest digest;
      if (piece == 0) {
        digest.AddBytes(input);
      } else {
        // substr clips the last piece at the end: length 57 in pieces of 55 is fed as 55 bytes,
        // then 2.
        for (std::size_t offset = 0; offset < input.size(); offset += piece) {
          digest.AddBytes(std::string_view(input).substr(offset, piece));
        }
      }
      digest.Finish();
      EXPECT_EQ(digest.Text(), *expected);
    }
  }
}

TEST(Md5, AgreesWithIndependentMd5OnRandomInputs) {
  // A fixed seed makes the 300 lengths, piece sizes and input seeds the same on every run.
  std::mt19937 generator(20261211);
  for (int round = 0; round < 300; ++round) {
    const std::size_t length = generator() % 5000;
    // Lengths fall in 0..4999 and pieces in 0..199; the piece size goes only to the independent
    // MD5, while BytesDigest takes the input whole.
    const std::size_t piece = generator() % 200;
    const std::string input = testing::RandomBytes(length, generator());
    const auto expected = testing::OracleMd5Text(input, piece);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(BytesDigest(input), *expected) << "length " << length;
  }
}

TEST(DigestObject, TextIsEmptyUntilFinishedAndAfterRestart) {
  Digest digest;
  digest.AddText("abc");
  EXPECT_EQ(digest.Text(), "");
  digest.Finish();
  EXPECT_EQ(digest.Text(), "900150983cd24fb0d6963f7d28e17f72");
  // Start begins a new message and drops the finished text, so finishing right after gives the
  // digest of no bytes.
  digest.Start();
  EXPECT_EQ(digest.Text(), "");
  digest.Finish();
  EXPECT_EQ(digest.Text(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(DigestObject, CopyTakenMidwayContinuesOnItsOwn) {
  Digest original;
  original.AddText("message ");
  // The copy takes the buffered state after "message ", and from here the two objects diverge: one
  // finishes "message digest", the other "message abc".
  Digest copy = original;
  original.AddText("digest");
  copy.AddText("abc");
  original.Finish();
  copy.Finish();
  EXPECT_EQ(original.Text(), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(copy.Text(), TextDigest("message abc"));
  // A copy of a finished object carries its text.
  Digest finished_copy = original;
  EXPECT_EQ(finished_copy.Text(), original.Text());
}

TEST(DigestObject, EmptyPiecesFeedNothing) {
  Digest digest;
  digest.AddText("a");
  digest.AddBytes("");
  digest.AddText("");
  // Expects a null pointer with length zero to be accepted and to add nothing.
  digest.AddMemory(nullptr, 0);
  digest.Finish();
  EXPECT_EQ(digest.Text(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(DigestText, TwoLowercaseDigitsPerByteInOrder) {
  struct Case {
    std::uint8_t bytes[16];
    const char* text;
  };
  // The first case's {0} zero-fills all 16 bytes; the second puts every digit from 0 to f in both
  // the high and the low place of a byte.
  const Case cases[] = {
      {{0}, "00000000000000000000000000000000"},
      {{0x01, 0x0f, 0x10, 0xab, 0xcd, 0xef, 0xff, 0x7f, 0x80, 0x09, 0x90, 0, 0, 0, 0, 0x0a},
       "010f10abcdefff7f800990000000000a"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestText(c.bytes), c.text);
}

TEST(Md5Context, LayoutIsTheSystemOne) {
  // Pins an 8-byte bit count, 16 bytes of state (8..24), a 64-byte buffer (24..88) and then the
  // digest.
  EXPECT_EQ(offsetof(Md5Context, bit_count), 0u);
  EXPECT_EQ(offsetof(Md5Context, state), 8u);
  EXPECT_EQ(offsetof(Md5Context, buffer), 24u);
  EXPECT_EQ(offsetof(Md5Context, digest), 88u);
}

#ifdef _WIN32
// The context is handed back and forth between our functions and the system's midway through a
// message; only an identical layout gives the right digest.
TEST(Md5Context, InterchangeableWithCryptdll) {
  using Fn = void(WINAPI*)(Md5Context*);
  using UpdateFn = void(WINAPI*)(Md5Context*, const unsigned char*, unsigned int);
  // The test fails rather than skips when cryptdll.dll or its MD5Update and MD5Final exports
  // cannot be found.
  HMODULE library = LoadLibraryW(L"cryptdll.dll");
  ASSERT_NE(library, nullptr);
  auto update = reinterpret_cast<UpdateFn>(reinterpret_cast<void*>(GetProcAddress(library, "MD5Update")));
  auto final = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, "MD5Final")));
  ASSERT_NE(update, nullptr);
  ASSERT_NE(final, nullptr);
  const std::string input = testing::RandomBytes(1000, 7);
  Md5Context context;
  Md5Init(&context);
  // Bytes 0..100 and 600..1000 go through our Md5Update, bytes 100..600 through the system's, and
  // the system finishes; a context laid out differently would give a different digest.
  Md5Update(&context, input.data(), 100);
  update(&context, reinterpret_cast<const unsigned char*>(input.data()) + 100, 500);
  Md5Update(&context, input.data() + 600, 400);
  final(&context);
  // MD5Final leaves its result in context.digest, which is compared in text form with the
  // independent MD5 of all 1000 bytes.
  EXPECT_EQ(DigestText(context.digest), *testing::OracleMd5Text(input));
}
#endif

}  // namespace
}  // namespace vellumark::fingerprint
