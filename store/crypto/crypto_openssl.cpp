// The crypto seam over OpenSSL's libcrypto, for the native build.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "store/crypto/crypto.h"

namespace vellumark::crypto {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// OpenSSL counts lengths in int; larger buffers go through in slices of this size.
constexpr std::size_t kSliceBytes = 1u << 30;

// Feeds `aad` as associated data (output pointer null) or `in` to `out`, slice by slice.
template <typename Update>
bool UpdateInSlices(EVP_CIPHER_CTX* context, Update update, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t size) {
  while (size > 0) {
    const std::size_t slice = std::min(size, kSliceBytes);
    int written = 0;
    if (update(context, out, &written, in, static_cast<int>(slice)) != 1) return false;
    in += slice;
    if (out != nullptr) out += slice;
    size -= slice;
  }
  return true;
}

}  // namespace

bool RandomBytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t slice = std::min(out.size() - done, kSliceBytes);
    if (RAND_bytes(out.data() + done, static_cast<int>(slice)) != 1) return false;
    done += slice;
  }
  return true;
}

bool Pbkdf2HmacSha256(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                      std::span<std::uint8_t> out) {
  if (iterations == 0 || iterations > INT_MAX || out.empty() || out.size() > INT_MAX ||
      password.size() > INT_MAX || salt.size() > INT_MAX) {
    return false;
  }
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                           static_cast<int>(out.size()), out.data()) == 1;
}

bool Aes256GcmSeal(std::span<const std::uint8_t, kKeyBytes> key,
                   std::span<const std::uint8_t, kNonceBytes> nonce, std::span<const std::uint8_t> aad,
                   std::span<const std::uint8_t> plain, std::span<std::uint8_t> cipher,
                   std::span<std::uint8_t, kTagBytes> tag) {
  if (cipher.size() != plain.size()) return false;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  EVP_CIPHER_CTX* c = context.get();
  // The default GCM nonce length is 12 bytes, which is ours, so no IV-length control is needed.
  if (EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) return false;
  if (!UpdateInSlices(c, EVP_EncryptUpdate, aad.data(), nullptr, aad.size())) return false;
  if (!UpdateInSlices(c, EVP_EncryptUpdate, plain.data(), cipher.data(), plain.size())) return false;
  int final_bytes = 0;
  if (EVP_EncryptFinal_ex(c, cipher.data() + cipher.size(), &final_bytes) != 1) return false;
  return EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag.data()) == 1;
}

bool Aes256GcmOpen(std::span<const std::uint8_t, kKeyBytes> key,
                   std::span<const std::uint8_t, kNonceBytes> nonce, std::span<const std::uint8_t> aad,
                   std::span<const std::uint8_t> cipher, std::span<const std::uint8_t, kTagBytes> tag,
                   std::span<std::uint8_t> plain) {
  if (cipher.size() != plain.size()) return false;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  EVP_CIPHER_CTX* c = context.get();
  bool ok = EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1 &&
            UpdateInSlices(c, EVP_DecryptUpdate, aad.data(), nullptr, aad.size()) &&
            UpdateInSlices(c, EVP_DecryptUpdate, cipher.data(), plain.data(), cipher.size());
  if (ok) {
    // The control takes a non-const pointer but only reads the expected tag.
    std::uint8_t expected[kTagBytes];
    std::copy(tag.begin(), tag.end(), expected);
    int final_bytes = 0;
    ok = EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), expected) == 1 &&
         EVP_DecryptFinal_ex(c, plain.data() + plain.size(), &final_bytes) == 1;
  }
  // Plaintext of a forgery must never reach a caller that ignores the result.
  if (!ok) SecureWipe(plain.data(), plain.size());
  return ok;
}

void SecureWipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace vellumark::crypto
