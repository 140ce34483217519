/*
 * Keeps each file as a shared node holding three things: the bytes readers see, the bytes that
 * would survive a crash, and the writes queued since the last Sync. Handles read and write that
 * node. Every mutating call first passes Tick, which counts it and refuses it either inside a
 * range set by FailCalls or, after a countdown, for good as a crash. Restart then rebuilds each
 * file from its durable bytes and gives each queued change a random fate. A writable handle holds
 * its node's write lock until it is destroyed, and Open, Remove and Replace refuse a locked node.
 */
#include "store/tests/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace vellumark::store::testing {

class MemoryFileSystem::MemoryFile : public File {
 public:
  MemoryFile(MemoryFileSystem* fs, std::shared_ptr<Node> node, bool writable)
      : fs_(fs), node_(std::move(node)), writable_(writable) {}
  // Only a writable handle frees the lock, so closing a reader never frees a writer's lock.
  ~MemoryFile() override {
    if (writable_) node_->write_locked = false;
  }

  IoStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* read) override {
    *read = 0;
    // Reading at or past the end reads zero bytes and still gives kOk. For example, 10 bytes at
    // offset 8 of a 12-byte file read 4.
    if (offset >= node_->data.size()) return IoStatus::kOk;
    std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), node_->data.size() - offset));
    if (n > 0) std::memcpy(out.data(), node_->data.data() + offset, n);
    *read = n;
    return IoStatus::kOk;
  }

  // A disk does not fail half-way for want of the program's memory: only a file that grows takes
  // the program's memory, and then before anything changes.
  IoStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    // The call is counted before anything changes, so a refused write leaves the data and the
    // queue as they were.
    if (!writable_ || !fs_->Tick()) return IoStatus::kError;
    std::size_t end = static_cast<std::size_t>(offset) + data.size();
    // A write past the end grows the file, and any gap before the offset is filled with zero
    // bytes.
    if (node_->data.size() < end) node_->data.resize(end);
    if (!data.empty()) std::memcpy(node_->data.data() + offset, data.data(), data.size());
    // The write is also queued, so that Restart can drop it, keep it or tear it.
    node_->pending.push_back({false, offset, {data.begin(), data.end()}});
    return IoStatus::kOk;
  }

  IoStatus Size(std::uint64_t* size) override {
    *size = node_->data.size();
    return IoStatus::kOk;
  }

  IoStatus Truncate(std::uint64_t size) override {
    if (!writable_ || !fs_->Tick()) return IoStatus::kError;
    node_->data.resize(static_cast<std::size_t>(size));
    // A truncate is queued with its new size kept in offset.
    node_->pending.push_back({true, size, {}});
    return IoStatus::kOk;
  }

  IoStatus Sync() override {
    if (!writable_ || !fs_->Tick()) return IoStatus::kError;
    // Sync makes all that readers see durable and empties the queue, so a crash after it loses
    // nothing written before it.
    node_->durable.assign(node_->data.begin(), node_->data.end());
    node_->pending.clear();
    return IoStatus::kOk;
  }

 private:
  MemoryFileSystem* fs_;
  std::shared_ptr<Node> node_;
  bool writable_;
};

bool MemoryFileSystem::Tick() {
  // After a crash, every call fails and is no longer counted.
  if (crashed_) return false;
  std::int64_t call = mutating_calls_++;
  // Calls in the FailCalls range fail without a crash. The counter still moves, so calls after the
  // range work again.
  if (call >= fail_from_ && call < fail_to_) return false;
  // A countdown of -1 is off, and the call that finds it at 0 crashes. For example, with
  // CrashAfter(2) two calls pass and the third fails and sets crashed_.
  if (countdown_ >= 0 && countdown_-- == 0) {
    crashed_ = true;
    return false;
  }
  return true;
}

// Turns a path into one key: both slash kinds separate parts, empty and '.' parts vanish, and '..'
// drops the part before it. For example, 'data/../data/./t.edb' becomes '/data/t.edb', and an
// empty path becomes '/'.
std::string MemoryFileSystem::FullPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      // A '..' with nothing before it is dropped, so a path never climbs above the root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  std::string full;
  for (const auto& p : parts) full += "/" + p;
  return full.empty() ? "/" : full;
}

MemoryFileSystem::Node* MemoryFileSystem::Find(std::string_view path) {
  auto it = files_.find(FullPath(path));
  return it == files_.end() ? nullptr : it->second.get();
}

IoStatus MemoryFileSystem::Open(std::string_view path, OpenMode mode, std::unique_ptr<File>* file) {
  std::string full = FullPath(path);
  auto it = files_.find(full);
  switch (mode) {
    // A read handle takes no lock and counts no call, so readers open beside a writer.
    case OpenMode::kRead:
      if (it == files_.end()) return IoStatus::kNotFound;
      *file = std::make_unique<MemoryFile>(this, it->second, false);
      return IoStatus::kOk;
    case OpenMode::kReadWrite:
      if (it == files_.end()) return IoStatus::kNotFound;
      break;
    case OpenMode::kCreateNew:
      if (it != files_.end()) return IoStatus::kExists;
      if (!Tick()) return IoStatus::kError;
      it = files_.emplace(full, std::make_shared<Node>()).first;
      break;
    case OpenMode::kCreateOrTruncate:
      // A locked file is refused before the call is counted.
      if (it != files_.end() && it->second->write_locked) return IoStatus::kLocked;
      if (!Tick()) return IoStatus::kError;
      if (it == files_.end()) {
        it = files_.emplace(full, std::make_shared<Node>()).first;
      } else {
        // An existing file is emptied for readers and the emptying is queued as a truncate to 0,
        // so a crash before Sync may bring the old bytes back.
        it->second->data.clear();
        it->second->pending.push_back({true, 0, {}});
      }
      break;
  }
  // Every writable mode ends here, and a second writer of the same node gets kLocked.
  if (it->second->write_locked) return IoStatus::kLocked;
  // The lock is taken once the handle exists, so an allocation failure cannot leave it held.
  *file = std::make_unique<MemoryFile>(this, it->second, true);
  it->second->write_locked = true;
  return IoStatus::kOk;
}

bool MemoryFileSystem::Exists(std::string_view path) { return Find(path) != nullptr; }

IoStatus MemoryFileSystem::Remove(std::string_view path) {
  auto it = files_.find(FullPath(path));
  if (it == files_.end()) return IoStatus::kNotFound;
  if (it->second->write_locked) return IoStatus::kLocked;
  if (!Tick()) return IoStatus::kError;
  files_.erase(it);
  return IoStatus::kOk;
}

IoStatus MemoryFileSystem::Replace(std::string_view from, std::string_view to) {
  auto source = files_.find(FullPath(from));
  if (source == files_.end()) return IoStatus::kNotFound;
  auto target = files_.find(FullPath(to));
  // Like Windows: a file held open for writing cannot be replaced.
  if (source->second->write_locked || (target != files_.end() && target->second->write_locked)) {
    return IoStatus::kLocked;
  }
  // A refused call that was the crash may still have renamed the file: a coin from rng_ decides,
  // so crash tests meet both outcomes.
  bool ok = Tick();
  // The rename is atomic: a power cut during it leaves either the old or the new file in place.
  if (ok || (crashed_ && (rng_() & 1) != 0)) {
    std::shared_ptr<Node> node = source->second;
    files_.erase(source);
    // The node moves whole, with its durable bytes and queued writes, and replaces any file under
    // the target name.
    files_[FullPath(to)] = std::move(node);
  }
  return ok ? IoStatus::kOk : IoStatus::kError;
}

std::vector<std::uint8_t>* MemoryFileSystem::Contents(std::string_view path) {
  Node* node = Find(path);
  return node == nullptr ? nullptr : &node->data;
}

void MemoryFileSystem::SetContents(std::string_view path, std::vector<std::uint8_t> bytes) {
  auto& node = files_[FullPath(path)];
  if (!node) node = std::make_shared<Node>();
  node->data = std::move(bytes);
  // Nothing is left queued, so a later Restart keeps exactly these bytes.
  node->durable.assign(node->data.begin(), node->data.end());
  node->pending.clear();
}

void MemoryFileSystem::CrashAfter(std::int64_t operations, std::uint64_t seed) {
  countdown_ = operations;
  rng_.seed(seed);
}

void MemoryFileSystem::Restart() {
  for (auto& [path, node] : files_) {
    std::vector<std::uint8_t> data(node->durable.begin(), node->durable.end());
    for (const PendingChange& change : node->pending) {
      // Each queued change meets one fate, in order: 0 drops it, 1 keeps it whole, and 2 tears a
      // write. A truncate is kept whole under both 1 and 2.
      int fate = static_cast<int>(rng_() % 3);
      if (fate == 0) continue;  // never reached the disk
      if (change.truncate) {
        data.resize(static_cast<std::size_t>(change.offset));
        continue;
      }
      std::size_t begin = static_cast<std::size_t>(change.offset);
      std::size_t size = change.bytes.size();
      if (fate == 2 && size > 0) {
        // Torn: only a prefix arrived, or a stretch of it arrived as noise.
        std::size_t cut = static_cast<std::size_t>(rng_() % size);
        if (rng_() & 1) {
          // Only the first cut bytes land, anywhere from 0 to size - 1 of them.
          size = cut;
        } else {
          if (data.size() < begin + size) data.resize(begin + size);
          std::memcpy(data.data() + begin, change.bytes.data(), size);
          // Otherwise the whole write lands, and then 1 to size - cut bytes from cut on become
          // random bytes. For example, with size 10 and cut 4, between 1 and 6 bytes from begin +
          // 4 are noise.
          std::size_t noise = 1 + static_cast<std::size_t>(rng_() % (size - cut));
          for (std::size_t i = 0; i < noise; ++i) data[begin + cut + i] = static_cast<std::uint8_t>(rng_());
          continue;
        }
      }
      if (data.size() < begin + size) data.resize(begin + size);
      if (size > 0) std::memcpy(data.data() + begin, change.bytes.data(), size);
    }
    // The resolved bytes become both what readers see and what is durable, and each lock is freed,
    // since the crashed run's writers are gone.
    node->durable.assign(data.begin(), data.end());
    node->data = std::move(data);
    node->pending.clear();
    node->write_locked = false;
  }
  countdown_ = -1;
  crashed_ = false;
}

}  // namespace vellumark::store::testing
