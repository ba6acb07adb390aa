// The selectors' path matching on long paths: a glob and a PCRE2 regex over
// one path of N bytes, N from 128 KiB to 4 MiB, with Google Benchmark's fit
// of the time against N (the "BigO" and "RMS" rows): the matchers' time is
// meant to grow linearly with the path.
//   GlobMiss/N     Segment*/**/*a*a*X*OK: its ends match, many states live
//                  through the whole path, no match
//   GlobHit/N      **/OK
//   RegexHit/N     (?:[^/]*/)+OK
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/PathGlob.h"
#include "api/PathRegex.h"

namespace {

std::string LongPath(std::size_t n) {
  std::string path;
  for (int i = 0; path.size() < n; ++i) path += "Segment" + std::to_string(i % 10) + "aaaaaaa/";
  path.resize(n);
  return path + "/OK";
}

void Glob(benchmark::State& state, const char* pattern) {
  const std::string path = LongPath(static_cast<std::size_t>(state.range(0)));
  vek::suite::PathGlob glob;
  std::string error;
  if (!glob.Compile(pattern, false, &error)) state.SkipWithError(error.c_str());
  vek::suite::PathGlob::Scratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(glob.Matches(path, &scratch));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}

void Regex(benchmark::State& state, const char* pattern) {
  const std::string path = LongPath(static_cast<std::size_t>(state.range(0)));
  vek::suite::PathRegex regex;
  std::string error;
  if (!regex.Compile(pattern, false, &error)) state.SkipWithError(error.c_str());
  vek::suite::PathRegex::Matcher matcher(regex);
  for (auto _ : state) {
    std::string why;
    const auto r = matcher.Match(path, &why);
    if (r == vek::suite::PathRegex::Result::kGaveUp) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}

void GlobMiss(benchmark::State& s) { Glob(s, "Segment*/**/*a*a*X*OK"); }
void GlobHit(benchmark::State& s) { Glob(s, "**/OK"); }
void RegexHit(benchmark::State& s) { Regex(s, "(?:[^/]*/)+OK"); }

constexpr std::int64_t kFrom = 128 << 10, kTo = 4 << 20;
BENCHMARK(GlobMiss)->RangeMultiplier(2)->Range(kFrom, kTo)->Complexity(benchmark::oN);
BENCHMARK(GlobHit)->RangeMultiplier(2)->Range(kFrom, kTo)->Complexity(benchmark::oN);
BENCHMARK(RegexHit)->RangeMultiplier(2)->Range(kFrom, kTo)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
