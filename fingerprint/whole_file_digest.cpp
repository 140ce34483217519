#include "fingerprint/whole_file_digest.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "fingerprint/auto_reset_event.h"
#include "fingerprint/digest.h"

namespace vellumark::fingerprint {
namespace {

std::atomic<std::size_t> live_blocks{0};

// What the caller and the two threads share. The view fields are handed over by the events: the
// reader writes them before it sets `ready` and again only after `consumed`; the digest thread reads
// them in between. The marks are atomic because the reader may set the error mark right after a
// ready signal, while the digest thread is already looking.
struct SharedBlock {
  SharedBlock() { live_blocks.fetch_add(1); }
  ~SharedBlock() { live_blocks.fetch_sub(1); }
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  AutoResetEvent* ready = nullptr;
  AutoResetEvent* consumed = nullptr;
  std::uint32_t handle_id = 0;
  std::atomic<std::uint32_t> error_mark{0};
  std::atomic<std::uint32_t> end_mark{0};
  const std::byte* view_address = nullptr;
  std::uint32_t view_length = 0;
  char result[172] = {};
};

void ReaderTask(FileAccessLayer& files, SharedBlock& block) {
  AutoResetEvent& ready = *block.ready;
  AutoResetEvent& consumed = *block.consumed;
  const std::uint32_t id = block.handle_id;
  FileAccessLayer::View mapped_last;
  for (;;) {
    // The view mapped in one pass is published in the next; the last one goes with the end mark.
    block.view_address = mapped_last.data;
    block.view_length = mapped_last.length;
    if (files.AtEnd(id)) {
      block.end_mark.store(1);
      break;
    }
    ready.Set();
    mapped_last = files.MapView(id, kPipelineViewBytes, /*touch=*/true);
    if (!mapped_last) {
      block.error_mark.store(1);
      break;
    }
    if (!consumed.Wait()) {
      block.error_mark.store(1);
      break;
    }
  }
  ready.Set();
}

void DigestTask(FileAccessLayer& files, SharedBlock& block) {
  Digest digest;
  AutoResetEvent& ready = *block.ready;
  AutoResetEvent& consumed = *block.consumed;
  bool failed = false;
  for (;;) {
    if (!ready.Wait()) break;
    if (block.error_mark.load() != 0) {
      failed = true;
      break;
    }
    // Taken before `consumed` is set: after that the reader may change the block.
    const bool at_end = block.end_mark.load() == 1;
    if (block.view_address != nullptr) {
      digest.AddMemory(block.view_address, block.view_length);
      files.ReleaseView(block.view_address);
    }
    consumed.Set();
    if (at_end) break;
  }
  consumed.Set();
  digest.Finish();
  if (failed) {
    std::memset(block.result, 0, 4);
  } else {
    const std::string& text = digest.Text();
    std::memcpy(block.result, text.data(), std::min(text.size(), sizeof(block.result) - 1));
  }
}

}  // namespace

std::string PipelineDigest(FileAccessLayer& files, std::uint32_t handle_id, PipelineThreads& threads) {
  std::unique_ptr<SharedBlock> block(new (std::nothrow) SharedBlock);
  if (!block) return {};
  AutoResetEvent ready;
  AutoResetEvent consumed;
  block->ready = &ready;
  block->consumed = &consumed;
  block->handle_id = handle_id;
  SharedBlock& shared = *block;
  // Both threads have ended when Run returns, so the events and the block outlive every use.
  if (!threads.Run([&files, &shared] { ReaderTask(files, shared); },
                   [&files, &shared] { DigestTask(files, shared); })) {
    return {};
  }
  return std::string(block->result);
}

std::string WholeFileDigest(FileAccessLayer& files, std::string_view path, PipelineThreads& threads) {
  const std::uint32_t id = files.Open(path, kOpenRead, kShareReadWrite);
  if (id == 0) return {};
  std::string text = PipelineDigest(files, id, threads);
  files.Close(id);
  return text;
}

std::size_t SharedBlockLiveCount() { return live_blocks.load(); }

}  // namespace vellumark::fingerprint
