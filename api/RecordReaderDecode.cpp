#include "api/RecordReaderDecode.h"

#include <utility>

#include "platform/Coding.h"
#include "platform/RecordFormat.h"

namespace vek {
inline namespace v1 {

namespace fmt = vek::format;

int LengthSizeOf(const vek::RecordBlock& block) {
  return block.LongLength() ? block.length_size : 0;
}

namespace {

// from never lies in *to here: emptied and appended to, a string keeps
// its memory and takes the shortest way of the library's.
void Assign(std::string* to, std::string_view from) {
  to->clear();
  to->append(from.data(), from.size());
}

// Sets the size of *v to n. Elements taken off go to *spare and come back
// from it before new ones are made, so that the memory of their strings is
// reused from transaction to transaction instead of allocated again.
template <typename T>
void Resize(std::vector<T>* v, std::size_t n, std::vector<T>* spare) {
  while (v->size() > n) {
    spare->push_back(std::move(v->back()));
    v->pop_back();
  }
  while (v->size() < n && !spare->empty()) {
    v->push_back(std::move(spare->back()));
    spare->pop_back();
  }
  v->resize(n);
}

void FillInteraction(std::uint64_t number, std::span<const MemoryItem> items, Interaction* i,
                     TransactionDecoder::Spares* spares) {
  i->transaction = number;
  Assign(&i->ident, items[0].payload);
  Assign(&i->path, items[1].payload);
  Assign(&i->event, items[2].payload);
  Resize(&i->data, items.size() - 3, &spares->items);
  for (std::size_t k = 3; k < items.size(); ++k) {
    Item& item = i->data[k - 3];
    item.code = items[k].code;
    Assign(&item.bytes, items[k].payload);
    item.num = static_cast<int>(k - 2);
  }
}

// One item of a memory form at *p, before limit, its length in the fewest
// bytes: the forms the writers make and the only ones read as values. False
// at anything else, *p then undefined.
[[gnu::always_inline]] inline bool NextMemoryItem(const char** p, const char* limit, std::uint8_t* code,
                    std::string_view* payload) {
  const char* at = *p;
  if (limit - at < 2) return false;
  *code = static_cast<std::uint8_t>(*at++);
  std::uint32_t length = 0;
  std::size_t used = 1;
  if ((static_cast<unsigned char>(*at) & 0x80) == 0) {
    length = static_cast<unsigned char>(*at);  // most lengths take one byte
  } else if (vek::GetVarint32Slow(at, limit, &length, &used) != vek::VarintResult::kOk ||
             used != vek::VarintLength(length)) {
    return false;
  }
  if (length > static_cast<std::size_t>(limit - (at + used))) return false;
  at += used;
  *payload = std::string_view(at, length);
  *p = at + length;
  return true;
}

// The next element of *v to fill, the n-th: one already there, one back
// from *spare, or a new one.
template <typename T>
T& Slot(std::vector<T>* v, std::size_t n, std::vector<T>* spare) {
  if (n < v->size()) return (*v)[n];
  if (!spare->empty()) {
    v->push_back(std::move(spare->back()));
    spare->pop_back();
  } else {
    v->emplace_back();
  }
  return v->back();
}

// Reads one interaction bloc (a memory form of code 1 items ident, path,
// event, then its data items) into to: to.Texts(ident, path, event, where
// the items begin), then to.Item(code, bytes) for each item in order, then
// to.Items(count). False, after any of them, when the bloc is anything
// else.
template <typename To>
[[gnu::always_inline]] inline bool ParseInteraction(std::string_view bloc, To& to) {
  if (!fmt::StartsWithMemoryHeader(bloc)) return false;
  const char* p = bloc.data() + fmt::kMemoryHeaderSize;
  const char* limit = bloc.data() + bloc.size();
  std::uint8_t code = 0;
  std::string_view ident, path, event;
  if (!NextMemoryItem(&p, limit, &code, &ident) || code != fmt::kChar ||
      !NextMemoryItem(&p, limit, &code, &path) || code != fmt::kChar ||
      !NextMemoryItem(&p, limit, &code, &event) || code != fmt::kChar)
    return false;
  to.Texts(ident, path, event, p);
  std::uint32_t n = 0;
  std::string_view bytes;
  while (p < limit) {
    if (!NextMemoryItem(&p, limit, &code, &bytes)) return false;
    to.Item(n++, code, bytes);
  }
  to.Items(n);
  return true;
}

// The one parser of plain transactions (interactions closed by the end
// bloc "CEOB", its length in the fewest bytes), for views and values
// alike: take(bloc) reads each interaction bloc (ParseInteraction) as it
// comes. False when the block is anything else, after any number of
// interactions taken.
template <typename Take>
bool ParsePlain(const vek::RecordBlock& block, Take&& take) {
  if (block.code != fmt::kBlockType || block.LongLength() ||
      !fmt::StartsWithMemoryHeader(block.payload))
    return false;
  const char* p = block.payload.data() + fmt::kMemoryHeaderSize;
  const char* limit = block.payload.data() + block.payload.size();
  std::uint8_t code = 0;
  std::string_view bloc;
  bool any = false;
  while (p < limit) {
    if (!NextMemoryItem(&p, limit, &code, &bloc) || code != fmt::kChar) return false;
    if (p == limit) {
      // The last bloc: the end bloc, a memory form of the one item "CEOB".
      constexpr std::size_t kEndSize = fmt::kMemoryHeaderSize + 2 + fmt::kEndOfTransactionPrefixSize;
      return any && bloc.size() == kEndSize && fmt::StartsWithMemoryHeader(bloc) &&
             static_cast<std::uint8_t>(bloc[2]) == fmt::kChar &&
             static_cast<std::uint8_t>(bloc[3]) == fmt::kEndOfTransactionPrefixSize &&
             bloc.substr(4) == fmt::kEndOfTransactionPrefix;
    }
    if (!take(bloc)) return false;
    any = true;
  }
  return false;  // no end bloc
}

// An interaction read as a view: its texts, its items counted.
struct ViewOf {
  InteractionView* v;
  const char* first = nullptr;
  void Texts(std::string_view ident, std::string_view path, std::string_view event,
             const char* items) {
    v->ident = ident;
    v->path = path;
    v->event = event;
    first = items;
  }
  void Item(std::uint32_t, std::uint8_t, std::string_view) {}
  void Items(std::uint32_t n) { v->data = ItemViews::Stored(first, n); }
};

// An interaction read into values, their memory reused.
struct ValuesOf {
  Interaction* i;
  void Texts(std::string_view ident, std::string_view path, std::string_view event, const char*) {
    Assign(&i->ident, ident);
    Assign(&i->path, path);
    Assign(&i->event, event);
  }
  void Item(std::uint32_t n, std::uint8_t code, std::string_view bytes) {
    if (n == i->data.size()) i->data.emplace_back();
    vek::Item& item = i->data[n];
    item.code = code;
    Assign(&item.bytes, bytes);
    item.num = static_cast<int>(n + 1);
  }
  // Items taken off are few and their bytes mostly short, held in the
  // string itself: dropping them costs less than keeping them aside.
  void Items(std::uint32_t n) { i->data.resize(n); }
};

}  // namespace

bool DecodePlainViews(const vek::RecordBlock& block, PlainViews* views) {
  const std::size_t before = views->interactions.size();
  if (ParsePlain(block, [&](std::string_view bloc) {
        ViewOf to{&views->interactions.emplace_back()};
        return ParseInteraction(bloc, to);
      }))
    return true;
  views->interactions.resize(before);
  return false;
}

namespace {

// Decodes a plain transaction straight into the values of *t, reused.
// False when the block is anything else; *t is then to be filled anew.
bool DecodePlain(const vek::RecordBlock& block, Transaction* t, TransactionDecoder::Spares* spares) {
  std::size_t n = 0;
  const bool plain = ParsePlain(block, [&](std::string_view bloc) {
    Interaction& i = Slot(&t->interactions, n++, &spares->interactions);
    i.transaction = block.number;
    ValuesOf to{&i};
    return ParseInteraction(bloc, to);
  });
  if (!plain) return false;
  Resize(&t->interactions, n, &spares->interactions);
  t->number = block.number;
  t->length_size = 0;
  t->blocs.clear();
  t->block.clear();
  t->code = fmt::kBlockType;
  t->form = Transaction::Form::kPlain;
  return true;
}

}  // namespace

void TransactionDecoder::Take(const vek::RecordBlock& block, Transaction* t) {
  if (DecodePlain(block, t, &spares_)) return;
  t->number = block.number;
  t->length_size = LengthSizeOf(block);
  t->blocs.clear();
  t->block.clear();
  t->code = block.code;
  if (!shape_.Take(block)) {
    t->form = Transaction::Form::kBlock;
    Resize(&t->interactions, 0, &spares_.interactions);
    Assign(&t->block, block.payload);
    return;
  }
  const std::vector<textform::BlocShape>& blocs = shape_.blocs();
  t->code = fmt::kBlockType;
  std::size_t count = 0;
  for (const textform::BlocShape& b : blocs) count += b.kind == textform::BlocShape::kInteraction;
  Resize(&t->interactions, count, &spares_.interactions);
  t->form = shape_.plain() ? Transaction::Form::kPlain : Transaction::Form::kListed;
  std::size_t at = 0;
  if (t->form == Transaction::Form::kPlain) {
    // Interactions closed by "CEOB": the blocs say nothing more.
    for (std::size_t i = 0; i < count; ++i)
      FillInteraction(block.number, shape_.ItemsOf(blocs[i]), &t->interactions[i], &spares_);
    return;
  }
  for (const textform::BlocShape& b : blocs) {
    Bloc bloc;
    switch (b.kind) {
      case textform::BlocShape::kInteraction:
        FillInteraction(block.number, shape_.ItemsOf(b), &t->interactions[at], &spares_);
        bloc.kind = Bloc::Kind::kInteraction;
        bloc.interaction = at++;
        break;
      case textform::BlocShape::kEnd:
        bloc.kind = Bloc::Kind::kEnd;
        Assign(&bloc.bytes, shape_.EndIdent(b));
        break;
      case textform::BlocShape::kRaw:
        bloc.kind = Bloc::Kind::kRaw;
        bloc.code = b.code;
        Assign(&bloc.bytes, b.bytes);
        break;
    }
    t->blocs.push_back(std::move(bloc));
  }
}

namespace {
constexpr std::size_t kNone = ~std::size_t{0};
}  // namespace

void AppendViewsOfValues(const Transaction& t, std::vector<InteractionView>* views) {
  for (const Interaction& i : t.interactions) {
    InteractionView& v = views->emplace_back();
    v.ident = i.ident;
    v.path = i.path;
    v.event = i.event;
    v.data = ItemViews::Values(i.data.data(), static_cast<std::uint32_t>(i.data.size()));
  }
}

void BlockViews::Clear() {
  transactions_.clear();
  first_interaction_.clear();
  full_of_.clear();
  views_.Clear();
  full_used_ = 0;
}

void BlockViews::Add(const vek::RecordBlock& block) {
  TransactionView& v = transactions_.emplace_back();
  v.number = block.number;
  first_interaction_.push_back(views_.interactions.size());
  if (DecodePlainViews(block, &views_)) {
    v.form = Transaction::Form::kPlain;
    full_of_.push_back(kNone);
    return;
  }
  if (full_used_ == full_.size()) full_.emplace_back();
  Transaction& t = full_[full_used_];
  decoder_.Take(block, &t);
  v.form = t.form;
  full_of_.push_back(full_used_++);
}

void BlockViews::Finish() {
  // The other forms' interactions, seen through their values, go after
  // the plain ones: full_ no longer grows, so the views stay valid.
  const std::size_t n = transactions_.size();
  std::vector<std::size_t>& ends = ends_;
  ends.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    ends[k] = k + 1 < n ? first_interaction_[k + 1] : views_.interactions.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (full_of_[k] == kNone) continue;
    const Transaction& t = full_[full_of_[k]];
    transactions_[k].full = &t;
    first_interaction_[k] = views_.interactions.size();
    AppendViewsOfValues(t, &views_.interactions);
    ends[k] = views_.interactions.size();
  }
  for (std::size_t k = 0; k < n; ++k)
    transactions_[k].interactions = InteractionViews(
        views_.interactions.data() + first_interaction_[k], ends[k] - first_interaction_[k]);
}

}  // namespace v1
}  // namespace vek
