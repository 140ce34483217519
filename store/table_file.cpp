#include "store/table_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/byte_io.h"
#include "store/crc32c.h"

namespace vellumark::store {
namespace {

constexpr std::uint8_t kMagic[8] = {'V', 'M', 'T', 'A', 'B', 'L', 'E', 0x1a};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kFlagEncrypted = 1;

// Header field offsets.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kFlagsAt = 12;
constexpr std::size_t kIterationsAt = 16;
constexpr std::size_t kSaltAt = 24;
constexpr std::size_t kFileIdAt = 40;
constexpr std::size_t kCheckedBytes = 56;  // the key check authenticates bytes [0, 56)
constexpr std::size_t kCheckNonceAt = 56;
constexpr std::size_t kCheckTagAt = 68;
constexpr std::size_t kHeaderCrcAt = 92;

constexpr std::size_t kPlainSlotCrcAt = 60;
constexpr std::size_t kSealedSlotBytes = crypto::kNonceBytes + 20 + crypto::kTagBytes;

// Records are read from the file on demand, and an encrypted record only by opening its whole frame,
// so frames stay small enough for a find to open one quickly. Not smaller: under Wine each frame
// opened costs a fixed price besides its bytes, and 16 KiB frames made opening and indexing a large
// encrypted table twice as slow as the finds gained.
constexpr std::size_t kFrameFlushBytes = std::size_t{64} << 10;
constexpr std::size_t kReadChunkBytes = std::size_t{4} << 20;
constexpr std::size_t kFindReadBytes = std::size_t{2} << 10;
constexpr std::size_t kFindAheadBytes = std::size_t{256} << 10;
// A scan reads this much at a time: large enough that reading costs few system calls per record.
constexpr std::size_t kScanWindowBytes = std::size_t{1} << 20;

using HeaderBytes = std::array<std::uint8_t, kHeaderBytes>;
using SlotBytes = std::array<std::uint8_t, kMetaSlotBytes>;

// Reads exactly out.size() bytes; a file that ends early is damaged.
Status ReadExactly(File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t got = 0;
    IoStatus s = file.ReadAt(offset + done, out.subspan(done), &got);
    if (s != IoStatus::kOk) return FromIo(s);
    if (got == 0) return Status::kDamaged;
    done += got;
  }
  return Status::kOk;
}

HeaderBytes BuildHeader(const Cipher& cipher) {
  HeaderBytes h{};
  std::memcpy(h.data(), kMagic, sizeof kMagic);
  PutU32(h.data() + kVersionAt, kVersion);
  PutU32(h.data() + kFlagsAt, cipher.encrypted ? kFlagEncrypted : 0);
  PutU32(h.data() + kIterationsAt, cipher.iterations);
  std::memcpy(h.data() + kSaltAt, cipher.salt.data(), cipher.salt.size());
  std::memcpy(h.data() + kFileIdAt, cipher.file_id.data(), cipher.file_id.size());
  return h;
}

void SealHeaderCrc(HeaderBytes& h) { PutU32(h.data() + kHeaderCrcAt, Crc32c(0, h.data(), kHeaderCrcAt)); }

// The fields a header holds; the key check is verified separately, once a key is at hand.
struct ParsedHeader {
  bool encrypted = false;
  std::uint32_t iterations = 0;
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 16> file_id{};
};

Status ParseHeader(const HeaderBytes& h, ParsedHeader* out) {
  if (std::memcmp(h.data(), kMagic, sizeof kMagic) != 0) return Status::kDamaged;
  if (GetU32(h.data() + kHeaderCrcAt) != Crc32c(0, h.data(), kHeaderCrcAt)) return Status::kDamaged;
  if (GetU32(h.data() + kVersionAt) != kVersion) return Status::kDamaged;
  std::uint32_t flags = GetU32(h.data() + kFlagsAt);
  if ((flags & ~kFlagEncrypted) != 0) return Status::kDamaged;
  out->encrypted = (flags & kFlagEncrypted) != 0;
  out->iterations = GetU32(h.data() + kIterationsAt);
  if (out->encrypted && (out->iterations == 0 || out->iterations > kMaxKdfIterations))
    return Status::kDamaged;
  std::memcpy(out->salt.data(), h.data() + kSaltAt, out->salt.size());
  std::memcpy(out->file_id.data(), h.data() + kFileIdAt, out->file_id.size());
  return Status::kOk;
}

std::array<std::uint8_t, 21> SlotAad(const Cipher& cipher, int slot) {
  std::array<std::uint8_t, 21> aad{};
  std::memcpy(aad.data(), cipher.file_id.data(), 16);
  std::memcpy(aad.data() + 16, "meta", 4);
  aad[20] = static_cast<std::uint8_t>(slot);
  return aad;
}

struct SlotContent {
  std::uint64_t sequence = 0;
  std::uint64_t end = 0;
};

// A slot is valid when its check passes, its unused bytes are zero and its sequence number has
// the slot's parity. Anything else is what a torn write leaves, or damage; the caller decides.
bool ParseSlot(const Cipher& cipher, int slot, const SlotBytes& bytes, SlotContent* out) {
  std::uint8_t content[20];
  if (cipher.encrypted) {
    for (std::size_t i = kSealedSlotBytes; i < bytes.size(); ++i) {
      if (bytes[i] != 0) return false;
    }
    auto aad = SlotAad(cipher, slot);
    if (!crypto::Aes256GcmOpen(
            cipher.key, std::span<const std::uint8_t, crypto::kNonceBytes>(bytes.data(), 12), aad,
            std::span<const std::uint8_t>(bytes.data() + 12, 20),
            std::span<const std::uint8_t, crypto::kTagBytes>(bytes.data() + 32, 16), content)) {
      return false;
    }
  } else {
    std::uint8_t index = static_cast<std::uint8_t>(slot);
    std::uint32_t crc = Crc32c(Crc32c(0, &index, 1), bytes.data(), kPlainSlotCrcAt);
    if (GetU32(bytes.data() + kPlainSlotCrcAt) != crc) return false;
    std::memcpy(content, bytes.data(), sizeof content);
  }
  out->sequence = GetU64(content);
  out->end = GetU64(content + 8);
  if (GetU32(content + 16) != 0) return false;
  return static_cast<int>(out->sequence & 1) == slot;
}

Status BuildSlot(const Cipher& cipher, int slot, const SlotContent& c, SlotBytes* out) {
  out->fill(0);
  std::uint8_t content[20] = {};
  PutU64(content, c.sequence);
  PutU64(content + 8, c.end);
  if (cipher.encrypted) {
    if (!crypto::RandomBytes(std::span<std::uint8_t>(out->data(), 12))) return Status::kIoError;
    auto aad = SlotAad(cipher, slot);
    if (!crypto::Aes256GcmSeal(cipher.key,
                               std::span<const std::uint8_t, crypto::kNonceBytes>(out->data(), 12), aad,
                               content, std::span<std::uint8_t>(out->data() + 12, 20),
                               std::span<std::uint8_t, crypto::kTagBytes>(out->data() + 32, 16))) {
      return Status::kIoError;
    }
  } else {
    std::memcpy(out->data(), content, sizeof content);
    std::uint8_t index = static_cast<std::uint8_t>(slot);
    PutU32(out->data() + kPlainSlotCrcAt, Crc32c(Crc32c(0, &index, 1), out->data(), kPlainSlotCrcAt));
  }
  crypto::SecureWipe(content, sizeof content);
  return Status::kOk;
}

std::array<std::uint8_t, 28> FrameAad(const Cipher& cipher, std::uint64_t offset, std::uint32_t length) {
  std::array<std::uint8_t, 28> aad{};
  std::memcpy(aad.data(), cipher.file_id.data(), 16);
  PutU64(aad.data() + 16, offset);
  PutU32(aad.data() + 24, length);
  return aad;
}

std::uint64_t FrameBytes(bool encrypted, std::uint32_t length) {
  return encrypted ? 4 + crypto::kNonceBytes + std::uint64_t{length} + crypto::kTagBytes
                   : 4 + std::uint64_t{length} + 4;
}

}  // namespace

Status FromIo(IoStatus s) {
  switch (s) {
    case IoStatus::kOk:
      return Status::kOk;
    case IoStatus::kNotFound:
      return Status::kNotFound;
    case IoStatus::kExists:
      return Status::kExists;
    case IoStatus::kLocked:
      return Status::kLocked;
    case IoStatus::kError:
      break;
  }
  return Status::kIoError;
}

Status MakeCipher(std::string_view password, std::uint32_t iterations, Cipher* out) {
  *out = Cipher{};
  if (password.empty()) return Status::kOk;
  if (iterations == 0 || iterations > kMaxKdfIterations) return Status::kInvalidArgument;
  out->encrypted = true;
  out->iterations = iterations;
  if (!crypto::RandomBytes(out->salt) || !crypto::RandomBytes(out->file_id)) return Status::kIoError;
  if (!crypto::Pbkdf2HmacSha256(password, out->salt, iterations, out->key)) return Status::kIoError;
  return Status::kOk;
}

Status ReadHeaderFlags(File& file, bool* encrypted) {
  HeaderBytes h;
  if (Status s = ReadExactly(file, 0, h); s != Status::kOk) return s;
  ParsedHeader parsed;
  if (Status s = ParseHeader(h, &parsed); s != Status::kOk) return s;
  *encrypted = parsed.encrypted;
  return Status::kOk;
}

TableFile::TableFile(std::unique_ptr<File> file, const Cipher& cipher)
    : file_(std::move(file)), cipher_(cipher), pending_(kFramePrefix) {}

Status TableFile::StartNew(std::unique_ptr<File> file, const Cipher& cipher,
                           std::unique_ptr<TableFile>* out) {
  std::unique_ptr<TableFile> tf(new TableFile(std::move(file), cipher));
  if (cipher.encrypted) {
    // A new file gets its own id, so tags of one file never verify inside another.
    if (!crypto::RandomBytes(tf->cipher_.file_id)) return Status::kIoError;
  }
  HeaderBytes h = BuildHeader(tf->cipher_);
  if (tf->cipher_.encrypted) {
    std::uint8_t* nonce = h.data() + kCheckNonceAt;
    if (!crypto::RandomBytes(std::span<std::uint8_t>(nonce, crypto::kNonceBytes))) return Status::kIoError;
    if (!crypto::Aes256GcmSeal(tf->cipher_.key, std::span<const std::uint8_t, crypto::kNonceBytes>(nonce, 12),
                               std::span<const std::uint8_t>(h.data(), kCheckedBytes), {}, {},
                               std::span<std::uint8_t, crypto::kTagBytes>(h.data() + kCheckTagAt, 16))) {
      return Status::kIoError;
    }
  }
  SealHeaderCrc(h);
  std::array<std::uint8_t, kDataStart> start{};
  std::memcpy(start.data(), h.data(), h.size());  // both meta slots stay zero, that is invalid
  if (IoStatus s = tf->file_->WriteAt(0, start); s != IoStatus::kOk) return FromIo(s);
  *out = std::move(tf);
  return Status::kOk;
}

Status TableFile::Load(std::unique_ptr<File> file, std::string_view password, const PayloadSink& sink,
                       std::unique_ptr<TableFile>* out) {
  HeaderBytes h;
  if (Status s = ReadExactly(*file, 0, h); s != Status::kOk) return s;
  ParsedHeader parsed;
  if (Status s = ParseHeader(h, &parsed); s != Status::kOk) return s;
  if (parsed.encrypted == password.empty()) return Status::kWrongPassword;

  Cipher cipher;
  cipher.encrypted = parsed.encrypted;
  cipher.iterations = parsed.iterations;
  cipher.salt = parsed.salt;
  cipher.file_id = parsed.file_id;
  if (cipher.encrypted) {
    if (!crypto::Pbkdf2HmacSha256(password, cipher.salt, cipher.iterations, cipher.key))
      return Status::kIoError;
    if (!crypto::Aes256GcmOpen(
            cipher.key, std::span<const std::uint8_t, crypto::kNonceBytes>(h.data() + kCheckNonceAt, 12),
            std::span<const std::uint8_t>(h.data(), kCheckedBytes), {},
            std::span<const std::uint8_t, crypto::kTagBytes>(h.data() + kCheckTagAt, 16), {})) {
      return Status::kWrongPassword;
    }
  }
  std::unique_ptr<TableFile> tf(new TableFile(std::move(file), cipher));
  if (Status s = tf->ReadLog(sink); s != Status::kOk) return s;
  *out = std::move(tf);
  return Status::kOk;
}

bool TableFile::MatchesHeader(File& file) const {
  HeaderBytes h;
  ParsedHeader parsed;
  if (ReadExactly(file, 0, h) != Status::kOk || ParseHeader(h, &parsed) != Status::kOk) return false;
  return parsed.encrypted == cipher_.encrypted && parsed.salt == cipher_.salt && parsed.file_id == cipher_.file_id;
}

Status TableFile::Reload(const PayloadSink& sink) {
  pending_.resize(kFramePrefix);
  return ReadLog(sink);
}

namespace {

// A length prefix above this is damage, not a record.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{1} << 28;

// Grows a read buffer without letting an allocation failure escape: reads happen inside calls that
// report only a flag, so running out of memory there must become a status.
bool GrowTo(std::vector<std::uint8_t>& buffer, std::size_t size) {
  if (buffer.size() >= size) return true;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The record whose length prefix starts at `p`, when its `available` bytes hold it whole.
// kNotFound when they end first, with `*need` set to the bytes the record takes once the prefix is
// known; kDamaged when the prefix cannot be a record's.
Status ParseRecord(const std::uint8_t* p, std::uint64_t available, std::span<const std::uint8_t>* record,
                   std::uint64_t* need) {
  std::uint64_t length = 0;
  std::size_t prefix = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (prefix == available) return Status::kNotFound;
    if (prefix == kMaxVarintBytes) return Status::kDamaged;
    const std::uint8_t byte = p[prefix++];
    length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
  }
  if (length > kMaxRecordBytes) return Status::kDamaged;
  *need = prefix + length;
  if (*need > available) return Status::kNotFound;
  *record = std::span<const std::uint8_t>(p + prefix, static_cast<std::size_t>(length));
  return Status::kOk;
}

}  // namespace

Status TableFile::Lookup(const ReadWindow& window, std::uint64_t address,
                         std::span<const std::uint8_t>* record) const {
  std::uint64_t need = 0;
  const std::uint64_t pending_at = write_end_ + PayloadOffset();
  if (address >= pending_at) {
    // Operations of a batch not yet written: a reader only reads, so they stay where they are.
    const std::uint64_t index = address - pending_at + kFramePrefix;
    if (index >= pending_.size()) return Status::kDamaged;
    Status s = ParseRecord(pending_.data() + index, pending_.size() - index, record, &need);
    return s == Status::kNotFound ? Status::kDamaged : s;
  }
  if (address < window.at || address >= window.end) return Status::kNotFound;
  return ParseRecord(window.bytes.data() + (address - window.at), window.end - address, record, &need);
}

Status TableFile::Fill(ReadWindow& window, std::uint64_t address, std::size_t ahead) {
  window.at = window.end = 0;
  if (address >= write_end_) return Status::kDamaged;
  if (cipher_.encrypted) return FillSealed(window, address);
  std::uint64_t want = std::min<std::uint64_t>(ahead, write_end_ - address);
  for (;;) {
    if (!GrowTo(window.bytes, static_cast<std::size_t>(want))) return Status::kOutOfMemory;
    std::span<std::uint8_t> into(window.bytes.data(), static_cast<std::size_t>(want));
    if (Status s = ReadExactly(*file_, address, into); s != Status::kOk) return s;
    window.at = address;
    window.end = address + want;
    std::span<const std::uint8_t> record;
    std::uint64_t need = 0;
    Status s = ParseRecord(into.data(), want, &record, &need);
    if (s != Status::kNotFound) return s;
    // A record longer than the read: read it whole, when the log holds it.
    if (need <= want || need > write_end_ - address) return Status::kDamaged;
    want = need;
  }
}

// Encrypted bytes can only be trusted once their whole frame has been opened, so a window holds
// one opened frame; a record never spans two, since a frame holds whole operations.
Status TableFile::FillSealed(ReadWindow& window, std::uint64_t address) {
  auto after = std::upper_bound(frames_.begin(), frames_.end(), address);
  if (after == frames_.begin()) return Status::kDamaged;
  const std::uint64_t frame_at = *(after - 1);
  std::uint8_t length_bytes[4];
  if (Status s = ReadExactly(*file_, frame_at, length_bytes); s != Status::kOk) return s;
  const std::uint32_t length = GetU32(length_bytes);
  const std::uint64_t frame = FrameBytes(true, length);
  if (frame > write_end_ - frame_at) return Status::kDamaged;
  if (!GrowTo(sealed_, static_cast<std::size_t>(frame)) || !GrowTo(window.bytes, length)) {
    return Status::kOutOfMemory;
  }
  std::span<std::uint8_t> sealed(sealed_.data(), static_cast<std::size_t>(frame));
  if (Status s = ReadExactly(*file_, frame_at, sealed); s != Status::kOk) return s;
  auto aad = FrameAad(cipher_, frame_at, length);
  const std::uint8_t* p = sealed.data();
  if (!crypto::Aes256GcmOpen(cipher_.key, std::span<const std::uint8_t, crypto::kNonceBytes>(p + 4, 12), aad,
                             std::span<const std::uint8_t>(p + 16, length),
                             std::span<const std::uint8_t, crypto::kTagBytes>(p + 16 + length, 16),
                             std::span<std::uint8_t>(window.bytes.data(), length))) {
    return Status::kDamaged;
  }
  window.at = frame_at + 16;
  window.end = window.at + length;
  return Status::kOk;
}

Status TableFile::ReadRecord(std::uint64_t address, std::span<const std::uint8_t>* record) {
  Status s = Lookup(find_, address, record);
  if (s != Status::kNotFound) return s;
  // A read at or just past the end of the window is a reader going through the table in order: read
  // far ahead. Anything else is a find: read little, so a find costs one small read whatever the
  // table's size.
  const bool in_order = find_.end != 0 && address >= find_.at && address < find_.end + kFindAheadBytes;
  if (s = Fill(find_, address, in_order ? kFindAheadBytes : kFindReadBytes); s != Status::kOk) return s;
  return Lookup(find_, address, record);
}

Status TableFile::ScanRecord(std::uint64_t address, bool may_move, std::span<const std::uint8_t>* record) {
  Status s = Lookup(scan_, address, record);
  if (s != Status::kNotFound || !may_move) return s;
  if (s = Fill(scan_, address, kScanWindowBytes); s != Status::kOk) return s;
  return Lookup(scan_, address, record);
}

Status TableFile::ReadLog(const PayloadSink& sink) {
  DropWindows();
  frames_.clear();
  std::array<SlotBytes, 2> slots;
  for (int i = 0; i < 2; ++i) {
    if (Status s = ReadExactly(*file_, kHeaderBytes + i * kMetaSlotBytes, slots[i]); s != Status::kOk)
      return s;
  }
  SlotContent content[2];
  bool valid[2];
  for (int i = 0; i < 2; ++i) valid[i] = ParseSlot(cipher_, i, slots[i], &content[i]);
  if (!valid[0] && !valid[1]) return Status::kDamaged;
  int newest = !valid[0] ? 1 : !valid[1] ? 0 : (content[1].sequence > content[0].sequence ? 1 : 0);
  std::uint64_t end = content[newest].end;

  std::uint64_t size = 0;
  if (IoStatus s = file_->Size(&size); s != IoStatus::kOk) return FromIo(s);
  // The newest slot was written after its frames were synced, so they must all be there.
  if (end < kDataStart || end > size) return Status::kDamaged;

  // Frames are read in large chunks; a frame that straddles a chunk is moved to the front.
  std::vector<std::uint8_t> buffer;
  std::vector<std::uint8_t> plain;
  std::uint64_t buffer_at = kDataStart;  // file offset of buffer[0]
  std::size_t buffered = 0;
  auto ensure = [&](std::uint64_t at, std::uint64_t need) -> Status {
    if (at + need <= buffer_at + buffered) return Status::kOk;
    std::size_t keep = static_cast<std::size_t>(buffer_at + buffered - at);
    if (keep > 0) std::memmove(buffer.data(), buffer.data() + (at - buffer_at), keep);
    buffer_at = at;
    buffered = keep;
    if (need > SIZE_MAX / 2) return Status::kDamaged;
    std::size_t want = std::max(static_cast<std::size_t>(need), kReadChunkBytes);
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - at));
    if (buffer.size() < want) buffer.resize(want);
    Status s = ReadExactly(*file_, at + buffered,
                           std::span<std::uint8_t>(buffer.data() + buffered, want - buffered));
    if (s != Status::kOk) return s;
    buffered = want;
    return Status::kOk;
  };

  std::uint64_t at = kDataStart;
  while (at < end) {
    if (end - at < 4) return Status::kDamaged;
    if (Status s = ensure(at, 4); s != Status::kOk) return s;
    std::uint32_t length = GetU32(buffer.data() + (at - buffer_at));
    std::uint64_t frame = FrameBytes(cipher_.encrypted, length);
    if (length == 0 || frame > end - at) return Status::kDamaged;
    if (Status s = ensure(at, frame); s != Status::kOk) return s;
    const std::uint8_t* p = buffer.data() + (at - buffer_at);
    std::span<const std::uint8_t> payload;
    if (cipher_.encrypted) {
      plain.resize(length);
      auto aad = FrameAad(cipher_, at, length);
      if (!crypto::Aes256GcmOpen(cipher_.key, std::span<const std::uint8_t, crypto::kNonceBytes>(p + 4, 12),
                                 aad, std::span<const std::uint8_t>(p + 16, length),
                                 std::span<const std::uint8_t, crypto::kTagBytes>(p + 16 + length, 16),
                                 plain)) {
        return Status::kDamaged;
      }
      payload = plain;
      frames_.push_back(at);
    } else {
      std::uint8_t offset[8];
      PutU64(offset, at);
      std::uint32_t crc = Crc32c(Crc32c(0, offset, 8), p, 4 + std::size_t{length});
      if (GetU32(p + 4 + length) != crc) return Status::kDamaged;
      payload = std::span<const std::uint8_t>(p + 4, length);
    }
    if (!sink(payload, at + PayloadOffset())) return Status::kDamaged;
    at += frame;
  }
  if (!plain.empty()) crypto::SecureWipe(plain.data(), plain.size());

  committed_end_ = end;
  write_end_ = end;
  next_sequence_ = content[newest].sequence + 1;
  return Status::kOk;
}

Status TableFile::FlushIfLarge() {
  if (pending_.size() < kFrameFlushBytes) return Status::kOk;
  return WriteFrame();
}

Status TableFile::WriteFrame() {
  std::size_t payload_bytes = pending_.size() - kFramePrefix;
  if (payload_bytes > 0xffffffffu - 64) return Status::kInvalidArgument;
  auto length = static_cast<std::uint32_t>(payload_bytes);
  std::size_t begin;
  if (cipher_.encrypted) {
    begin = 0;
    pending_.resize(pending_.size() + crypto::kTagBytes);
    PutU32(pending_.data(), length);
    std::uint8_t* nonce = pending_.data() + 4;
    if (!crypto::RandomBytes(std::span<std::uint8_t>(nonce, crypto::kNonceBytes))) return Status::kIoError;
    auto aad = FrameAad(cipher_, write_end_, length);
    std::uint8_t* payload = pending_.data() + kFramePrefix;
    if (!crypto::Aes256GcmSeal(cipher_.key, std::span<const std::uint8_t, crypto::kNonceBytes>(nonce, 12),
                               aad, std::span<const std::uint8_t>(payload, length),
                               std::span<std::uint8_t>(payload, length),
                               std::span<std::uint8_t, crypto::kTagBytes>(payload + length, 16))) {
      return Status::kIoError;
    }
  } else {
    begin = kFramePrefix - 4;
    PutU32(pending_.data() + begin, length);
    std::uint8_t offset[8];
    PutU64(offset, write_end_);
    std::uint32_t crc = Crc32c(Crc32c(0, offset, 8), pending_.data() + begin, 4 + std::size_t{length});
    AppendU32(pending_, crc);
  }
  std::span<const std::uint8_t> frame(pending_.data() + begin, pending_.size() - begin);
  // Bytes past the committed end may be written again after a failed commit; nothing cached may
  // outlive them.
  DropWindows();
  if (cipher_.encrypted) frames_.push_back(write_end_);
  IoStatus s = file_->WriteAt(write_end_, frame);
  pending_.resize(kFramePrefix);
  if (s != IoStatus::kOk) {
    if (cipher_.encrypted) frames_.pop_back();
    return FromIo(s);
  }
  write_end_ += frame.size();
  return Status::kOk;
}

Status TableFile::WriteMetaSlot() {
  SlotContent content{next_sequence_, write_end_};
  int slot = static_cast<int>(next_sequence_ & 1);
  SlotBytes bytes;
  if (Status s = BuildSlot(cipher_, slot, content, &bytes); s != Status::kOk) return s;
  const std::uint64_t at = kHeaderBytes + slot * kMetaSlotBytes;
  // The slot's old bytes go back when the new ones cannot be made durable: a commit that reports
  // failure must not leave a slot that a later reload or open would take as committed.
  SlotBytes old;
  if (Status s = ReadExactly(*file_, at, old); s != Status::kOk) return s;
  IoStatus s = file_->WriteAt(at, bytes);
  if (s == IoStatus::kOk) s = file_->Sync();
  if (s != IoStatus::kOk) {
    if (file_->WriteAt(at, old) == IoStatus::kOk) file_->Sync();
    return FromIo(s);
  }
  return Status::kOk;
}

void TableFile::CutUncommitted() {
  std::uint64_t size = 0;
  if (file_->Size(&size) != IoStatus::kOk || size <= committed_end_) return;
  // Only frames past the committed end go; a failure leaves them unused, as before.
  file_->Truncate(committed_end_);
}

Status TableFile::Commit() {
  if (HasPendingOps()) {
    if (Status s = WriteFrame(); s != Status::kOk) return s;
  }
  if (write_end_ == committed_end_) return Status::kOk;
  if (IoStatus s = file_->Sync(); s != IoStatus::kOk) return FromIo(s);
  if (Status s = WriteMetaSlot(); s != Status::kOk) return s;
  committed_end_ = write_end_;
  ++next_sequence_;
  return Status::kOk;
}

}  // namespace vellumark::store
