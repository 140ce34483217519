#pragma once
// The registry that turns open files into handle ids. Slots live in pages of 1000 that are chained
// and never freed while the registry lives, so lookups walk the chain without the registry lock;
// each slot has a re-entrant lock of its own that serialises the operations on one handle.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vellumark::fingerprint {

class HandleRegistry {
 public:
  static constexpr std::uint32_t kSlotsPerPage = 1000;
  // Byte geometry of a page, which the ids encode: an 8-byte header, then slots of 36 bytes.
  static constexpr std::uint32_t kPageHeaderBytes = 8;
  static constexpr std::uint32_t kSlotBytes = 36;
  static constexpr std::uint32_t kPageBytes = kPageHeaderBytes + kSlotsPerPage * kSlotBytes;

  struct SlotAddress {
    std::uint32_t page_index;
    std::uint32_t slot_index;
  };

 private:
  struct Slot {
    // 0 never used, 1 in use, -1 freed. Read without the slot lock by the first check of a lookup.
    std::atomic<std::int32_t> state{0};
    void* value1 = nullptr;
    std::uintptr_t value2 = 0;
    std::recursive_mutex lock;
  };
  struct Page {
    std::atomic<std::uint32_t> slots_in_use{0};
    std::atomic<Page*> next{nullptr};
    Slot slots[kSlotsPerPage];
  };

 public:
  // A slot held under its lock; the lock is left when this goes (the "update and unlock" step).
  class LockedSlot {
   public:
    LockedSlot() = default;
    explicit operator bool() const { return slot_ != nullptr; }
    void* Value1() const { return slot_->value1; }
    std::uintptr_t Value2() const { return slot_->value2; }
    void SetValue1(void* value) { slot_->value1 = value; }
    void SetValue2(std::uintptr_t value) { slot_->value2 = value; }

   private:
    friend class HandleRegistry;
    LockedSlot(Slot* slot, std::unique_lock<std::recursive_mutex> lock)
        : slot_(slot), lock_(std::move(lock)) {}
    Slot* slot_ = nullptr;
    std::unique_lock<std::recursive_mutex> lock_;
  };

  HandleRegistry() = default;
  HandleRegistry(const HandleRegistry&) = delete;
  HandleRegistry& operator=(const HandleRegistry&) = delete;
  ~HandleRegistry();

  // Takes the first free slot, adding a page when all are full. 0 when no page could be allocated.
  std::uint32_t Add(void* value1, std::uintptr_t value2);
  // Frees the slot of `id`; false when it was not in use. May be called while holding its lock.
  bool Remove(std::uint32_t id);
  // The slot of `id`, locked, or an empty LockedSlot when the id does not denote a slot in use.
  LockedSlot LookUpAndLock(std::uint32_t id);
  // Page index and slot of an id, when it can denote a slot of this registry.
  std::optional<SlotAddress> Decode(std::uint32_t id) const;

  std::uint32_t PageCount() const { return page_count_.load(std::memory_order_acquire); }
  std::uint32_t SlotsInUse() const;

 private:
  Slot* SlotAt(SlotAddress address) const;

  std::atomic<Page*> first_page_{nullptr};
  std::atomic<std::uint32_t> page_count_{0};
  std::mutex chain_lock_;
};

}  // namespace vellumark::fingerprint
