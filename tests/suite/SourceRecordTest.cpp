// A record's interactions as the suite's commands take them through the
// walk (SourceRecord::ForEachInteraction, one reading of each block) are
// those the interaction iterator gives over each block, malformed blocks
// included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/BlockInteractions.h"
#include "record/RecordReader.h"
#include "run/RunOutcome.h"
#include "api/SourceRecord.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestUtil.h"

namespace vektest {
namespace {

// An interaction in a form to compare.
std::string Shown(const vek::BlocInteraction& i) {
  std::string s(i.ident);
  s += "|" + std::string(i.path) + "|" + std::string(i.event) + "|" +
       std::to_string(i.data.size()) + (i.whole ? "" : " cut") + "|" + std::to_string(i.bloc.size());
  for (const vek::DataItem& d : i.data) s += "|" + std::to_string(d.code) + ":" + std::string(d.payload);
  return s;
}

std::vector<std::string> ThroughTheWalk(const std::string& path) {
  vek::suite::SourceRecord source(path);
  EXPECT_EQ(source.Open(), vek::suite::SourceRecord::Opened::kYes);
  std::vector<std::string> got;
  try {
    source.ForEachInteraction([&](const vek::BlocInteraction& i) { got.push_back(Shown(i)); });
  } catch (const vek::RunAborted&) {
    got.push_back("aborted");
  }
  return got;
}

std::vector<std::string> ThroughTheIterator(const std::string& path) {
  vek::RecordReader reader;
  EXPECT_EQ(reader.Open(path), vek::RecordReader::Opened::kYes);
  std::vector<std::string> got;
  vek::RecordBlock block;
  vek::BlocInteraction i;
  while (reader.Next(&block))
    for (vek::BlockInteractions walk(block.payload); walk.Next(&i);) got.push_back(Shown(i));
  return got;
}

TEST(SourceRecord, EachInteractionAsTheIteratorGivesIt) {
  const Interaction a{"A1", "Win/Name", "Set", {CharItem("Doe"), IntItem(3)}};
  const Interaction b{"B1", "Win/OK", "Click", {}};
  const Interaction c{"C1", "Win/Age", "Set", {DoubleItem(2.5)}};
  const std::string no_event = EncodeMemory(EncodeItem(1, "X1") + EncodeItem(1, "Win/X"));
  const std::string empty_path =
      EncodeMemory(EncodeItem(1, "Y1") + EncodeItem(1, "") + EncodeItem(1, "Click"));
  // A data item whose length runs past the end of its bloc.
  const std::string cut_item = EncodeMemory(EncodeItem(1, "Z1") + EncodeItem(1, "Win/Z") +
                                            EncodeItem(1, "Set") + std::string("\x03\x09\x01\x02", 4));
  // aborts: the walk ends the run in the last block (a record malformed
  // beyond repair); f has had the interactions of the blocks before it.
  struct Case {
    const char* name;
    std::vector<std::string> blocks;
    bool aborts = false;
  };
  const std::vector<Case> cases = {
      {"plain transactions", {EncodeTransaction({a, b}), EncodeTransaction({c})}},
      {"an interaction without event",
       {EncodeTransaction({c}), EncodeBlocks({EncodeBloc(a), no_event, EncodeBloc(b)})}, true},
      {"an empty path",
       {EncodeTransaction({b}), EncodeBlocks({EncodeBloc(a), empty_path, EncodeBloc(c)})}, true},
      {"a cut data item", {EncodeBlocks({cut_item, EncodeBloc(b), EncodeEndBloc()})}},
      {"no end bloc", {EncodeBlocks({EncodeBloc(a), EncodeBloc(b)}), EncodeTransaction({c})}},
      {"a block that is not a transaction", {"not a transaction", EncodeTransaction({c})}},
      {"an interaction after the end bloc",
       {EncodeBlocks({EncodeBloc(a), EncodeEndBloc(), EncodeBloc(b)})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    RecordBuilder rec;
    rec.Header();
    RecordBuilder whole;  // the blocks the walk hands over
    whole.Header();
    for (std::size_t k = 0; k < c.blocks.size(); ++k) {
      rec.Block(c.blocks[k]);
      if (!c.aborts || k + 1 < c.blocks.size()) whole.Block(c.blocks[k]);
    }
    const std::string path = dir / "in.rec", expected_path = dir / "whole.rec";
    rec.WriteTo(path);
    whole.WriteTo(expected_path);
    std::vector<std::string> expected = ThroughTheIterator(expected_path);
    if (c.aborts) expected.push_back("aborted");
    const std::vector<std::string> walked = ThroughTheWalk(path);
    EXPECT_EQ(walked, expected);
    EXPECT_FALSE(walked.empty());
  }
}

}  // namespace
}  // namespace vektest
