// The walk's trace lines on the "RecordDebug" channel, exactly, among the
// lines of the dump: bloc numbers start again in each transaction,
// transaction numbers run through the record.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/engine/EngineTestSupport.h"
#include "tests/support/Programs.h"

namespace enginetest {
namespace {

using namespace vektest;

// Pins both streams of one -Check run, so any change to the wording, order or spacing of a trace
// line has to be made here too.
TEST(Trace, WalkTracesEveryStep) {
  ScratchDir dir;
  RecordBuilder rec;
  rec.Header()
      .Transaction({{"I1", "P", "E", {IntItem(7), CharItem("ab")}}, {"I2", "Q", "F", {}}})
      .Transaction({{"I3", "R", "G", {RawItem(12, "z")}}});
  rec.WriteTo(dir / "r.rec");
  // VEK_TRACE names the channel to switch on; without it there would be no walk to find on
  // standard error.
  RunResult r = RunVekrecord({"-Check", "-s", dir / "r.rec"}, "",
                             {"WKZ_RPV_IN=1", "VEK_TRACE=RecordDebug"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The XML alone on standard output; the traces, in the order of the walk,
  // on standard error.
  const std::size_t at = r.out.find("<Interactions>\n");
  // Has to stop the test here, because substr would throw if given npos.
  ASSERT_NE(at, std::string::npos) << r.out;
  // Compared to the very end, so a trace line that strayed in among the elements would fail. BLOC
  // appears on I2 alone, with the ident of the interaction that opens its transaction; I1 and I3
  // open theirs and have none.
  EXPECT_EQ(r.out.substr(at),
            "<Interactions>\n"
            "  <Interaction\n    ID=\"I1\"\n    Path=\"P\"\n"
            "    Event=\"E\">\n    <Datas>\n"
            "      <Data Num=\"1\" Type=\"INT\" Value=\"7\"/>\n"
            "      <Data Num=\"2\" Type=\"CHAR\" Value=\"ab\"/>\n"
            "    </Datas>\n  </Interaction>\n"
            "  <Interaction\n    ID=\"I2\"\n    Path=\"Q\"\n    BLOC=\"I1\"\n"
            "    Event=\"F\">\n    <Datas>\n"
            "    </Datas>\n  </Interaction>\n"
            "  <Interaction\n    ID=\"I3\"\n    Path=\"R\"\n"
            "    Event=\"G\">\n    <Datas>\n"
            "      <Data Num=\"1\" Type=\"???\" Value=\"???\"/>\n"
            "    </Datas>\n  </Interaction>\n"
            "</Interactions>\n</Record>\n");
  // Cuts off whatever was traced before the first block is read; from there on the text must match
  // completely.
  const std::size_t walk = r.err.find("Read LgBuffer memoire =50\n");
  ASSERT_NE(walk, std::string::npos) << r.err;
  // The lengths hang together. A bloc is traced with 3 less at its end than at its start: 22 gives
  // 19, 12 gives 9, 15 gives 12. The written totals follow: 50 - 2 * 3 = 44 and 29 - 3 = 26. Some
  // traces end without a line break, so "Fin des datas  = 8" runs straight into the next text. The
  // INT 7 has a length of 4 but shows as the single character \x07.
  EXPECT_EQ(r.err.substr(walk),
            "Read LgBuffer memoire =50\n"
            " --------Bloc Transaction = 1 ---------\n"
            "     ---------Bloc =1--\n"
            "LgBuffer = 22\n"
            "lgdataident = 2Ident :I1 Ident lg :2\n"
            "lgdatapath = 1Path  :P Path lg :1\n"
            "lgdatanotif = 1Notif :E Notif lg :1\n"
            "lgdata = 4 datatype= 3Data  :\x07 Data lg :4\n"
            "Ecriture d'un int = 4\n"
            "lgdata = 2 datatype= 1Data  :ab Data lg :2\n"
            "Ecriture d'un char = 2\n"
            "lgdata = 8 datatype= 54Data  :FINQWZ   Data lg :8\n"
            "Fin des datas  = 8"
            "LgBuffer memoire =19\n"
            "-------bd3 = 1     ---------Bloc =2--\n"
            "LgBuffer = 12\n"
            "lgdataident = 2Ident :I2 Ident lg :2\n"
            "lgdatapath = 1Path  :Q Path lg :1\n"
            "lgdatanotif = 1Notif :F Notif lg :1\n"
            "lgdata = 8 datatype= 54Data  :FINQWZ   Data lg :8\n"
            "Fin des datas  = 8"
            "LgBuffer memoire =9\n"
            "-------bd3 = 1     ---------Bloc =3--\n"
            "LgBuffer = 8\n"
            "lgdataident = 4Ident :CEOB Ident lg :4\n"
            "LgBuffer memoire 1 =8\n"
            "Write LgBufferT memoire =44\n"
            "Read LgBuffer memoire =29\n"
            " --------Bloc Transaction = 2 ---------\n"
            "     ---------Bloc =1--\n"
            "LgBuffer = 15\n"
            "lgdataident = 2Ident :I3 Ident lg :2\n"
            "lgdatapath = 1Path  :R Path lg :1\n"
            "lgdatanotif = 1Notif :G Notif lg :1\n"
            "lgdata = 1 datatype= 12Data  :z Data lg :1\n"
            "Ecriture de char bizarre = 1\n"
            "lgdata = 8 datatype= 54Data  :FINQWZ   Data lg :8\n"
            "Fin des datas  = 8"
            "LgBuffer memoire =12\n"
            "-------bd3 = 1     ---------Bloc =2--\n"
            "LgBuffer = 8\n"
            "lgdataident = 4Ident :CEOB Ident lg :4\n"
            "LgBuffer memoire 1 =8\n"
            "Write LgBufferT memoire =26\n"
            // No further block: the length of the last one is traced again.
            "Read LgBuffer memoire =29\n");
}

// The decisions' own traces.
TEST(Trace, PathChangesAreTraced) {
  ScratchDir dir;
  WriteRecord(dir / "r.rec", {{{"I1", "Dlg/OK", "Push", {}}}});
  // The length in the trace is that of the new path: 8 for Dlg/Done and 10 for Dlg/Cancel, against
  // 6 for Dlg/OK. For -ChangeSubPath it is the whole path that is traced, not just the replaced
  // part.
  const struct {
    std::vector<std::string> tool;
    const char* line;
  } cases[] = {
      {{"-ChangePath", "Dlg/OK", "Dlg/Done"}, "Change Path  :Dlg/Done Path lg :8\n"},
      {{"-ChangeSubPath", "OK", "Cancel"}, "Change sub Path  :Dlg/Cancel Path lg :10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool[0]);
    // Both cases write to the same name in one folder, so the first target has to go before the
    // second run. In the first pass there is nothing to remove, and the result of the call is
    // ignored.
    std::remove((dir / "t.rec").c_str());
    std::vector<std::string> args = {"-s", dir / "r.rec", "-d", dir / "t.rec"};
    args.insert(args.end(), c.tool.begin(), c.tool.end());
    RunResult r = RunVekrecord(args, "", {"WKZ_RPV_IN=1", "VEK_TRACE=RecordDebug"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Looks for the one line only; the lines of the walk around it are left to the test above.
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    // The trace must not mix with the tool's report, which goes to standard output.
    EXPECT_EQ(r.out.find(c.line), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace enginetest
