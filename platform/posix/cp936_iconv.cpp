// Code page 936 through glibc's iconv ("CP936"), so the native build converts by the same table as
// Windows and its tests exercise the same refusals. No //TRANSLIT or //IGNORE: an unmappable
// character is an error, never a substitute.

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/cp936_system.h"

namespace vellumark::platform::system {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One descriptor per conversion: an iconv descriptor keeps shift state and must not be shared by
// threads, and the file layers convert from several threads at once.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in` into `out`, which has room enough; the bytes written, nullopt on refusal.
  std::optional<std::size_t> Run(const char* in, std::size_t in_bytes, char* out, std::size_t out_bytes) {
    if (!ok()) return std::nullopt;
    char* in_at = const_cast<char*>(in);  // iconv's signature; it does not write there
    char* out_at = out;
    std::size_t out_left = out_bytes;
    if (iconv(cd_, &in_at, &in_bytes, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_bytes != 0)
      return std::nullopt;
    return out_bytes - out_left;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::u16string> Decode936(std::string_view text) {
  Converter converter(kUtf16, "CP936");
  // Every byte gives at most one UTF-16 unit.
  std::u16string wide(text.size(), u'\0');
  const auto written = converter.Run(text.data(), text.size(), reinterpret_cast<char*>(wide.data()),
                                     wide.size() * sizeof(char16_t));
  if (!written) return std::nullopt;
  wide.resize(*written / sizeof(char16_t));
  return wide;
}

std::optional<std::string> Encode936(std::u16string_view text) {
  Converter converter("CP936", kUtf16);
  // A unit gives at most two bytes (a surrogate pair cannot convert at all).
  std::string narrow(text.size() * 2, '\0');
  const auto written = converter.Run(reinterpret_cast<const char*>(text.data()),
                                     text.size() * sizeof(char16_t), narrow.data(), narrow.size());
  if (!written) return std::nullopt;
  narrow.resize(*written);
  return narrow;
}

}  // namespace vellumark::platform::system
