// vekrec salvage [--json] DAMAGED OUT: the handler of api/Salvage.h. Each
// loss and repair is said on standard error; with --json, the same goes to
// standard output as JSON Lines, then the result (docs/json-output.md).
#include <CLI/CLI.hpp>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/VEKOutput.h"
#include "platform/VEKSystem.h"
#include "suite/Command.h"
#include "suite/JsonTextMember.h"
#include "api/OneRecord.h"
#include "api/Salvage.h"
#include "suite/SuiteOutput.h"

namespace vek::suite {
namespace {

// CLI11 writes the parsed words into the members through the references that Define binds, so the
// object must stay where it is until Run. Run checks the target, finds the record, salvages it and
// then reports from the one SalvageResult: messages on standard error first, JSON Lines after
// them.
class SalvageCommand : public Command {
 public:
  void Define(CLI::App& app) override {
    app.add_option("DAMAGED", source_, "the damaged record (a file, or a record folder)")
        ->required()
        ->type_name("");
    app.add_option("OUT", target_, "the new record; nothing of that name may exist")
        ->required()
        ->type_name("");
    app.add_flag("--keep-unverified", options_.keep_unverified,
                 "keep the whole interactions of a last block cut short, which no checksum "
                 "verifies (said so)");
    app.add_flag("--json", json_, "each loss and repair, then the result, as JSON Lines");
    app.footer(
        "Writes a valid record of all that can still be read: after a damaged block the\n"
        "reading goes on at the next block that holds. Only blocks whose checksum holds\n"
        "are kept: what a last block cut short seems to hold is said, and kept only with\n"
        "--keep-unverified. Each range lost is said on standard error.\n"
        "Exit status: 0 nothing was lost; 1 nothing could be read (nothing is written),\n"
        "or OUT could not be written; 2 OUT exists; 3 something was lost or repaired.");
  }

  int Run(const CommandContext&) override {
    // Records are written to files only, never over anything.
    if (target_ == "-")
      return Fail(2, "-", "the record cannot go to standard output: give the name of a new file");
    // A return of 0 means that something of that name is there. Looking before FindOneRecord
    // refuses a taken name without any work on the damaged record.
    if (VEKPathExists(target_.c_str()) == 0) {
      // With --json a refusal also gets its result line, so a reader of standard output sees how
      // the run ended; without it Result does nothing.
      Result(source_, "refused", {}, "a file of that name exists: nothing is written");
      return Fail(2, target_, "a file of that name exists: nothing is written");
    }
    std::string source, error;
    int status = 0;
    // On success source holds the record that was found, and messages and lines name it from here
    // on; a failure names source_, as it was typed. Status 2 is told as refused, any other failing
    // status as failed.
    if (!FindOneRecord(source_, &source, &error, &status)) {
      Result(source_, status == 2 ? "refused" : "failed", {}, error);
      return Fail(status, source_, error);
    }
    const SalvageResult r = SalvageRecord(source, &target_, options_);
    OutputBuffer& err = StandardError();
    std::string said;
    // Gathered into one string first, so that all the messages go out with a single flush.
    for (const std::string& m : r.messages) AppendMessage(&said, source, m, err.IsTerminal());
    err.text().append(said);
    err.Flush();
    if (json_) {
      Lines(source, r);
      // Asked once, after the last line, since a failed write is remembered. A lost report
      // outranks r.status: a salvage that would end with 3 ends with 1.
      if (StandardOutput().Failed()) {
        SayError("", "standard output could not be written");
        return 1;
      }
    }
    return r.status;
  }

 private:
  // Hands back the status it was given, so that Run can say the error and leave in one statement.
  static int Fail(int status, const std::string& path, const std::string& message) {
    SayError(path, message);
    return status;
  }

  using json = nlohmann::ordered_json;

  static void Print(const json& j) {
    // Texts of records come as NAME_hex where they are not UTF-8; a byte that is
    // not UTF-8 in a message becomes U+FFFD.
    OutputBuffer& out = StandardOutput();
    out.text().append(j.dump(-1, ' ', false, json::error_handler_t::replace));
    out.text().push_back('\n');
    // Flushed a line at a time, so that a reader at the other end of a pipe gets each line as it
    // is made.
    out.Flush();
  }

  // The result line; r null when the salvage did not start.
  void Result(const std::string& record, const char* status, const SalvageResult* r,
              const std::string& message) const {
    if (!json_) return;
    json j = {{"kind", "result"}};
    PutJsonText(j, "record", record);
    PutJsonText(j, "out", target_);
    // These members follow the two paths, and ordered_json keeps that order. Without a
    // SalvageResult the five counts are 0, so the line has the same members as after a salvage.
    j.update(json{{"status", status},
              {"blocks", r != nullptr ? r->blocks : 0},
              {"transactions", r != nullptr ? r->transactions : 0},
              {"interactions", r != nullptr ? r->interactions : 0},
              {"lost_ranges", r != nullptr ? r->lost_ranges : 0},
              {"lost_bytes", r != nullptr ? r->lost_bytes : 0}});
    // Present only when it is not 0, so its absence means that nothing unverified was counted.
    if (r != nullptr && r->unverified != 0) j["unverified"] = r->unverified;
    if (!message.empty()) j["message"] = message;
    Print(j);
  }

  // messages[i] and notes[i] tell of the same event. A loss or a repair prints its own line, while
  // the text of a kKept or kFailed note is held back for the result line, where the last such text
  // wins. Notes of kLost, kRepair and kKept thus give three lines: lost, repair, and a result
  // whose message is the kept text.
  void Lines(const std::string& record, const SalvageResult& r) const {
    std::string closing;
    // Stops at the end of the shorter list, so neither is read past its end.
    for (std::size_t i = 0; i < r.messages.size() && i < r.notes.size(); ++i) {
      const SalvageResult::Note& n = r.notes[i];
      switch (n.kind) {
        case SalvageResult::Note::kLost: {
          json j = {{"kind", "lost"}};
          PutJsonText(j, "record", record);
          j.update(json{{"offset", n.offset},
                        {"length_bytes", n.length},
                        {"damage", n.damage},
                        {"message", r.messages[i]}});
          Print(j);
          break;
        }
        case SalvageResult::Note::kRepair: {
          json j = {{"kind", "repair"}};
          PutJsonText(j, "record", record);
          j["message"] = r.messages[i];
          Print(j);
          break;
        }
        case SalvageResult::Note::kKept:
        case SalvageResult::Note::kFailed:
          closing = r.messages[i];
          break;
      }
    }
    // A status that is none of the three named here is told as failed.
    const char* status = r.status == SalvageResult::kClean      ? "clean"
                         : r.status == SalvageResult::kRepaired ? "repaired"
                         : r.status == SalvageResult::kRefused  ? "refused"
                                                                : "failed";
    Result(record, status, &r, closing);
  }

  std::string source_, target_;
  bool json_ = false;
  SalvageOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeSalvageCommand() { return std::make_unique<SalvageCommand>(); }

}  // namespace vek::suite
