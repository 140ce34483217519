// Known-answer and tamper tests of the crypto seam. The same file runs against OpenSSL natively and
// against CNG under Wine: both passing the same published vectors is what lets a table written by one
// build open in the other.

#include "store/crypto/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#ifdef _WIN32
#include "store/crypto/cng_pbkdf2.h"
#endif

namespace vellumark::crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns lowercase hex into bytes, two characters per byte. Example: "ff" gives 15 << 4 | 15 = 255.
// A trailing odd character is dropped, and uppercase or non-hex characters are not checked, so
// every vector must be written in lowercase.
Bytes FromHex(std::string_view hex) {
  auto nibble = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    return static_cast<std::uint8_t>(c - 'a' + 10);
  };
  Bytes out;
  // Testing i + 1 against the size keeps the pair read inside the string, and an empty string
  // yields no bytes.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return out;
}

// Copies the text's bytes as they are, with no terminator; salts and aad are built this way.
Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One published GCM case as lowercase hex strings, where an empty string stands for an empty
// field.
struct GcmVector {
  const char* name;
  const char* key;
  const char* nonce;
  const char* aad;
  const char* plain;
  const char* cipher;
  const char* tag;
};

// AES-256 vectors from the GCM proposal (test cases 13 to 16) and from NIST's gcmEncryptExtIV256 set.
const GcmVector kGcmVectors[] = {
    {"EmptyZeroKey", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"OneZeroBlock", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"FourBlocksNoAad", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888", "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"PartialBlockWithAad", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
    {"NistEmpty", "b52c505a37d78eda5dd34f20c22540ea1b58963cf8e5bf8ffa85f9f2492505b4",
     "516c33929df5a3284ff463d7", "", "", "", "bdc1ac884d332457a1d2664f168c76f0"},
    {"NistAadOnly", "78dc4e0aaf52d935c3c01eea57428f00ca1fd475f5da86a49c8dd73d68c8e223",
     "d79cf22d504cc793c3fb6c8a", "b96baa8c1c75a671bfb2d08d06be5f36", "", "",
     "3e5d486aa2e30b22e040b85723a06e76"},
    {"NistOneBlock", "31bdadd96698c204aa9ce1448ea94ae1fb4a9a0b3c9d773b51bb1822666b8f22",
     "0d18e06c7c725ac9e362e1ce", "", "2db5168e932556f8089a0622981d017d", "fa4362189661d163fcd6a56d8bf0405a",
     "d636ac1bbedd5cc3ee727dc2ab4a9489"},
};

// Decodes every field once. The fixed-extent spans below expect the key, nonce and tag to hold
// exactly 32, 12 and 16 bytes.
struct GcmInputs {
  explicit GcmInputs(const GcmVector& v)
      : key(FromHex(v.key)),
        nonce(FromHex(v.nonce)),
        aad(FromHex(v.aad)),
        plain(FromHex(v.plain)),
        cipher(FromHex(v.cipher)),
        tag(FromHex(v.tag)) {}
  std::span<const std::uint8_t, kKeyBytes> Key() const {
    return std::span<const std::uint8_t, kKeyBytes>(key);
  }
  std::span<const std::uint8_t, kNonceBytes> Nonce() const {
    return std::span<const std::uint8_t, kNonceBytes>(nonce);
  }
  std::span<const std::uint8_t, kTagBytes> Tag() const {
    return std::span<const std::uint8_t, kTagBytes>(tag);
  }
  // Fields are public so the tamper test can alter its own copy before opening.
  Bytes key, nonce, aad, plain, cipher, tag;
};

class GcmKnownAnswer : public testing::TestWithParam<GcmVector> {};

// Both outputs are prefilled with 0xAA, so bytes that sealing leaves unwritten cannot match the
// published values by chance.
TEST_P(GcmKnownAnswer, SealGivesPublishedCipherAndTag) {
  const GcmInputs in(GetParam());
  Bytes cipher(in.plain.size(), 0xAA);
  Bytes tag(kTagBytes, 0xAA);
  ASSERT_TRUE(
      Aes256GcmSeal(in.Key(), in.Nonce(), in.aad, in.plain, cipher, std::span<std::uint8_t, kTagBytes>(tag)));
  EXPECT_EQ(cipher, in.cipher);
  EXPECT_EQ(tag, in.tag);
}

// One buffer serves as both plain and cipher, which is the aliasing the seal contract allows.
TEST_P(GcmKnownAnswer, SealInPlaceGivesTheSame) {
  const GcmInputs in(GetParam());
  Bytes buffer = in.plain;
  Bytes tag(kTagBytes);
  ASSERT_TRUE(
      Aes256GcmSeal(in.Key(), in.Nonce(), in.aad, buffer, buffer, std::span<std::uint8_t, kTagBytes>(tag)));
  EXPECT_EQ(buffer, in.cipher);
  EXPECT_EQ(tag, in.tag);
}

// The plaintext buffer is prefilled with 0xAA, so only bytes that the open actually writes can
// match.
TEST_P(GcmKnownAnswer, OpenRecoversPlaintext) {
  const GcmInputs in(GetParam());
  Bytes plain(in.cipher.size(), 0xAA);
  ASSERT_TRUE(Aes256GcmOpen(in.Key(), in.Nonce(), in.aad, in.cipher, in.Tag(), plain));
  EXPECT_EQ(plain, in.plain);
}

// Every way a stored entry can be altered must fail authentication and leave no plaintext behind.
enum class Tamper { kFlipCipherByte, kFlipTagBit, kExtraAadByte, kFlipAadByte, kOtherKey, kOtherNonce };

// Pairs an alteration with the name that SCOPED_TRACE reports when that alteration passes wrongly.
struct TamperCase {
  const char* name;
  Tamper tamper;
};

const TamperCase kTamperCases[] = {
    {"FlipCipherByte", Tamper::kFlipCipherByte},
    {"FlipTagBit", Tamper::kFlipTagBit},
    {"ExtraAadByte", Tamper::kExtraAadByte},
    {"FlipAadByte", Tamper::kFlipAadByte},
    {"OtherKey", Tamper::kOtherKey},
    {"OtherNonce", Tamper::kOtherNonce},
};

// Each alteration starts from a fresh decode of the vector, so alterations never pile up. Flipping
// a cipher byte or an aad byte is skipped for vectors that have none, while an extra aad byte
// works even on empty aad. For empty vectors under CNG, these cases run through the computed-tag
// comparison rather than BCryptDecrypt.
TEST_P(GcmKnownAnswer, EveryAlterationFailsAndLeavesNoPlaintext) {
  for (const TamperCase& c : kTamperCases) {
    SCOPED_TRACE(c.name);
    GcmInputs in(GetParam());
    switch (c.tamper) {
      case Tamper::kFlipCipherByte:
        if (in.cipher.empty()) continue;
        // Flips a middle byte: index 8 of a 16-byte cipher.
        in.cipher[in.cipher.size() / 2] ^= 0x01;
        break;
      case Tamper::kFlipTagBit:
        // Flips the top bit of the last tag byte.
        in.tag[kTagBytes - 1] ^= 0x80;
        break;
      case Tamper::kExtraAadByte:
        in.aad.push_back(0x00);
        break;
      case Tamper::kFlipAadByte:
        if (in.aad.empty()) continue;
        in.aad[0] ^= 0x01;
        break;
      case Tamper::kOtherKey:
        in.key[0] ^= 0x01;
        break;
      case Tamper::kOtherNonce:
        in.nonce[kNonceBytes - 1] ^= 0x01;
        break;
    }
    // Prefilled with 0xAA so the check below proves the failed open zeroed the buffer rather than
    // leaving it untouched.
    Bytes plain(in.cipher.size(), 0xAA);
    EXPECT_FALSE(Aes256GcmOpen(in.Key(), in.Nonce(), in.aad, in.cipher, in.Tag(), plain));
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

// The lambda names each instance after its vector, for example
// Published/GcmKnownAnswer.OpenRecoversPlaintext/NistOneBlock.
INSTANTIATE_TEST_SUITE_P(Published, GcmKnownAnswer, testing::ValuesIn(kGcmVectors),
                         [](const testing::TestParamInfo<GcmVector>& info) { return info.param.name; });

// Uses the 64-byte FourBlocksNoAad case: a 63-byte cipher buffer for sealing and a 65-byte plain
// buffer for opening must both be refused.
TEST(Gcm, MismatchedBufferSizesAreRefused) {
  const GcmInputs in(kGcmVectors[2]);
  Bytes short_cipher(in.plain.size() - 1);
  Bytes tag(kTagBytes);
  EXPECT_FALSE(Aes256GcmSeal(in.Key(), in.Nonce(), in.aad, in.plain, short_cipher,
                             std::span<std::uint8_t, kTagBytes>(tag)));
  Bytes long_plain(in.cipher.size() + 1);
  EXPECT_FALSE(Aes256GcmOpen(in.Key(), in.Nonce(), in.aad, in.cipher, in.Tag(), long_plain));
}

TEST(Gcm, LargeBufferRoundTrips) {
  // Several megabytes cross any internal slicing and fill many counter blocks.
  Bytes key(kKeyBytes), nonce(kNonceBytes);
  // A random key and nonce each run mean the test checks the round trip, not fixed output bytes.
  ASSERT_TRUE(RandomBytes(key));
  ASSERT_TRUE(RandomBytes(nonce));
  // 3 MiB plus 7 bytes ends in a partial 16-byte block of 7 bytes.
  Bytes plain(3 * 1024 * 1024 + 7);
  // A varying byte pattern, so bytes returned in the wrong place would change the comparison.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const Bytes aad = FromText("entry 42");
  Bytes cipher(plain.size()), tag(kTagBytes), back(plain.size());
  const std::span<const std::uint8_t, kKeyBytes> k(key);
  const std::span<const std::uint8_t, kNonceBytes> n(nonce);
  // Seals and opens with the same aad, so authentication covers associated data on the large path
  // as well.
  ASSERT_TRUE(Aes256GcmSeal(k, n, aad, plain, cipher, std::span<std::uint8_t, kTagBytes>(tag)));
  EXPECT_NE(cipher, plain);
  ASSERT_TRUE(Aes256GcmOpen(k, n, aad, cipher, std::span<const std::uint8_t, kTagBytes>(tag), back));
  EXPECT_EQ(back, plain);
}

struct Pbkdf2Vector {
  const char* name;
  const char* password;
  const char* salt;
  std::uint32_t iterations;
  std::size_t length;  // a prefix of the published key: PBKDF2 output blocks do not depend on the length
  const char* key;
};

// RFC 7914, section 11.
constexpr const char* kPasswdSalt1 =
    "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
    "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783";
constexpr const char* kPasswordNaCl80000 =
    "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
    "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d";

// Four entries cut the same 64-byte key: 64 bytes is two SHA-256 blocks, 32 is one, 48 is one and
// a half, and 5 is part of the first. Together they cover each case of the hash loop's final copy.
// ManyIterations runs its inner loop 79999 times per block.
const Pbkdf2Vector kPbkdf2Vectors[] = {
    {"TwoBlocks", "passwd", "salt", 1, 64, kPasswdSalt1},
    {"OneBlock", "passwd", "salt", 1, 32, kPasswdSalt1},
    {"BlockAndAHalf", "passwd", "salt", 1, 48, kPasswdSalt1},
    {"ShortKey", "passwd", "salt", 1, 5, kPasswdSalt1},
    {"ManyIterations", "Password", "NaCl", 80000, 64, kPasswordNaCl80000},
};

using Derive = bool (*)(std::string_view, std::span<const std::uint8_t>, std::uint32_t,
                        std::span<std::uint8_t>);

struct Deriver {
  const char* name;
  Derive derive;
};

// The seam's choice, and on Windows both CNG ways, so that either can be chosen safely.
const Deriver kDerivers[] = {
    {"Seam", &Pbkdf2HmacSha256},
#ifdef _WIN32
    {"CngDeriveKey", &cng::Pbkdf2ByDeriveKey},
    {"CngHashLoop", &cng::Pbkdf2ByHashLoop},
#endif
};

// Every deriver is run on every vector, and the trace names both, for example
// "CngHashLoop/BlockAndAHalf".
TEST(Pbkdf2, PublishedVectors) {
  for (const Deriver& d : kDerivers) {
    for (const Pbkdf2Vector& v : kPbkdf2Vectors) {
      SCOPED_TRACE(std::string(d.name) + "/" + v.name);
      Bytes expected = FromHex(v.key);
      // The published 64-byte key is cut to v.length to get the expected prefix.
      expected.resize(v.length);
      // Prefilled with 0xAA so that bytes the derivation leaves unwritten show up as a mismatch.
      Bytes out(v.length, 0xAA);
      ASSERT_TRUE(d.derive(v.password, FromText(v.salt), v.iterations, out));
      EXPECT_EQ(out, expected);
    }
  }
}

// Both refusals are asked of every deriver, including the hash loop, which makes its own checks.
TEST(Pbkdf2, RefusesZeroIterationsAndEmptyOutput) {
  for (const Deriver& d : kDerivers) {
    SCOPED_TRACE(d.name);
    Bytes out(32);
    EXPECT_FALSE(d.derive("passwd", FromText("salt"), 0, out));
    Bytes none;
    EXPECT_FALSE(d.derive("passwd", FromText("salt"), 1, none));
  }
}

TEST(Pbkdf2, PasswordBytesArePassedThroughUnchanged) {
  // Passwords are code page 936 bytes; a change of one byte, or a zero byte inside, must change the key.
  const Bytes salt = FromText("NaCl");
  // The explicit length 4 keeps the embedded zero byte that a C-string constructor would cut off.
  // The fourth entry is the first two bytes of the first, so a derivation that stopped at the zero
  // would give the third and fourth entries the same key.
  const std::string passwords[] = {std::string("\xc3\xdc\xc2\xeb"), std::string("\xc3\xdc\xc2\xec"),
                                   std::string("\xc3\xdc\0\xeb", 4), std::string("\xc3\xdc", 2)};
  std::vector<Bytes> keys;
  for (const std::string& p : passwords) {
    Bytes out(kKeyBytes);
    // Two iterations keep the test quick while still running the iteration loop.
    ASSERT_TRUE(Pbkdf2HmacSha256(p, salt, 2, out));
    keys.push_back(out);
  }
  // Compares every pair, which is six pairs for four keys.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " vs " << j;
  }
}

TEST(RandomBytes, TwoDrawsDifferAndAreNotZero) {
  // 33 is not a multiple of 16, and 4096 spans many 16-byte blocks.
  for (std::size_t size : {std::size_t{16}, std::size_t{33}, std::size_t{4096}}) {
    SCOPED_TRACE(size);
    Bytes a(size, 0), b(size, 0);
    ASSERT_TRUE(RandomBytes(a));
    ASSERT_TRUE(RandomBytes(b));
    EXPECT_NE(a, b);
    EXPECT_FALSE(std::all_of(a.begin(), a.end(), [](std::uint8_t x) { return x == 0; }));
  }
}

// Wipes bytes 8 to 47 of a 64-byte buffer filled with 0x5C. The bytes on both sides must keep
// 0x5C, showing the wipe neither stops short nor overruns.
TEST(SecureWipe, ClearsEveryByteAndOnlyThose) {
  Bytes buffer(64, 0x5C);
  SecureWipe(buffer.data() + 8, 40);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], (i >= 8 && i < 48) ? 0 : 0x5C) << i;
  }
}

}  // namespace
}  // namespace vellumark::crypto
