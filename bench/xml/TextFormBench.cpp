// Throughput and memory of the text form on large records: dump of a record
// file, and build of its text back into a record.
//
// peak_heap_bytes is the most memory the C++ heap held at once during one
// dump or build, above what it held before: it stays flat as the record
// grows, since both sides hold one transaction at a time. (Expat's own
// buffers, a few chunks of input, are not counted.) peak_rss_kb is the
// process's resident peak so far.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>

#include "textform/RecordCompiler.h"
#include "textform/RecordDumper.h"

namespace {

std::atomic<long long> g_heap{0};
std::atomic<long long> g_peak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const long long now = g_heap += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// The replacements pair malloc with free, which GCC cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_heap -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;

// The text of a record of n transactions of five interactions each, every
// interaction carrying a few values of different types.
std::string LargeText(int n) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Record Version=\"K7 1.0\">\n"
      "<Source Date=\"14/09/2026 10:15:02\"/>\n<Interactions>\n";
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 5; ++k) {
      const std::string id = "I" + std::to_string(i) + "." + std::to_string(k);
      t += "  <Interaction ID=\"" + id + "\" Path=\"MainWindow/CustomerDialog/Field" +
           std::to_string(k) + "\"";
      if (k > 0) t += " BLOC=\"I" + std::to_string(i) + ".0\"";
      t += " Event=\"ValueChanged\">\n    <Datas>\n"
           "      <Data Num=\"1\" Type=\"CHAR\" Value=\"Jane Doe &amp; Sons\"/>\n"
           "      <Data Num=\"2\" Type=\"INT\" Value=\"" + std::to_string(i * 7 + k) + "\"/>\n"
           "      <Data Num=\"3\" Type=\"DOUBLE\" Value=\"-1250.75\"/>\n"
           "      <Data Num=\"4\" Type=\"UCHAR\" Value=\"0103FF\" Format=\"BIN\"/>\n"
           "    </Datas>\n  </Interaction>\n";
    }
  }
  return t + "</Interactions>\n</Record>\n";
}

struct Scratch {
  Scratch() {
    dir = fs::temp_directory_path() / ("vek-textform-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  fs::path dir;
};

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_Build(benchmark::State& state) {
  Scratch scratch;
  const std::string text = LargeText(static_cast<int>(state.range(0)));
  const std::string out = (scratch.dir / "out.rec").string();
  long long peak = 0;
  for (auto _ : state) {
    std::istringstream in(text);
    const long long base = g_heap.load();
    g_peak = base;
    const auto r = vek::textform::CompileRecord(in, "bench.xml", out.c_str());
    peak = std::max(peak, g_peak.load() - base);
    if (r.status != vek::textform::CompileResult::kDone) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

void BM_Dump(benchmark::State& state) {
  Scratch scratch;
  const std::string rec = (scratch.dir / "in.rec").string();
  {
    std::istringstream in(LargeText(static_cast<int>(state.range(0))));
    const auto r = vek::textform::CompileRecord(in, "bench.xml", rec.c_str());
    if (r.status != vek::textform::CompileResult::kDone) {
      state.SkipWithError(r.message.c_str());
      return;
    }
  }
  const auto size = static_cast<int64_t>(fs::file_size(rec));
  std::FILE* sink = std::tmpfile();
  long long peak = 0;
  for (auto _ : state) {
    std::rewind(sink);
    const long long base = g_heap.load();
    g_peak = base;
    const auto r = vek::textform::DumpRecord(rec.c_str(), sink);
    peak = std::max(peak, g_peak.load() - base);
    if (r.status != vek::textform::DumpResult::kDone) {
      state.SkipWithError(r.message.c_str());
      break;
    }
  }
  std::fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

// The build of a text whose one Path is a single token of n MiB: the
// bytes a second stay the same whatever n, since a token costs time in its
// length.
void BM_BuildLongToken(benchmark::State& state) {
  Scratch scratch;
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Record Version=\"K7 1.0\">\n"
      "<Source Date=\"14/09/2026 10:15:02\"/>\n<Interactions>\n"
      "  <Interaction ID=\"I1\" Path=\"" +
      std::string(static_cast<std::size_t>(state.range(0)) << 20, 'p') +
      "\" Event=\"Select\"/>\n</Interactions>\n</Record>\n";
  const std::string out = (scratch.dir / "out.rec").string();
  for (auto _ : state) {
    std::istringstream in(text);
    const auto r = vek::textform::CompileRecord(in, "bench.xml", out.c_str());
    if (r.status != vek::textform::CompileResult::kDone) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

BENCHMARK(BM_Build)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLongToken)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dump)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
