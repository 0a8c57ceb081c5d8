// Cost of a behaviour-tree condition, evaluated at every entry of a conditional node and after
// every run of a loop's child: 'hp >= 10' over a 16-key blackboard whose "hp" is the last key.
//   EvaluateCondition     split + lookup + conversion + compare, as the nodes do it
//   PreSplitCompare       the baseline: the same lookup and compare on a condition split and
//                         converted beforehand (variable name, operator and int held ready)
//   StreamSplitEvaluate   the split done with a string stream and getline, for comparison with
//                         the allocation-free split the nodes use
//   SplitOnly, EvaluateSplitParts   the two halves of EvaluateCondition above
// The goal is EvaluateCondition within 3x of PreSplitCompare.
#include <any>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "ai/bt/Blackboard.h"
#include "ai/bt/Conditions.h"

namespace {

using namespace Quor::AI;

Blackboard Board16() {
  Blackboard board;
  const char* names[] = {"speed", "target", "alert", "ammo", "state", "grade", "range", "health",
                         "name", "enemy", "waypoint", "stamina", "mood", "level", "hpmax", "hp"};
  int i = 0;
  for (const char* n : names) {
    std::any value;
    switch (i % 4) {
      case 0: value = static_cast<float>(i); break;
      case 1: value = i; break;
      case 2: value = (i % 3) == 0; break;
      default: value = std::string("text"); break;
    }
    if (std::string(n) == "hp") value = 12;
    board.AddKey(n, std::char_traits<char>::length(n), std::move(value));
    ++i;
  }
  return board;
}

void BM_EvaluateCondition(benchmark::State& state) {
  const Blackboard board = Board16();
  const std::string condition = "hp >= 10";
  ConditionParts parts;
  for (auto _ : state) {
    SplitCondition(condition, parts);
    bool holds = EvaluateCondition(&board, parts);
    benchmark::DoNotOptimize(holds);
  }
}
BENCHMARK(BM_EvaluateCondition);

void BM_PreSplitCompare(benchmark::State& state) {
  const Blackboard board = Board16();
  const std::string variable = "hp";
  const int value = 10;
  benchmark::DoNotOptimize(value);
  for (auto _ : state) {
    bool holds = false;
    if (const BlackboardKey* key = board.Find(variable)) {
      if (const int* v = std::any_cast<int>(&key->value)) holds = *v >= value;
    }
    benchmark::DoNotOptimize(holds);
  }
}
BENCHMARK(BM_PreSplitCompare);

void BM_StreamSplitEvaluate(benchmark::State& state) {
  const Blackboard board = Board16();
  const std::string condition = "hp >= 10";
  ConditionParts parts;
  for (auto _ : state) {
    std::istringstream stream(condition);
    std::getline(stream, parts.variable, ' ');
    if (stream) std::getline(stream, parts.op, ' ');
    if (stream) std::getline(stream, parts.value, ' ');
    bool holds = EvaluateCondition(&board, parts);
    benchmark::DoNotOptimize(holds);
  }
}
BENCHMARK(BM_StreamSplitEvaluate);

// The two halves of BM_EvaluateCondition on their own.
void BM_SplitOnly(benchmark::State& state) {
  const std::string condition = "hp >= 10";
  ConditionParts parts;
  for (auto _ : state) {
    SplitCondition(condition, parts);
    benchmark::DoNotOptimize(parts);
  }
}
BENCHMARK(BM_SplitOnly);

void BM_EvaluateSplitParts(benchmark::State& state) {
  const Blackboard board = Board16();
  ConditionParts parts;
  SplitCondition("hp >= 10", parts);
  for (auto _ : state) {
    bool holds = EvaluateCondition(&board, parts);
    benchmark::DoNotOptimize(holds);
  }
}
BENCHMARK(BM_EvaluateSplitParts);

}  // namespace
