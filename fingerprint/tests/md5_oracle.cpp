/*
 * Computes a reference MD5 as lowercase hex with a digest that lives outside the program:
 * OpenSSL's EVP interface on POSIX, or MD5Init, MD5Update and MD5Final looked up in cryptdll.dll
 * on Windows. Both paths split the input through FeedInPieces, so tests can check that feeding in
 * pieces gives the same digest as feeding it whole, and both turn the digest bytes into text with
 * Hex. A library, lookup or digest step that fails yields nullopt instead of a text.
 */
#include "fingerprint/tests/md5_oracle.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <openssl/evp.h>
#endif

namespace vellumark::fingerprint::testing {
namespace {

// Each byte becomes two characters, high nibble first, so the byte 0xa3 gives "a3".
std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

template <typename Feed>
void FeedInPieces(std::string_view bytes, std::size_t chunk, Feed feed) {
  // Chunk 0 means one piece: a chunk one past the input size makes the loop below run once over
  // all of it.
  if (chunk == 0) chunk = bytes.size() + 1;
  for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) feed(bytes.substr(offset, chunk));
  // An empty input makes the loop run zero times, so one empty piece is fed to keep exactly one
  // update call between init and final.
  if (bytes.empty()) feed(bytes);
}

}  // namespace

#ifdef _WIN32

// The system's MD5 context: two counts, four state words, the block buffer, the digest.
struct SystemMd5Context {
  ULONG count[2];
  ULONG state[4];
  unsigned char buffer[64];
  unsigned char digest[16];
};

std::optional<std::string> OracleMd5Text(std::string_view bytes, std::size_t chunk) {
  using InitFn = void(WINAPI*)(SystemMd5Context*);
  using UpdateFn = void(WINAPI*)(SystemMd5Context*, const unsigned char*, unsigned int);
  using FinalFn = void(WINAPI*)(SystemMd5Context*);
  // The static loads the library once per process, and later calls reuse the handle.
  static HMODULE library = LoadLibraryW(L"cryptdll.dll");
  if (library == nullptr) return std::nullopt;
  auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(library, "MD5Init")));
  auto update = reinterpret_cast<UpdateFn>(reinterpret_cast<void*>(GetProcAddress(library, "MD5Update")));
  auto final = reinterpret_cast<FinalFn>(reinterpret_cast<void*>(GetProcAddress(library, "MD5Final")));
  if (init == nullptr || update == nullptr || final == nullptr) return std::nullopt;
  SystemMd5Context context;
  init(&context);
  FeedInPieces(bytes, chunk, [&](std::string_view piece) {
    update(&context, reinterpret_cast<const unsigned char*>(piece.data()),
           static_cast<unsigned int>(piece.size()));
  });
  final(&context);
  return Hex(context.digest, 16);
}

#else

std::optional<std::string> OracleMd5Text(std::string_view bytes, std::size_t chunk) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool ok = EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;
  FeedInPieces(bytes, chunk, [&](std::string_view piece) {
    // After any failed step, `ok` stays false and short-circuits every later update.
    ok = ok && EVP_DigestUpdate(context, piece.data(), piece.size()) == 1;
  });
  ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
  // The context is freed before `ok` is checked, so it goes on every path once it was created.
  EVP_MD_CTX_free(context);
  if (!ok) return std::nullopt;
  return Hex(digest, length);
}

#endif

}  // namespace vellumark::fingerprint::testing
