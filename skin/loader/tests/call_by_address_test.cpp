// Calling by address: cdecl and stdcall routines of 0 to 10 parameters, each many times in a row. A
// routine sees the leading values it declares; the stack is the same at every call (a caller that
// failed to restore it would move every later call's frame) and its arguments are 16-byte aligned.

#include "skin/loader/call_by_address.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vellumark::skin {
namespace {

using Word = std::uint32_t;
template <std::size_t>
using Parameter = Word;

// Where the routine last called found its frame and its first argument.
std::uintptr_t seen_frame = 0;
std::uintptr_t seen_first_argument = 0;

// Order-sensitive, so a value read from the wrong slot shows.
Word Mix(std::span<const Word> values) {
  Word mixed = static_cast<Word>(values.size());
  for (const Word value : values) mixed = mixed * 1000003u + value;
  return mixed;
}

template <typename Indices>
struct Routines;

template <std::size_t... I>
struct Routines<std::index_sequence<I...>> {
  static Word __attribute__((cdecl, noinline)) Cdecl(Parameter<I>... values) {
    See(__builtin_frame_address(0), {&values...});
    return Mix(std::array<Word, sizeof...(I)>{values...});
  }
  static Word __attribute__((stdcall, noinline)) Stdcall(Parameter<I>... values) {
    See(__builtin_frame_address(0), {&values...});
    return Mix(std::array<Word, sizeof...(I)>{values...});
  }
  static void See(const void* frame, std::initializer_list<const Word*> arguments) {
    seen_frame = reinterpret_cast<std::uintptr_t>(frame);
    seen_first_argument = arguments.size() > 0 ? reinterpret_cast<std::uintptr_t>(*arguments.begin()) : 0;
  }
};

struct Routine {
  std::string name;
  std::uintptr_t address;
  std::size_t parameters;
};

template <std::size_t... N>
std::vector<Routine> AllRoutines(std::index_sequence<N...>) {
  std::vector<Routine> routines;
  ((routines.push_back({"cdecl " + std::to_string(N),
                        reinterpret_cast<std::uintptr_t>(&Routines<std::make_index_sequence<N>>::Cdecl), N}),
    routines.push_back({"stdcall " + std::to_string(N),
                        reinterpret_cast<std::uintptr_t>(&Routines<std::make_index_sequence<N>>::Stdcall),
                        N})),
   ...);
  return routines;
}

TEST(CallByAddressTest, RoutinesOfEitherConventionAndAnyArityAreCalledManyTimesInARow) {
  for (const Routine& routine : AllRoutines(std::make_index_sequence<11>())) {
    SCOPED_TRACE(routine.name);
    std::uintptr_t first_frame = 0;
    for (Word round = 0; round < 1000; ++round) {
      std::array<Word, 10> arguments;
      for (Word i = 0; i < 10; ++i) arguments[i] = round * 10 + i + 1;
      const Word expected = Mix(std::span<const Word>(arguments).first(routine.parameters));
      ASSERT_EQ(CallByAddress(routine.address, arguments), expected) << "round " << round;
      if (round == 0) first_frame = seen_frame;
      ASSERT_EQ(seen_frame, first_frame) << "round " << round;
      if (routine.parameters > 0) {
        ASSERT_EQ(seen_first_argument % 16, 0u);
      }
    }
  }
}

TEST(CallByAddressTest, AddressZeroIsNeverCalled) { EXPECT_EQ(CallByAddress(0, {1, 2, 3}), 0u); }

}  // namespace
}  // namespace vellumark::skin
