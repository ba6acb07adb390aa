// vekrecord walks a record for a reading tool in worker threads. What the
// tool prints, on both streams and in which order, and how the run ends,
// must be what the walk in one thread gives: here both walks run over
// records of many batches, clean and damaged at chosen transactions, with
// standard output and standard error on one file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/engine/Fixtures.h"
#include "engine/ToolVariables.h"
#include "engine/VEKRecordEngine.h"
#include "platform/VEKOutput.h"
#include "run/Run.h"
#include "run/RunOutcome.h"
#include "run/RunParameters.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace {

using vektest::EncodeBloc;
using vektest::EncodeBlocks;
using vektest::EncodeEndBloc;
using vektest::EncodeItem;
using vektest::EncodeMemory;
using vektest::Interaction;

struct Walked {
  std::string text;  // both streams, in the order written
  vek::Outcome outcome;
};

Walked Walk(int mode, const char* argument, const std::string& source, unsigned threads) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  vek::Run run;
  {
    vek::OutputBuffer out(file), err(file);
    err.SetFlushFirst(&out);  // as standard error is
    err.SetLineByLine(true);
    run.tool_mode = mode;
    run.source_name = source;
    run.out = &out;
    run.err = &err;
    run.test_input = true;
    run.read_threads = threads;
    const vek::ToolVariables tool = vek::MakeToolVariables(mode, argument, nullptr, nullptr);
    {
      VEKRecordEngine engine(run);
      try {
        engine.Run(tool);
      } catch (const vek::RunAborted&) {
      }
    }
    err.Flush();
  }
  Walked w{std::string(), run.outcome.Get()};
  std::rewind(file);
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    w.text.append(buffer, n);
  std::fclose(file);
  return w;
}

// A transaction of a few interactions of every kind of data.
std::string Transaction(int t) {
  std::vector<Interaction> list;
  for (int i = 0; i < 1 + t % 5; ++i) {
    Interaction x{"I" + std::to_string(t * 10 + i),
                  "Win/Dlg" + std::to_string((t + i) % 7) + "/Button" + std::to_string(i),
                  i % 2 ? "Activate" : "Select",
                  {vektest::IntItem(t - 500), vektest::CharItem("text of " + std::to_string(t)),
                   vektest::DoubleItem(t / 7.0), vektest::UCharItem("\x01\x02")}};
    list.push_back(x);
  }
  return vektest::EncodeTransaction(list);
}

// The records: transactions 0 ... 2999 (some 450 KB, several batches),
// with a defect where the damage says.
enum class Damage {
  kNone,
  kDefects,     // an item runs past its bloc at 700 and 2100, blocs after
                // the end at 1500: the walk goes on
  kEndsTheRun,  // a defect at 700, then a bloc without its path at 1800
  kCut,         // the file ends inside a block at about two thirds
  kBadCrc,      // a block's CRC does not match, half way
};

std::string Record(Damage damage) {
  vektest::RecordBuilder rec;
  rec.Header();
  for (int t = 0; t < 3000; ++t) {
    if (damage == Damage::kDefects && (t == 700 || t == 2100)) {
      rec.Block(EncodeBlocks({enginetest::OverrunBloc(), EncodeEndBloc()}));
    } else if (damage == Damage::kDefects && t == 1500) {
      rec.Block(EncodeBlocks({EncodeBloc({"I1", "Win/A", "Push", {}}), EncodeEndBloc(),
                              EncodeBloc({"I2", "Win/B", "Push", {}})}));
    } else if (damage == Damage::kEndsTheRun && t == 700) {
      rec.Block(EncodeBlocks({enginetest::OverrunBloc(), EncodeEndBloc()}));
    } else if (damage == Damage::kEndsTheRun && t == 1800) {
      rec.Block(EncodeBlocks({EncodeMemory(EncodeItem(1, "I9")), EncodeEndBloc()}));
    } else {
      rec.Block(Transaction(t));
    }
  }
  std::string bytes = rec.Bytes();
  if (damage == Damage::kCut) bytes.resize(rec.ItemOffsets()[2000] + 9);
  if (damage == Damage::kBadCrc) bytes[rec.ItemOffsets()[1501] - 2] ^= 0x40;
  return bytes;
}

TEST(ReadThreads, PrintWhatTheWalkInOneThreadPrints) {
  const vektest::ScratchDir dir;
  const struct {
    const char* name;
    Damage damage;
  } records[] = {{"clean", Damage::kNone},
                 {"defects", Damage::kDefects},
                 {"ends-the-run", Damage::kEndsTheRun},
                 {"cut", Damage::kCut},
                 {"bad-crc", Damage::kBadCrc}};
  const struct {
    int mode;
    const char* argument;
  } tools[] = {{vek::kToolCheck, nullptr},
               {vek::kToolFindCmd, ""},
               {vek::kToolFindPath, "Win/Dlg3/Button2"},
               {vek::kToolFindCmd, "Nothing/Here"}};
  for (const auto& r : records) {
    const std::string source = dir / (std::string(r.name) + ".rec");
    vektest::WriteFile(source, Record(r.damage));
    for (const auto& t : tools) {
      SCOPED_TRACE(std::string(r.name) + " tool " + std::to_string(t.mode) + " " +
                   (t.argument ? t.argument : ""));
      const Walked one = Walk(t.mode, t.argument, source, 0);
      const Walked many = Walk(t.mode, t.argument, source, 3);
      EXPECT_EQ(many.outcome, one.outcome);
      EXPECT_TRUE(many.text == one.text) << "threaded output differs; one thread gave "
                                         << one.text.size() << " bytes, threads "
                                         << many.text.size();
    }
  }
}

}  // namespace
