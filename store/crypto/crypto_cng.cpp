// The crypto seam over Windows CNG (bcrypt), for the Windows build. Algorithm handles are opened
// once and kept for the whole run, since opening them is the expensive part of every call.

#include <windows.h>
// windows.h must come first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <climits>

#include "store/crypto/cng_pbkdf2.h"
#include "store/crypto/crypto.h"

namespace vellumark::crypto {
namespace {

// Output size of one HMAC-SHA256 finish, and so the length of each PBKDF2 block in the hash loop:
// a 64-byte key takes two blocks, and a 48-byte key takes one full block and half of a second.
constexpr std::size_t kSha256Bytes = 32;

// Owns one CNG algorithm provider for its lifetime, and copying is deleted so the provider is
// closed once. A failed open leaves get() returning null, and callers test for that instead of a
// status code.
class AlgorithmHandle {
 public:
  AlgorithmHandle(const wchar_t* algorithm, ULONG flags) {
    // Reset to null on failure so the destructor never closes a handle CNG did not hand out.
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags))) handle_ = nullptr;
  }
  ~AlgorithmHandle() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  AlgorithmHandle(const AlgorithmHandle&) = delete;
  AlgorithmHandle& operator=(const AlgorithmHandle&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// Owns a CNG key object. put() exposes the inner pointer for BCryptGenerateSymmetricKey to fill,
// and the destructor destroys the key only if that call set it.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (handle_ != nullptr) BCryptDestroyKey(handle_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  BCRYPT_KEY_HANDLE* put() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// Same ownership pattern for a hash object made by BCryptCreateHash; destroying it also releases
// the keyed HMAC state.
class HashHandle {
 public:
  HashHandle() = default;
  ~HashHandle() {
    if (handle_ != nullptr) BCryptDestroyHash(handle_);
  }
  HashHandle(const HashHandle&) = delete;
  HashHandle& operator=(const HashHandle&) = delete;
  BCRYPT_HASH_HANDLE* put() { return &handle_; }
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

// The provider handles of the run; a failed open leaves a null handle and every call using it fails.
struct Providers {
  // Members are built before this body runs, so aes is already open here. Switching the shared AES
  // provider to GCM once makes every key made from it a GCM key. If the switch fails,
  // aes_gcm_ready drops and AesGcm() hands out null rather than a provider left in another
  // chaining mode. The sizeof of the wide literal counts its terminating null.
  Providers() {
    if (aes.get() != nullptr && !BCRYPT_SUCCESS(BCryptSetProperty(
                                    aes.get(), BCRYPT_CHAINING_MODE,
                                    reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                    sizeof(BCRYPT_CHAIN_MODE_GCM), 0))) {
      aes_gcm_ready = false;
    }
  }
  AlgorithmHandle aes{BCRYPT_AES_ALGORITHM, 0};
  AlgorithmHandle hmac_sha256{BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG};
  bool aes_gcm_ready = true;

  // Sealing and opening reach the AES provider only through here, so a failed mode switch makes
  // them fail instead of running in the wrong mode.
  BCRYPT_ALG_HANDLE AesGcm() const { return aes_gcm_ready ? aes.get() : nullptr; }
};

// A function-local static is built on the first call, initialised thread-safely under C++11 rules,
// and kept until exit, so each provider is opened once per run.
const Providers& CachedProviders() {
  static const Providers providers;
  return providers;
}

// CNG takes non-const pointers for inputs it only reads.
PUCHAR In(const void* data) { return static_cast<PUCHAR>(const_cast<void*>(data)); }

// CNG lengths are ULONG, which is 32 bits on Windows, so the casts would truncate a larger size_t;
// callers refuse such sizes before casting.
bool FitsUlong(std::size_t size) { return size <= ULONG_MAX; }

// Makes a fresh key object from the 32 raw key bytes for each seal or open, and the caller's
// KeyHandle frees it on return. Fails when the GCM provider is unavailable.
bool MakeAesKey(std::span<const std::uint8_t, kKeyBytes> key, KeyHandle* handle) {
  const BCRYPT_ALG_HANDLE algorithm = CachedProviders().AesGcm();
  if (algorithm == nullptr) return false;
  // A null key object buffer lets CNG allocate, and on destroy wipe, the key schedule itself.
  return BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(algorithm, handle->put(), nullptr, 0, In(key.data()),
                                                   static_cast<ULONG>(key.size()), 0));
}

// Points the descriptor at the caller's buffers without copying them, so nonce, aad and tag must
// outlive the encrypt or decrypt call. Sealing has CNG write the tag through pbTag, and opening
// has it read the expected tag from there.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO AuthInfo(std::span<const std::uint8_t, kNonceBytes> nonce,
                                               std::span<const std::uint8_t> aad, std::uint8_t* tag) {
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  // The macro zeroes the structure and then sets the size and version fields that CNG checks,
  // which leaves the chaining fields unused for one-shot calls.
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = In(nonce.data());
  info.cbNonce = static_cast<ULONG>(nonce.size());
  // An empty span may carry any data pointer, so null is passed with the zero length.
  info.pbAuthData = aad.empty() ? nullptr : In(aad.data());
  info.cbAuthData = static_cast<ULONG>(aad.size());
  info.pbTag = tag;
  info.cbTag = static_cast<ULONG>(kTagBytes);
  return info;
}

}  // namespace

// An empty request succeeds without calling CNG. With a null algorithm handle, the
// system-preferred flag selects the default RNG.
bool RandomBytes(std::span<std::uint8_t> out) {
  if (out.empty()) return true;
  if (!FitsUlong(out.size())) return false;
  return BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

namespace cng {

// Checks the cached HMAC-SHA256 provider and the arguments, then hands the whole derivation to CNG
// in one call.
bool Pbkdf2ByDeriveKey(std::string_view password, std::span<const std::uint8_t> salt,
                       std::uint32_t iterations, std::span<std::uint8_t> out) {
  const BCRYPT_ALG_HANDLE prf = CachedProviders().hmac_sha256.get();
  if (prf == nullptr || iterations == 0 || out.empty() || !FitsUlong(out.size())) return false;
  return BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(prf, In(password.data()), static_cast<ULONG>(password.size()),
                                              In(salt.data()), static_cast<ULONG>(salt.size()), iterations,
                                              out.data(), static_cast<ULONG>(out.size()), 0));
}

// For each block i, counting from 1, U1 = HMAC(password, salt || i), and each later U =
// HMAC(password, previous U); all U values are XORed into T. The output is the first bytes of T1
// T2 and so on. Example: a 40-byte output takes all of block 1 and the first 8 bytes of block 2.
bool Pbkdf2ByHashLoop(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                      std::span<std::uint8_t> out) {
  const BCRYPT_ALG_HANDLE prf = CachedProviders().hmac_sha256.get();
  if (prf == nullptr || iterations == 0 || out.empty()) return false;
  // One HMAC object keyed once; the reusable flag resets it to the keyed state after each finish,
  // which saves re-keying 1.2 million times per derivation.
  HashHandle hmac;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(prf, hmac.put(), nullptr, 0, In(password.data()),
                                       static_cast<ULONG>(password.size()), BCRYPT_HASH_REUSABLE_FLAG))) {
    return false;
  }
  std::array<std::uint8_t, kSha256Bytes> u{};
  std::array<std::uint8_t, kSha256Bytes> t{};
  bool ok = true;
  std::size_t done = 0;
  for (std::uint32_t block = 1; ok && done < out.size(); ++block) {
    // The block index is appended as four big-endian bytes, so block 1 adds 00 00 00 01.
    const std::uint8_t index[4] = {static_cast<std::uint8_t>(block >> 24),
                                   static_cast<std::uint8_t>(block >> 16),
                                   static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
    // An empty salt is not hashed at all. Because the object returns to its keyed state after each
    // finish, every block starts from a fresh HMAC.
    ok = (salt.empty() ||
          BCRYPT_SUCCESS(BCryptHashData(hmac.get(), In(salt.data()), static_cast<ULONG>(salt.size()), 0))) &&
         BCRYPT_SUCCESS(BCryptHashData(hmac.get(), In(index), sizeof(index), 0)) &&
         BCRYPT_SUCCESS(BCryptFinishHash(hmac.get(), u.data(), static_cast<ULONG>(u.size()), 0));
    // T starts as U1; with one iteration the inner loop does not run, so the block is just U1.
    t = u;
    // Hashing u and then finishing into u works because BCryptHashData has consumed u before the
    // finish overwrites it. The ok test stops the loop at the first failure.
    for (std::uint32_t round = 1; ok && round < iterations; ++round) {
      ok = BCRYPT_SUCCESS(BCryptHashData(hmac.get(), u.data(), static_cast<ULONG>(u.size()), 0)) &&
           BCRYPT_SUCCESS(BCryptFinishHash(hmac.get(), u.data(), static_cast<ULONG>(u.size()), 0));
      for (std::size_t i = 0; i < t.size(); ++i) t[i] ^= u[i];
    }
    // The last block is cut to what is left: a 48-byte output takes 32 bytes from block 1 and 16
    // from block 2.
    const std::size_t take = std::min(t.size(), out.size() - done);
    std::copy_n(t.begin(), take, out.begin() + done);
    done += take;
  }
  // The intermediate values are wiped whether or not the derivation succeeded. On failure the
  // partial output is wiped too, so a caller that ignores false sees zeros.
  SecureWipe(u.data(), u.size());
  SecureWipe(t.data(), t.size());
  if (!ok) SecureWipe(out.data(), out.size());
  return ok;
}

}  // namespace cng

// The seam always uses CNG's own derivation, and the hash loop stays reachable only through its
// own name.
bool Pbkdf2HmacSha256(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                      std::span<std::uint8_t> out) {
  return cng::Pbkdf2ByDeriveKey(password, salt, iterations, out);
}

// Mismatched sizes are refused before CNG is touched. A new key per call leaves the cached
// provider as the only shared state.
bool Aes256GcmSeal(std::span<const std::uint8_t, kKeyBytes> key,
                   std::span<const std::uint8_t, kNonceBytes> nonce, std::span<const std::uint8_t> aad,
                   std::span<const std::uint8_t> plain, std::span<std::uint8_t> cipher,
                   std::span<std::uint8_t, kTagBytes> tag) {
  if (cipher.size() != plain.size() || !FitsUlong(plain.size()) || !FitsUlong(aad.size())) return false;
  KeyHandle handle;
  if (!MakeAesKey(key, &handle)) return false;
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = AuthInfo(nonce, aad, tag.data());
  ULONG written = 0;
  // With empty plaintext, null buffers of length zero still yield a tag over the aad, which the
  // empty-entry path of Aes256GcmOpen relies on.
  return BCRYPT_SUCCESS(BCryptEncrypt(handle.get(), plain.empty() ? nullptr : In(plain.data()),
                                      static_cast<ULONG>(plain.size()), &info, nullptr, 0,
                                      cipher.empty() ? nullptr : cipher.data(),
                                      static_cast<ULONG>(cipher.size()), &written, 0)) &&
         written == plain.size();
}

bool Aes256GcmOpen(std::span<const std::uint8_t, kKeyBytes> key,
                   std::span<const std::uint8_t, kNonceBytes> nonce, std::span<const std::uint8_t> aad,
                   std::span<const std::uint8_t> cipher, std::span<const std::uint8_t, kTagBytes> tag,
                   std::span<std::uint8_t> plain) {
  // A size mismatch returns false before anything is written, so plain is left unwiped on this
  // path only.
  if (cipher.size() != plain.size() || !FitsUlong(cipher.size()) || !FitsUlong(aad.size())) return false;
  if (cipher.empty()) {
    // Wine's BCryptDecrypt accepts any tag when there is no ciphertext, so an empty entry is checked
    // by computing its tag and comparing; that is exactly what GCM decryption does for empty input.
    std::array<std::uint8_t, kTagBytes> expected{};
    if (!Aes256GcmSeal(key, nonce, aad, {}, {}, expected)) return false;
    // The XOR of every byte pair is ORed together, so all 16 bytes are compared instead of
    // stopping at the first one that differs.
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < kTagBytes; ++i) difference |= static_cast<std::uint8_t>(expected[i] ^ tag[i]);
    return difference == 0;
  }
  // ok stays false if the key cannot be made, so the wipe below also covers that path.
  bool ok = false;
  KeyHandle handle;
  if (MakeAesKey(key, &handle)) {
    // CNG reads the expected tag through the non-const pbTag field, so In casts away const here.
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = AuthInfo(nonce, aad, In(tag.data()));
    ULONG written = 0;
    ok = BCRYPT_SUCCESS(BCryptDecrypt(handle.get(), In(cipher.data()), static_cast<ULONG>(cipher.size()),
                                      &info, nullptr, 0, plain.data(), static_cast<ULONG>(plain.size()),
                                      &written, 0)) &&
         written == cipher.size();
  }
  // Plaintext of a forgery must never reach a caller that ignores the result.
  if (!ok) SecureWipe(plain.data(), plain.size());
  return ok;
}

// Null or empty ranges are skipped, so callers may wipe any span, including an empty one.
void SecureWipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) SecureZeroMemory(data, size);
}

}  // namespace vellumark::crypto
