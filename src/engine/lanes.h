// Independent cases computed side by side. Each lane alone is one long x87 dependency chain;
// run step by step for all lanes (every lane's step before the next step), the chains of two to
// four lanes overlap in the processor. A lane computes exactly what it would alone: the steps
// are the same functions, and a lane reads and writes only its own case and result.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

#include "engine/arithmetic.h"

namespace zebri {

// Marks a step that lanes run one after the other: kept out of line, since inlined side by side
// the lanes' extended values outgrow the eight x87 registers and are spilled in the slow 80-bit
// form.
// The software type keeps no values in x87 registers: there its steps are inlined.
#if ZEBRI_SOFT_EXTENDED
#define ZEBRI_LANE_STEP
#else
#define ZEBRI_LANE_STEP [[gnu::noinline]]
#endif

// The most cases one call computes side by side.
inline constexpr std::size_t kMaxLanes = 4;

// step(0), step(1), ..., step(N - 1), written out one after the other.
template <std::size_t N, class Step>
inline void EachLane(Step&& step) {
  static_assert(N >= 1 && N <= kMaxLanes);
  [&]<std::size_t... I>(std::index_sequence<I...>) { (step(I), ...); }
  (std::make_index_sequence<N>{});
}

// Any number of cases in groups of kMaxLanes and one group of the rest: f.template
// operator()<n>(first) for each group of n cases from `first`.
template <class F>
inline void InLaneGroups(std::size_t count, F&& f) {
  std::size_t first = 0;
  for (; count - first >= kMaxLanes; first += kMaxLanes) f.template operator()<kMaxLanes>(first);
  switch (count - first) {
    case 1: f.template operator()<1>(first); break;
    case 2: f.template operator()<2>(first); break;
    case 3: f.template operator()<3>(first); break;
    default: break;
  }
}

// Pointers to N cases and their results from `first`, for steps that take lanes by pointer.
template <std::size_t N, class Case, class Result>
struct LanePointers {
  const Case* c[N];
  Result* r[N];
  LanePointers(std::span<const Case> cases, std::span<Result> results, std::size_t first) {
    for (std::size_t i = 0; i < N; ++i) {
      c[i] = &cases[first + i];
      r[i] = &results[first + i];
    }
  }
};

}  // namespace zebri
