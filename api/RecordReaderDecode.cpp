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

// Decodes one interaction bloc (a memory form of code 1 items ident, path,
// event, then its data items) straight into *i. False when the bloc is
// anything else.
bool DecodeInteraction(std::uint64_t number, std::string_view bloc, Interaction* i) {
  if (!fmt::StartsWithMemoryHeader(bloc)) return false;
  const char* p = bloc.data() + fmt::kMemoryHeaderSize;
  const char* limit = bloc.data() + bloc.size();
  std::uint8_t code = 0;
  std::string_view text;
  std::string* const texts[3] = {&i->ident, &i->path, &i->event};
  for (std::string* to : texts) {
    if (!NextMemoryItem(&p, limit, &code, &text) || code != fmt::kChar) return false;
    Assign(to, text);
  }
  i->transaction = number;
  std::size_t n = 0;
  while (p < limit) {
    if (!NextMemoryItem(&p, limit, &code, &text)) return false;
    if (n == i->data.size()) i->data.emplace_back();
    Item& item = i->data[n];
    item.code = code;
    Assign(&item.bytes, text);
    item.num = static_cast<int>(++n);
  }
  // Items taken off are few and their bytes mostly short, held in the
  // string itself: dropping them costs less than keeping them aside.
  i->data.resize(n);
  return true;
}

// Decodes a plain transaction (interactions closed by the end bloc "CEOB",
// its length in the fewest bytes) straight from the block's payload into
// *t. False when the block is anything else; *t is then to be filled anew.
bool DecodePlain(const vek::RecordBlock& block, Transaction* t, TransactionDecoder::Spares* spares) {
  if (block.code != fmt::kBlockType || block.LongLength() ||
      !fmt::StartsWithMemoryHeader(block.payload))
    return false;
  const char* p = block.payload.data() + fmt::kMemoryHeaderSize;
  const char* limit = block.payload.data() + block.payload.size();
  std::size_t n = 0;
  std::uint8_t code = 0;
  std::string_view bloc;
  while (p < limit) {
    if (!NextMemoryItem(&p, limit, &code, &bloc) || code != fmt::kChar) return false;
    if (p == limit) {
      // The last bloc: the end bloc, a memory form of the one item "CEOB".
      constexpr std::size_t kEndSize = fmt::kMemoryHeaderSize + 2 + fmt::kEndOfTransactionPrefixSize;
      if (n == 0 || bloc.size() != kEndSize || !fmt::StartsWithMemoryHeader(bloc) ||
          static_cast<std::uint8_t>(bloc[2]) != fmt::kChar ||
          static_cast<std::uint8_t>(bloc[3]) != fmt::kEndOfTransactionPrefixSize ||
          bloc.substr(4) != fmt::kEndOfTransactionPrefix)
        return false;
      break;
    }
    if (!DecodeInteraction(block.number, bloc, &Slot(&t->interactions, n, &spares->interactions)))
      return false;
    ++n;
  }
  if (n == 0) return false;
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

}  // namespace v1
}  // namespace vek
