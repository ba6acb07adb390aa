/*
 * Runs one edit over a record, a transaction block at a time. Process splits the block into blocs,
 * asks the selector about each interaction, and tells the writer to keep or drop each bloc; Change
 * builds the new bytes of a selected interaction or places the copies beside it. The flag that
 * something matched carries over from block to block, while the data items and text buffers are
 * reused for each interaction. A refusal leaves Process in the middle of a block, so what the
 * writer holds then is not a finished block.
 */
#include "api/SelectedEdit.h"

#include "engine/InteractionRules.h"
#include "platform/RecordFormat.h"
#include "platform/VEKString.h"
#include "record/DataTypes.h"
#include "record/ErrorFrame.h"
#include "run/RunParameters.h"

namespace vek::suite {
namespace {

namespace fmt = vek::format;

// Looks only at the first item. When TakeInBloc does not deliver it, the item is measured, and one
// that runs past the bloc means this is no end bloc.
bool IsEndBloc(std::string_view bloc) {
  BlocReader reader(bloc);
  ItemView item;
  if (!reader.TakeInBloc(&item)) {
    const Measure m = reader.Next();
    if (!m.in_bloc) return false;
    item = reader.Take();
  }
  // A payload shorter than the prefix compares unequal, so no length check is needed.
  return item.payload.compare(0, fmt::kEndOfTransactionPrefixSize,
                              fmt::kEndOfTransactionPrefix) == 0;
}

}  // namespace

// Prepares once what would otherwise be worked out again for each interaction: the new value for
// set-data, the folded old prefix, and the fields of the blocs to insert.
SelectedEdit::SelectedEdit(Run& run, const Edit& edit, ChangeObserver* observer)
    : run_(run), edit_(edit), observer_(observer), match_(edit.selector) {
  if (edit.kind == EditKind::kSetData) {
    data_change_.tool = kToolChangeData;
    data_change_._PDataPos = edit.position;
    data_change_._PNewData = edit.arguments[1];
  }
  // Copied into a string of its own, because FoldText may return a view of scratch_, which the
  // next path folded overwrites.
  if (edit.kind == EditKind::kReplacePrefix)
    folded_old_ = std::string(FoldText(edit.arguments[0], edit.selector.IgnoreCase(), &scratch_));
  if (edit.blocs) {
    for (const std::string& bloc : *edit.blocs) {
      SelectorFields f;
      bool whole;
      std::vector<DataItem> unused;
      // The result is not checked: one entry is pushed for each bloc in any case, so copies_[k]
      // stays the entry of blocs[k], as Change relies on.
      ReadBlocFields(bloc, false, &f, &unused, &whole);
      copies_.push_back(f);
    }
  }
}

void SelectedEdit::Refuse(const std::string& explanation, std::string_view ident,
                          const std::string& what) {
  std::string source = " Interaction ID=";
  source += UpToNul(ident);
  source += ": " + what + " ";
  PrintStructFrame(*run_.err, explanation, source);
}

SelectedEdit::Result SelectedEdit::Process(std::string_view block) {
  writer_.Begin(block);
  // A block without the memory header is passed through whole, and Unchanged() then answers true
  // whatever the writer holds.
  pass_ = !fmt::StartsWithMemoryHeader(block);
  if (pass_) return Result::kDone;
  TransactionReader transaction(block);
  int interactions = 0, kept = 0, deleted = 0;
  for (;;) {
    // Taken before NextBloc, so that when no further bloc can be read, everything from here to the
    // end of the block is kept as it stands.
    const std::size_t start = transaction.Offset();
    std::string_view bytes;
    bool writers_form = false;
    if (transaction.NextBloc(&bytes, &writers_form) != TransactionReader::Next::kBloc) {
      if (start < block.size()) writer_.KeepBloc(start, block.size());
      break;
    }
    const std::size_t end = transaction.Offset();
    SelectorFields f;
    bool whole = true;
    if (!ReadBlocFields(bytes, true, &f, &data_, &whole)) {
      // ReadBlocFields turns the end bloc away like any bloc that is no interaction, so the two
      // are told apart here. With two interactions, both deleted, deleted is 2 and kept is 0, and
      // the end goes too; a transaction without interactions has deleted 0 and keeps its end.
      if (IsEndBloc(bytes)) {
        // The end of the transaction and whatever stands behind it; the end
        // goes with the last interaction deleted.
        if (!(deleted > 0 && kept == 0)) writer_.KeepBloc(start, block.size());
        break;
      }
      writer_.KeepBloc(start, end);  // no interaction to select
      continue;
    }
    ++interactions;
    std::string why;
    const SelectorMatch::Result r = match_.Selects(f, &why);
    // Giving up is neither yes nor no: going on would silently leave an interaction unedited, so
    // the whole edit is refused.
    if (r == SelectorMatch::Result::kGaveUp) {
      Refuse(" The selector cannot choose ", f.ident, why);
      return Result::kRefused;
    }
    // An interaction with an unreadable data item is kept even when selected, since rewriting it
    // from the items read would lose the rest. It counts as kept, so the end bloc stays.
    if (r == SelectorMatch::Result::kNo || !whole) {
      ++kept;
      writer_.KeepBloc(start, end);
      continue;
    }
    if (edit_.kind == EditKind::kDelete) {
      matched_ = true;
      ++deleted;
      Note({ChangeNote::kDelete, f.ident, f.path, {}, 0, nullptr});
      writer_.DropBloc();
      continue;
    }
    ++kept;
    if (!Change(f, bytes, start, end)) return Result::kRefused;
  }
  (void)interactions;
  return Result::kDone;
}

// The result is true on every path; what varies is *touches, which turns false only for
// replace-prefix when the path does not lie under the old prefix.
bool SelectedEdit::NewPath(const SelectorFields& f, std::string* path, bool* touches) {
  *touches = true;
  if (edit_.kind == EditKind::kReplacePrefix) {
    const std::string_view folded = FoldText(f.path, edit_.selector.IgnoreCase(), &scratch_);
    // The prefix must end where a path component ends: "/a/b" takes "/a/b" and "/a/b/c", but not
    // "/a/bc".
    if (!(folded.starts_with(folded_old_) &&
          (folded.size() == folded_old_.size() || folded[folded_old_.size()] == '/'))) {
      *touches = false;
      return true;
    }
    *path = edit_.arguments[1];
    // Folding keeps the length, so the folded prefix's size also cuts the path as written, and the
    // rest keeps its case.
    path->append(UpToNul(f.path).substr(folded_old_.size()));
    return true;
  }
  const std::string& text = edit_.arguments[0];
  // Without a regex there are no groups, so the text is taken literally, '$' included.
  if (edit_.selector.Regex() == nullptr) {
    *path = text;
    return true;
  }
  path->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With group 1 being "ab", "x$1$$" becomes "xab$". A '$' at the end or before any other
    // character stands for itself.
    if (text[i] == '$' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '$') {
        path->push_back('$');
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9') {
        // The groups are those of the match Process has just made for this same interaction, so
        // Selects must run before this.
        path->append(match_.Group(next - '0'));
        ++i;
        continue;
      }
    }
    path->push_back(text[i]);
  }
  return true;
}

bool SelectedEdit::Change(const SelectorFields& f, std::string_view bloc, std::size_t start,
                          std::size_t end) {
  std::string_view path = f.path, event = f.event;
  const std::vector<DataItem>& data = data_;
  int changed_item = 0;  // set-data: the item's number
  std::string payload;
  switch (edit_.kind) {
    case EditKind::kInsertBefore:
    case EditKind::kInsertAfter: {
      matched_ = true;
      const bool before = edit_.kind == EditKind::kInsertBefore;
      // The writer takes blocs in output order, so the original goes first for insert-after and
      // last for insert-before.
      if (!before) writer_.KeepBloc(start, end);
      for (std::size_t k = 0; k < edit_.blocs->size(); ++k) {
        writer_.AddBloc((*edit_.blocs)[k]);
        Note({ChangeNote::kInsert, copies_[k].ident, f.ident, copies_[k].path, before ? -1 : 1,
              nullptr});
      }
      if (before) writer_.KeepBloc(start, end);
      return true;
    }
    case EditKind::kSetPath:
    case EditKind::kReplacePrefix: {
      bool touches = true;
      NewPath(f, &new_path_, &touches);
      if (!touches) {
        writer_.KeepBloc(start, end);
        return true;
      }
      matched_ = true;
      // The path can come out empty, for example when replace-prefix has an empty new prefix and
      // the path is the old prefix itself.
      if (new_path_.empty()) {
        Refuse(" Invalid new path ", f.ident, "the new path is empty");
        return false;
      }
      // Keeping the original bytes, with no note, is what makes an edit without effect count as no
      // change.
      if (new_path_ == f.path) {
        writer_.KeepBloc(start, end);
        return true;
      }
      Note({ChangeNote::kPath, f.ident, f.path, new_path_, 0, nullptr});
      path = new_path_;
      break;
    }
    case EditKind::kSetEvent:
      matched_ = true;
      if (edit_.arguments[0] == f.event) {
        writer_.KeepBloc(start, end);
        return true;
      }
      Note({ChangeNote::kEvent, f.ident, f.event, edit_.arguments[0], 0, nullptr});
      event = edit_.arguments[0];
      break;
    case EditKind::kSetData: {
      matched_ = true;
      const std::size_t k = static_cast<std::size_t>(edit_.position - 1);
      // A position behind the last item, or an item of a code not in the type table, leaves the
      // interaction as it is, though it still counts as matched.
      const DataType* type = k < data.size() ? FindDataType(data[k].code) : nullptr;
      if (type == nullptr) {
        writer_.KeepBloc(start, end);
        return true;
      }
      ItemDecision d = DecideNewValue(data_change_, *type);
      if (d.kind == ItemDecision::kRefused) {
        Refuse(" Invalid new data value ", f.ident,
               "Position=" + std::to_string(edit_.position) + " Type=" + type->name +
                   " : the value \"" + edit_.arguments[1] + "\" is not " + d.rule);
        return false;
      }
      // Compared as encoded payloads, so a value written differently but encoded alike is no
      // change.
      if (d.payload == data[k].payload) {
        writer_.KeepBloc(start, end);
        return true;
      }
      old_text_.clear();
      AppendSelectorValue(&old_text_, data[k].code, data[k].payload);
      Note({ChangeNote::kData, f.ident, old_text_, d.shown, edit_.position, type});
      changed_item = edit_.position;
      payload = std::move(d.payload);
      break;
    }
    default:
      writer_.KeepBloc(start, end);
      return true;
  }
  (void)bloc;
  // Rebuilds the whole bloc in item order: ident, path, event, then the data. Only the parts
  // replaced above differ in content.
  bloc_out_.clear();
  StartMemoryForm(&bloc_out_);
  AppendMemoryItem(&bloc_out_, fmt::kChar, f.ident);
  AppendMemoryItem(&bloc_out_, fmt::kChar, path);
  AppendMemoryItem(&bloc_out_, fmt::kChar, event);
  for (std::size_t i = 0; i < data.size(); ++i) {
    // changed_item is 0 unless set-data changed an item, and i + 1 starts at 1, so the other edits
    // copy every item.
    if (static_cast<int>(i + 1) == changed_item)
      AppendMemoryItem(&bloc_out_, data[i].code, payload);
    else
      AppendMemoryItem(&bloc_out_, data[i].code, data[i].payload);
  }
  writer_.AddBloc(bloc_out_);
  return true;
}

}  // namespace vek::suite
