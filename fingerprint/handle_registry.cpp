/*
 * Hands out 32-bit ids for pairs of values. The high 16 bits of an id are the page index and the
 * low 16 bits are the byte offset of its slot. Add and Remove change the page chain only under the
 * chain lock. LookUpAndLock walks the chain without that lock and then takes the slot's own lock,
 * which the returned LockedSlot holds. Pages are deleted only by the destructor.
 */
#include "fingerprint/handle_registry.h"

#include <new>
#include <utility>

namespace vellumark::fingerprint {

HandleRegistry::~HandleRegistry() {
  // Deletes the pages in chain order; no other thread may be using the registry by then.
  Page* page = first_page_.load();
  while (page != nullptr) delete std::exchange(page, page->next.load());
}

// First fit from page 0: a freed slot (-1) is reused just like a never-used one, because only
// state 1 is skipped.
std::uint32_t HandleRegistry::Add(void* value1, std::uintptr_t value2) {
  std::lock_guard guard(chain_lock_);
  Page* page = first_page_.load(std::memory_order_acquire);
  if (page == nullptr) {
    page = new (std::nothrow) Page;
    if (page == nullptr) return 0;
    first_page_.store(page, std::memory_order_release);
    page_count_.store(1, std::memory_order_release);
  }
  for (std::uint32_t page_index = 0; page != nullptr; ++page_index) {
    // A page whose count is full is passed over without scanning its slots.
    if (page->slots_in_use.load() != kSlotsPerPage) {
      for (std::uint32_t i = 0; i < kSlotsPerPage; ++i) {
        Slot& slot = page->slots[i];
        if (slot.state.load(std::memory_order_acquire) == 1) continue;
        page->slots_in_use.fetch_add(1);
        slot.value1 = value1;
        slot.value2 = value2;
        // The state is stored last, with release, so a lookup that sees 1 also sees both values.
        slot.state.store(1, std::memory_order_release);
        // For example, page 2, slot 5 gives 2 << 16 | (8 + 5 * 36) = 131260; the largest offset,
        // 35972, fits in 16 bits.
        return page_index << 16 | (kPageHeaderBytes + i * kSlotBytes);
      }
    }
    Page* next = page->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      next = new (std::nothrow) Page;
      if (next == nullptr) return 0;
      page->next.store(next, std::memory_order_release);
      page_count_.fetch_add(1, std::memory_order_acq_rel);
    }
    page = next;
  }
  return 0;
}

std::optional<HandleRegistry::SlotAddress> HandleRegistry::Decode(std::uint32_t id) const {
  // Id 0 has offset 0, below the header, so it never decodes; it can serve as Add's failure value.
  const std::uint32_t page_index = id >> 16;
  const std::uint32_t offset = id & 0xffff;
  if (first_page_.load(std::memory_order_acquire) == nullptr || page_index >= PageCount())
    return std::nullopt;
  // Only the offsets where a slot begins are ids; anything else would land inside a slot.
  if (offset < kPageHeaderBytes || offset >= kPageBytes || (offset - kPageHeaderBytes) % kSlotBytes != 0) {
    return std::nullopt;
  }
  return SlotAddress{page_index, (offset - kPageHeaderBytes) / kSlotBytes};
}

HandleRegistry::Slot* HandleRegistry::SlotAt(SlotAddress address) const {
  Page* page = first_page_.load(std::memory_order_acquire);
  for (std::uint32_t i = 0; i < address.page_index && page != nullptr; ++i) {
    page = page->next.load(std::memory_order_acquire);
  }
  return page == nullptr ? nullptr : &page->slots[address.slot_index];
}

HandleRegistry::LockedSlot HandleRegistry::LookUpAndLock(std::uint32_t id) {
  const auto address = Decode(id);
  if (!address) return {};
  Slot* slot = SlotAt(*address);
  // This first check without the lock skips slots that were never used, and it runs again under
  // the lock because Remove may free the slot in between.
  if (slot == nullptr || slot->state.load(std::memory_order_acquire) == 0) return {};
  // The lock is re-entrant, so the thread that holds it through a LockedSlot can still call Remove
  // on the same id.
  std::unique_lock lock(slot->lock);
  if (slot->state.load(std::memory_order_acquire) != 1) return {};
  return LockedSlot(slot, std::move(lock));
}

bool HandleRegistry::Remove(std::uint32_t id) {
  const auto address = Decode(id);
  if (!address) return false;
  Page* page = nullptr;
  {
    std::lock_guard guard(chain_lock_);
    page = first_page_.load(std::memory_order_acquire);
    for (std::uint32_t i = 0; i < address->page_index && page != nullptr; ++i) page = page->next.load();
    if (page == nullptr || page->slots[address->slot_index].state.load() != 1) return false;
  }
  // The slot lock is taken after the registry lock is left: a closing thread already holds the slot
  // lock when it gets here, and Add never takes a slot lock, so the two never wait on each other.
  Slot& slot = page->slots[address->slot_index];
  std::lock_guard slot_guard(slot.lock);
  if (slot.state.load() != 1) return false;
  page->slots_in_use.fetch_sub(1);
  slot.value1 = nullptr;
  slot.value2 = 0;
  // A freed slot becomes -1, not 0: it passes the unlocked check and is turned away only under the
  // lock.
  slot.state.store(-1, std::memory_order_release);
  return true;
}

// Sums the counts without any lock, so while other threads add or remove, the total is only a
// snapshot.
std::uint32_t HandleRegistry::SlotsInUse() const {
  std::uint32_t total = 0;
  for (Page* page = first_page_.load(); page != nullptr; page = page->next.load())
    total += page->slots_in_use.load();
  return total;
}

}  // namespace vellumark::fingerprint
