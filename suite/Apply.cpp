/*
 * Runs the edits over the records and reports what changed. Prepare can refuse the whole run; then
 * RunInOrder makes each result with applier.Record and hands it to a second callback, which prints
 * the change lines, publishes the record and adds it to the tally, in that order. A failed
 * standard output sets stopped_at, after which results are dropped instead of published. Folders
 * of published records are synced at the end, and the summary and exit status come from the tally.
 */
#include "suite/Apply.h"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/ApplyPass.h"
#include "api/ApplyRun.h"
#include "api/MirrorPath.h"
#include "platform/VEKEndOnSignals.h"
#include "platform/VEKFolder.h"
#include "platform/VEKReplace.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "suite/FieldText.h"
#include "suite/JsonTextMember.h"
#include "suite/OrderedRunner.h"
#include "suite/SuiteOutput.h"
#include "suite/TerminalChoices.h"

namespace vek::suite {
namespace {

using Mode = ApplyOptions::Mode;

using json = nlohmann::ordered_json;

// Texts of records come as NAME_hex where they are not UTF-8; a byte that is
// not UTF-8 in a message becomes U+FFFD.
std::string JsonLine(const json& j) {
  // Indent -1 keeps the object on one line, and the replace handler keeps dump from throwing on
  // bytes that are not UTF-8.
  return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// A value of a data change as an item of dump --json: a text for CHAR, a
// number for the numeric types where the shown value is one (not "inf").
json ChangedItem(int position, const DataType* type, std::string_view shown) {
  json item = {{"num", position}, {"type", type != nullptr ? type->name : "???"}};
  if (type != nullptr && type->IsNumber()) {
    // With exceptions off, text that is no JSON gives a discarded value, for which is_number() is
    // false. So 42 becomes the number 42, while inf falls through and is written as the text
    // "inf".
    json number = json::parse(shown, nullptr, false);
    if (number.is_number()) {
      item["value"] = std::move(number);
      return item;
    }
  }
  if (!textform::IsUtf8(shown)) {
    // As dump --json gives a text that is not UTF-8: its bytes.
    std::string hex;
    AppendHex(&hex, shown);
    item["hex"] = std::move(hex);
    return item;
  }
  item["value"] = std::string(shown);
  return item;
}

// The line of a change (a JSON line with json).
void AppendChangeLine(std::string* out, const std::string& path, const AppliedChange& n,
                      bool terminal, bool json) {
  if (json) {
    // The bool parameter json hides the alias of that name here, so the type is spelled out.
    nlohmann::ordered_json j = {{"kind", "change"}};
    PutJsonText(j, "record", path);
    j["transaction"] = n.transaction;
    PutJsonText(j, "ident", n.ident);
    switch (n.kind) {
      case ChangeNote::kPath:
      case ChangeNote::kEvent:
        j["field"] = n.kind == ChangeNote::kPath ? "path" : "event";
        PutJsonText(j, "old", n.old_text);
        PutJsonText(j, "new", n.new_text);
        break;
      case ChangeNote::kData:
        j["field"] = "data";
        j["num"] = n.position;
        j["old"] = ChangedItem(n.position, n.type, n.old_text);
        j["new"] = ChangedItem(n.position, n.type, n.new_text);
        break;
      case ChangeNote::kDelete:
        j["field"] = "deleted";
        PutJsonText(j, "path", n.old_text);
        break;
      case ChangeNote::kInsert:
        j["field"] = "inserted";
        // The sign of position tells the side: -1 gives before, 1 gives after.
        j["where"] = n.position < 0 ? "before" : "after";
        PutJsonText(j, "anchor", n.old_text);
        PutJsonText(j, "path", n.new_text);
        break;
    }
    *out += JsonLine(j);
    return;
  }
  // Tabs part six columns; a data change of item 2 has "data 2" as its fourth.
  AppendField(out, path, terminal);
  *out += '\t';
  AppendInteger(out, n.transaction);
  *out += '\t';
  AppendField(out, n.ident, terminal);
  switch (n.kind) {
    case ChangeNote::kPath: *out += "\tpath\t"; break;
    case ChangeNote::kEvent: *out += "\tevent\t"; break;
    case ChangeNote::kData:
      *out += "\tdata ";
      AppendInteger(out, n.position);
      *out += '\t';
      break;
    case ChangeNote::kDelete: *out += "\tdeleted\t"; break;
    case ChangeNote::kInsert:
      *out += n.position < 0 ? "\tinserted before\t" : "\tinserted after\t";
      break;
  }
  AppendField(out, n.old_text, terminal);
  *out += '\t';
  AppendField(out, n.new_text, terminal);
  *out += '\n';
}

}  // namespace

int RunApply(const ApplyOptions& options, const Inputs& inputs) {
  ApplyRun applier(options, inputs.paths, inputs.jobs);
  std::string refusal;
  if (!applier.Prepare(&refusal)) {
    std::string err;
    err += MessageHead() + ": ";
    AppendField(&err, refusal, StandardError().IsTerminal());
    err += "; nothing was written\n";
    StandardError().text().append(err);
    StandardError().Flush();
    return 2;
  }
  // A standard output that went away is a failed write, said and acted on,
  // not the end of the process.
  if (options.mode != Mode::kDryRun) VEKFailWritesToClosedPipes();
  SuiteOutput output("apply", inputs.paths.size());
  const bool out_terminal = output.OutTerminal(), err_terminal = output.ErrTerminal();
  ApplyTally tally(options.edits.size());
  std::size_t done = 0;
  // Once standard output fails, nothing more is published: the record it
  // failed at, and the ones published before it, for the message.
  std::string stopped_at;
  std::vector<std::string> published;
  // The first callback makes result i, the second takes it. The second changes done, stopped_at,
  // published and tally without a lock, so its calls must not overlap.
  RunInOrder<Applied>(
      inputs.paths.size(), inputs.jobs, [&](std::size_t i) { return applier.Record(i); },
      [&](std::size_t i, Applied& a) {
        ++done;
        // Results made before Stop took effect can still arrive here; they are counted in done for
        // the progress, dropped, and left out of the tally.
        if (!stopped_at.empty() || a.kind == Applied::kSkipped) {
          applier.Drop(&a);
          return;
        }
        const std::string& path = inputs.paths[i].path;
        // A record's lines are out before it is published.
        std::string lines;
        for (const AppliedChange& c : a.noted)
          AppendChangeLine(&lines, path, c, out_terminal, options.json);
        output.Emit(lines, {});
        // With a temp there is something to publish, so the lines must be flushed first, and a
        // failed flush leaves the record alone. Without one, only an earlier failure is looked for
        // and no flush is forced.
        if (!a.temp.empty() ? !output.FlushOut() : output.OutFailed()) {
          stopped_at = path;
          applier.Stop();
          applier.Drop(&a);
          return;
        }
        // A failed Publish keeps the name out of published, so it is neither synced nor listed.
        // The tally and messages come afterwards, so whatever Publish changes in a is counted and
        // said.
        if (!a.temp.empty() && applier.Publish(i, &a))
          published.push_back(options.mode == Mode::kOut ? applier.Target(i) : path);
        tally.Add(a);
        std::string err;
        for (const std::string& m : a.messages) AppendMessage(&err, path, m, err_terminal);
        output.Emit({}, err);
      },
      [&] { output.Tick(done); });
  // The new names last: each folder a record was published in is synced
  // once, before the run says it is done.
  std::set<std::string> folders;
  // insert().second is true only for a new folder: a/1, a/2 and b/3 cause two syncs. This stands
  // before the check of stopped_at, so records published before a stop are synced as well.
  for (const std::string& p : published)
    if (folders.insert(FolderOf(p)).second) VEKSyncFolderOf(p.c_str());

  // A stopped run gives no summary and ignores the tally's status; its message goes to standard
  // error, as standard output is what failed.
  if (!stopped_at.empty()) {
    const bool terminal = output.ErrTerminal();
    std::string err = MessageHead() + ": standard output could not be written: the run stopped; ";
    AppendField(&err, stopped_at, terminal);
    err += " and the records after it were left as they were\n";
    const char* what = options.mode == Mode::kOut ? "written" : "replaced";
    if (published.empty()) {
      err += MessageHead() + ": no record was " + what + "\n";
    } else {
      err += MessageHead() + ": the records " + what + " before it stopped:\n";
      for (const std::string& p : published) {
        err += "  ";
        AppendField(&err, p, terminal);
        err += '\n';
      }
    }
    output.Emit({}, err);
    return 1;
  }

  const std::vector<std::int64_t>& changes = tally.changes;
  const std::size_t* backups = tally.backups;
  std::string summary;
  if (options.json) {
    json edits = json::array();
    // Edits are numbered from 1 in the order given, and changes[k] belongs to options.edits[k].
    for (std::size_t k = 0; k < options.edits.size(); ++k)
      edits.push_back({{"edit", k + 1}, {"text", options.edits[k].Text()}, {"changes", changes[k]}});
    json line = {{"kind", "summary"},
                 {"records", tally.read},
                 {"changed", tally.changed},
                 {"unchanged", tally.unchanged},
                 {"failed", tally.failed},
                 {"edits", std::move(edits)}};
    if (options.mode == ApplyOptions::Mode::kInPlace)
      line["backups"] = {{"made", backups[BackupPlan::kMake]},
                         {"replaced", backups[BackupPlan::kReplace]},
                         {"kept", backups[BackupPlan::kKeep]},
                         {"none", backups[BackupPlan::kNone]}};
    summary = JsonLine(line);
  } else if (!Choices().quiet) {
    // quiet drops only this plain summary; the JSON one is written regardless.
    summary = "# records " + std::to_string(tally.read) + "\tchanged " +
              std::to_string(tally.changed) + "\tunchanged " + std::to_string(tally.unchanged) +
              "\tfailed " + std::to_string(tally.failed) + "\n";
    for (std::size_t k = 0; k < options.edits.size(); ++k) {
      summary += "# edit " + std::to_string(k + 1) + "\t";
      AppendField(&summary, options.edits[k].Text(), output.OutTerminal());
      summary += "\tchanges " + std::to_string(changes[k]) + "\n";
    }
    if (options.mode == ApplyOptions::Mode::kInPlace)
      summary += "# backups\tmade " + std::to_string(backups[BackupPlan::kMake]) + "\treplaced " +
               std::to_string(backups[BackupPlan::kReplace]) + "\tkept " +
               std::to_string(backups[BackupPlan::kKeep]) + "\tnone " +
               std::to_string(backups[BackupPlan::kNone]) + "\n";
  }
  output.Emit(summary, {});
  // A failure found only at the end still counts: 1 then replaces the tally's status.
  if (!output.Finish()) return 1;
  return tally.Status();
}

}  // namespace vek::suite
