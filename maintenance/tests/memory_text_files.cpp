/*
 * In-memory text files whose handles write straight into the owner's map entry for their path.
 * Each handle follows the owner's refusal flags and byte limit, and counts itself in open_files
 * from construction until it is closed or destroyed. Opening a path empties its bytes, so every
 * open starts an empty file.
 */
#include "maintenance/tests/memory_text_files.h"

namespace vellumark::maintenance::testing {

class MemoryTextFiles::File final : public platform::TextFile {
 public:
  File(MemoryTextFiles& owner, std::string& bytes) : owner_(owner), bytes_(bytes) { ++owner_.open_files; }
  ~File() override {
    if (open_) --owner_.open_files;
  }

  bool SeekToStart() override {
    if (!open_ || owner_.refuse_seek) return false;
    position_ = 0;
    return true;
  }

  bool Write(std::string_view bytes) override {
    if (!open_) return false;
    // The bytes still allowed from the current position. For example, room 10 at position 7 leaves
    // 3, so a 5-byte write keeps 3 bytes and returns false.
    const std::size_t room = owner_.room > position_ ? owner_.room - position_ : 0;
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    bytes_.replace(position_, taken, bytes.substr(0, taken));
    position_ += taken;
    return taken == bytes.size();
  }

  bool Close() override {
    if (!open_) return false;
    open_ = false;
    --owner_.open_files;
    return !owner_.refuse_close;
  }

 private:
  MemoryTextFiles& owner_;
  std::string& bytes_;
  std::size_t position_ = 0;
  bool open_ = true;
};

std::unique_ptr<platform::TextFile> MemoryTextFiles::OpenForWriting(std::string_view path) {
  if (refuse_open) return nullptr;
  // Creates the entry when the path is new. The handle holds a reference into the map, which
  // std::map keeps valid while other paths are added.
  std::string& bytes = files_[std::string(path)];
  bytes.clear();
  return std::make_unique<File>(*this, bytes);
}

const std::string* MemoryTextFiles::Contents(std::string_view path) const {
  auto found = files_.find(path);
  return found == files_.end() ? nullptr : &found->second;
}

}  // namespace vellumark::maintenance::testing
