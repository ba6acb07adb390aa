/*
 * Reads one record through a stream bound to the object's own run_, and gathers a block's
 * interactions while the walk passes over it. Open must come before Next, which uses stream_
 * unchecked, while Damage can be asked earlier and then gives null.
 */
#include "api/SourceRecord.h"

#include "run/RunOutcome.h"

namespace vek::suite {

bool BlocCollector::Selects(std::string_view bloc, std::string* /*failure*/) {
  if (stopped_) return true;
  // Restart resets count but keeps the entries, so later blocks reuse them and the list grows only
  // when count reaches its size.
  if (count == list.size()) list.emplace_back();
  const char* defect = nullptr;
  if (ReadBlocInteraction(bloc, &list[count], &defect) == BlocRead::kInteraction)
    ++count;
  else
    stopped_ = true;
  // A bloc that doesn't read stops the collecting until Restart, not the walk.
  return true;
}

SourceRecord::SourceRecord(const std::string& path) {
  run_.source_name = path;
  run_.out = &out_;
  run_.err = &err_;
  // No "##" lines for a target: nobody reads them here.
  run_.test_input = true;
}

SourceRecord::~SourceRecord() = default;

SourceRecord::Opened SourceRecord::Open() {
  stream_ = std::make_unique<VEKRecordStream>(VEKRecordStream::kReplay, run_);
  try {
    stream_->Open(VEKRecordStream::kReplay);
  } catch (const RunAborted&) {
    return stream_->ReplayOpened() == RecordReader::Opened::kNotRecord ? Opened::kNotRecord
                                                                       : Opened::kNo;
  }
  stream_->ReportHeader();
  DiscardOutput();
  return Opened::kYes;
}

bool SourceRecord::Next(std::string_view* block) {
  char* data = nullptr;
  int length = 0;
  if (stream_->ReadBlock(&data, &length) != 0) return false;
  *block = std::string_view(data, static_cast<std::size_t>(length));
  ++transactions_;
  return true;
}

const RecordDamage* SourceRecord::Damage() const {
  if (stream_ == nullptr || stream_->Reader() == nullptr) return nullptr;
  return stream_->Reader()->Damage();
}

}  // namespace vek::suite
