#pragma once
// The table file: a header, two alternating meta slots naming the committed end of the log, and
// the log itself, a run of frames each holding whole operations. A plain frame carries a CRC-32C,
// an encrypted one an AES-256-GCM tag; both bind the frame's offset, so frames cannot be moved.
//
//   0    header (96 bytes): magic, version, flags, KDF iterations, salt, file id, key check, CRC
//   96   meta slot 0 (64 bytes)   sequence number, committed end
//   160  meta slot 1 (64 bytes)
//   224  frames: length, [nonce], payload, CRC or tag
//
// A commit writes frames past the committed end, syncs, then writes the older meta slot with the
// new end and syncs again. A crash leaves the new slot written or not (or torn, which its check
// rejects), so the reader finds either the old or the new end; bytes past that end are ignored.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "store/crypto/crypto.h"
#include "store/file_seam.h"
#include "store/record_store.h"

namespace vellumark::store {

inline constexpr std::uint64_t kHeaderBytes = 96;
inline constexpr std::uint64_t kMetaSlotBytes = 64;
inline constexpr std::uint64_t kDataStart = kHeaderBytes + 2 * kMetaSlotBytes;
// Iteration counts above this are refused as damage, so a hostile file cannot stall an open.
inline constexpr std::uint32_t kMaxKdfIterations = 100'000'000;

// How a file's bytes are protected: nothing, or a key derived from a password.
struct Cipher {
  Cipher() = default;
  Cipher(const Cipher& other) = default;
  Cipher& operator=(const Cipher& other) = default;
  ~Cipher() { crypto::SecureWipe(key.data(), key.size()); }

  bool encrypted = false;
  std::uint32_t iterations = 0;
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 16> file_id{};  // fresh for every file written, bound into every tag
  std::array<std::uint8_t, crypto::kKeyBytes> key{};
};

// The store's status for what the file seam reported.
Status FromIo(IoStatus status);

// A new cipher for `password`: fresh salt and key. An empty password gives the plain cipher.
Status MakeCipher(std::string_view password, std::uint32_t iterations, Cipher* out);

// Reads the header alone: whether the file is one of ours and whether it is encrypted.
Status ReadHeaderFlags(File& file, bool* encrypted);

class TableFile {
 public:
  // Receives the payload of each committed frame in order, with the file offset of its first byte
  // (the address ReadRecord takes); false marks the file damaged.
  using PayloadSink = std::function<bool(std::span<const std::uint8_t>, std::uint64_t)>;

  // Reads a whole table file. The password must fit: empty for a plain file, the right one for
  // an encrypted file (kWrongPassword otherwise). Any damage gives kDamaged; nothing is written.
  static Status Load(std::unique_ptr<File> file, std::string_view password, const PayloadSink& sink,
                     std::unique_ptr<TableFile>* out);
  // Starts a new file in `file`, which must be empty; commit it to make it a table.
  static Status StartNew(std::unique_ptr<File> file, const Cipher& cipher, std::unique_ptr<TableFile>* out);

  // Reads the file again with the key already held, after a failed commit left memory ahead of it.
  Status Reload(const PayloadSink& sink);
  // True when `file` carries the header this table file was written with (same encryption, salt
  // and file id), so the keys held here open it.
  bool MatchesHeader(File& file) const;

  // Operations are appended here; they reach the file in frames.
  std::vector<std::uint8_t>& ops() { return pending_; }
  // The address the next byte appended to ops() will have once its frame is written.
  std::uint64_t NextOpAddress() const {
    return write_end_ + PayloadOffset() + (pending_.size() - kFramePrefix);
  }
  // The record whose length prefix lies at `address`: a finder's read, through a small window that
  // reads far ahead only when the reads go on in file order. The bytes stay valid until the next
  // read through the same window or the next change. kDamaged for a record that does not fit in the
  // log, kOutOfMemory when a record is too large for the memory left, or the read's failure.
  Status ReadRecord(std::uint64_t address, std::span<const std::uint8_t>* record);
  // The same for a scan in table order, through a large window of its own that the finder's reads
  // do not move. With `may_move` false the window stays where it is, so that every record it gave
  // since it last moved stays valid, and a record outside it gives kNotFound.
  Status ScanRecord(std::uint64_t address, bool may_move, std::span<const std::uint8_t>* record);
  bool HasPendingOps() const { return pending_.size() > kFramePrefix; }
  bool HasUncommitted() const { return HasPendingOps() || write_end_ != committed_end_; }
  // Writes a frame once enough operations are waiting, so a long batch streams to the file.
  Status FlushIfLarge();
  // Makes everything appended so far durable, atomically.
  Status Commit();
  // Drops operations not yet written; already written frames stay past the committed end, unused.
  void DiscardPending() { pending_.resize(kFramePrefix); }
  // Cuts the file back to the committed end after a reload, so that a commit or batch that did not
  // finish leaves the file byte for byte as its last commit did. Best effort: frames that stay are
  // past the end and unused.
  void CutUncommitted();

  std::uint64_t log_bytes() const { return committed_end_ - kDataStart; }
  const Cipher& cipher() const { return cipher_; }
  File& file() { return *file_; }
  std::unique_ptr<File> ReleaseFile() { return std::move(file_); }
  void AdoptFile(std::unique_ptr<File> file) { file_ = std::move(file); }

 private:
  static constexpr std::size_t kFramePrefix = 16;  // length and room for a nonce

  // Bytes of the log read for records: a run of the file, or an encrypted frame's opened payload,
  // covering the addresses [at, end).
  struct ReadWindow {
    std::vector<std::uint8_t> bytes;
    std::uint64_t at = 0;
    std::uint64_t end = 0;
  };

  // Where a frame's payload starts, counted from the frame's first byte.
  std::size_t PayloadOffset() const { return cipher_.encrypted ? 16 : 4; }
  // Reads the record at `address` into `window`, reading `ahead` bytes (a whole frame when
  // encrypted) unless the record needs more.
  Status Fill(ReadWindow& window, std::uint64_t address, std::size_t ahead);
  Status FillSealed(ReadWindow& window, std::uint64_t address);
  // The record at `address` when the window or the unwritten operations hold it whole; kNotFound
  // when they do not.
  Status Lookup(const ReadWindow& window, std::uint64_t address, std::span<const std::uint8_t>* record) const;
  void DropWindows() { find_.at = find_.end = scan_.at = scan_.end = 0; }

  TableFile(std::unique_ptr<File> file, const Cipher& cipher);
  Status ReadLog(const PayloadSink& sink);
  Status WriteFrame();
  Status WriteMetaSlot();

  std::unique_ptr<File> file_;
  Cipher cipher_;
  std::uint64_t committed_end_ = kDataStart;
  std::uint64_t write_end_ = kDataStart;
  std::uint64_t next_sequence_ = 0;  // the slot it goes to is its parity
  std::vector<std::uint8_t> pending_;

  ReadWindow find_;
  ReadWindow scan_;
  std::vector<std::uint8_t> sealed_;   // an encrypted frame as read, before opening
  std::vector<std::uint64_t> frames_;  // file offset of every frame of an encrypted file, ascending
};

}  // namespace vellumark::store
