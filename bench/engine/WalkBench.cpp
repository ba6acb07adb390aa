// Throughput of the walk on a large record: the -Check dump (to /dev/null)
// and a copy through an edit that changes nothing. Peak memory is reported
// as a counter (the process's high-water mark), so that a walk whose memory
// grows with the record shows up.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adapter/VEKRecordToolsAdapter.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using namespace vektest;

// A record of transactions of 10 interactions, each with a text, numbers
// and a binary item: about 350 bytes an interaction.
std::string MakeRecord(int transactions) {
  RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < transactions; ++t) {
    std::vector<Interaction> blocs;
    for (int i = 0; i < 10; ++i) {
      blocs.push_back({"Id" + std::to_string(t * 10 + i),
                       "MainWindow/Dialog_" + std::to_string(i % 7) + "/Panel/Field",
                       "ValueChanged",
                       {CharItem("Some typed text & <more> " + std::to_string(i)),
                        IntItem(t), DoubleItem(t * 0.25), FloatItem(1.5f), ShortItem(-3),
                        UCharItem(std::string(64, static_cast<char>(i))),
                        CharItem(std::string(120, 'x'))}});
    }
    rec.Transaction(blocs);
  }
  std::string path = "/tmp/vek_walk_bench_" + std::to_string(::getpid()) + "_" +
                     std::to_string(transactions) + ".rec";
  rec.WriteTo(path);
  return path;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Standard output goes to /dev/null while it lives; the benchmark's own
// report is printed after.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

int Execute(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  VEKRecordToolsAdapter adapter(static_cast<int>(words.size()), argv.data());
  return adapter.ExecuteTools(static_cast<int>(words.size()), argv.data());
}

void BM_CheckDump(benchmark::State& state) {
  const std::string source = MakeRecord(static_cast<int>(state.range(0)));
  const long size = static_cast<long>(ReadFile(source).size());
  {
    QuietStdout quiet;
    for (auto _ : state) Execute({"vekrecord", "-Check", "-s", source});
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
  std::remove(source.c_str());
}

void BM_CopyUnchanged(benchmark::State& state) {
  const std::string source = MakeRecord(static_cast<int>(state.range(0)));
  const std::string target = source + ".copy";
  const long size = static_cast<long>(ReadFile(source).size());
  {
    QuietStdout quiet;
    for (auto _ : state) {
      Execute({"vekrecord", "-s", source, "-d", target, "-ChangeEvent", "NOBODY", "X"});
      state.PauseTiming();
      std::remove(target.c_str());
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["peak_KiB"] = static_cast<double>(PeakKiB());
  std::remove(source.c_str());
}

BENCHMARK(BM_CheckDump)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyUnchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
