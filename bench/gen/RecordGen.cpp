// vek-recgen: writes realistic record files for the benchmarks.
//
//   vek-recgen record --size MB [--paths N] [--seed N] --out FILE
//   vek-recgen record --interactions N [--perturb PERMILLE] [--seed N] --out FILE
//   vek-recgen suite --count N --size MB [--paths N] [--seed N] --out DIR
//   vek-recgen huge --token-mb MB [--seed N] --out FILE
//
// The bytes are laid out here from docs/record-format.md alone (zlib gives
// the CRC), so the generator does not move with the library it measures.
// The same mode, options and seed always give the same bytes: the header
// carries a fixed date, and nothing depends on the clock or the machine.
//
// What a record holds: the standard 97-byte header block, then transaction
// blocks of 1 to 20 interactions, each closed by its "CEOB" bloc. An
// interaction has an ident "I000123" (numbered through the record), a
// command path of 30 to 80 bytes several levels deep, an event, and 0 to 6
// data items of mixed types. Half the paths, drawn at random, begin with
// "MainWindow/", and that text appears in no other path: an edit of it
// changes about half the interactions.
//
// MB is 1,000,000 bytes. A record of --size MB ends at the first transaction
// boundary at or past that size.
//
// suite: COUNT records of --size MB each under DIR, some nesting:
//   DIR/gNN/rNNNN.rec, and every fourth record one folder deeper,
//   DIR/gNN/deep/rNNNN.rec (100 records a group). Record i has seed
//   SEED + i.
// --paths N (suite, record --size): the records act on one application of
//   N distinct paths, drawn as above once from a fixed seed (the same N
//   always gives the same application), and each interaction picks one of
//   them, as recordings of a real application reuse its widgets; without
//   it nearly every interaction has a path of its own.
// huge: one transaction of one interaction whose path is a single token
//   of --token-mb MB (letters and digits, no '/').
// record --interactions N: exactly N interactions. --perturb P then gives
//   P per mille of them (drawn by a second stream) the event "Perturbed",
//   all else as without it: two records of one seed, one perturbed, differ
//   in those events only.
//
// Output files are created, never overwritten: an existing name is an error.
// Prints one line on standard output: the file, its bytes, transactions,
// interactions, and how many paths begin with "MainWindow/".
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: vek-recgen record --size MB [--paths N] [--seed N] --out FILE\n"
    "       vek-recgen record --interactions N [--perturb PERMILLE] [--seed N] --out FILE\n"
    "       vek-recgen suite --count N --size MB [--paths N] [--seed N] --out DIR\n"
    "       vek-recgen huge --token-mb MB [--seed N] --out FILE\n"
    "MB is 1,000,000 bytes (fractions allowed); the default seed is 1.\n"
    "An existing output file is never overwritten.\n";

// ---------------------------------------------------------------------------
// Deterministic random numbers (splitmix64).

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n), n > 0.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }
  // Uniform in [lo, hi].
  std::uint32_t Between(std::uint32_t lo, std::uint32_t hi) {
    return lo + Below(hi - lo + 1);
  }
  template <typename T, std::size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Bytes of the format.

enum : std::uint8_t {
  kChar = 1, kShort = 2, kInt = 3, kLong = 4, kUnsigned = 5, kFloat = 6,
  kDouble = 7, kUChar = 8, kUShort = 9, kULong = 10,
};

constexpr char kFileHeader[8] = {'V', 'E', 'K', 'M', 'S', 'H', 0x01, 'L'};
constexpr char kMemoryHeader[2] = {0x4D, 0x01};

void PutVarint(std::string& dst, std::uint32_t v) {
  while (v >= 0x80) {
    dst.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  dst.push_back(static_cast<char>(v));
}

void PutItem(std::string& dst, std::uint8_t code, std::string_view payload) {
  dst.push_back(static_cast<char>(code));
  PutVarint(dst, static_cast<std::uint32_t>(payload.size()));
  dst.append(payload);
}

template <typename T>
void PutLittle(std::string& dst, T bits) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    dst.push_back(static_cast<char>((static_cast<std::uint64_t>(bits) >> (8 * i)) & 0xFF));
}

template <typename T>
void PutNumberItem(std::string& dst, std::uint8_t code, T bits) {
  dst.push_back(static_cast<char>(code));
  PutVarint(dst, sizeof(T));
  PutLittle(dst, bits);
}

// The standard header block: vendor, tool, version, date length in two
// lower-case hex digits, date, and the frame '/' 50 blanks '/'.
std::string HeaderBlock() {
  const std::string date = "14/09/2026 10:15:02";
  char len[3];
  std::snprintf(len, sizeof len, "%02x", static_cast<unsigned>(date.size()));
  std::string h = "QUILVERANTHOMIXEL";
  h += "RECORD";
  h += "2";
  h += len;
  h += date;
  h += "/" + std::string(50, ' ') + "/";
  return h;  // 97 bytes
}

// A record file being written: the file header, then file items (blocks),
// each followed by the CRC-32 of its type, length and payload.
class RecordFile {
 public:
  bool Open(const std::string& path) {
    path_ = path;
    // "x": never over an existing file.
    file_ = std::fopen(path.c_str(), "wbx");
    if (file_ == nullptr) {
      std::fprintf(stderr, "vek-recgen: %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    Put(kFileHeader, sizeof kFileHeader);
    return true;
  }

  void Block(std::string_view payload) {
    char head[6];
    std::size_t n = 0;
    head[n++] = 0x01;
    std::uint32_t v = static_cast<std::uint32_t>(payload.size());
    while (v >= 0x80) {
      head[n++] = static_cast<char>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    head[n++] = static_cast<char>(v);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(head), static_cast<uInt>(n));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.data()),
                static_cast<uInt>(payload.size()));
    char tail[4];
    for (int i = 0; i < 4; ++i) tail[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    Put(head, n);
    Put(payload.data(), payload.size());
    Put(tail, sizeof tail);
  }

  std::uint64_t Bytes() const { return bytes_; }

  bool Close() {
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) std::fprintf(stderr, "vek-recgen: %s: write failed\n", path_.c_str());
    return ok;
  }

 private:
  void Put(const char* p, std::size_t n) {
    if (std::fwrite(p, 1, n, file_) != n) failed_ = true;
    bytes_ += n;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t bytes_ = 0;
  bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Content.

// Root windows other than the main one. None of these, nor any component
// below, contains "MainWindow".
constexpr const char* kOtherRoots[] = {
    "ReportWindow", "Desktop", "SettingsFrame", "LoginScreen", "ToolPalette",
    "PrintPreview", "HelpViewer", "ImportWizard",
};

constexpr const char* kComponents[] = {
    "CustomerDialog", "AddressPanel", "Street", "City", "PostalCode", "Country",
    "OrderGrid", "Row", "Cell", "Toolbar", "Save", "Cancel", "OK", "Menu",
    "File", "Edit", "Customers", "New", "InvoiceView", "LineItems", "Amount",
    "Notes", "TabControl", "GeneralTab", "DetailsTab", "SearchBox",
    "ResultList", "Item", "Header", "Footer", "StatusBar", "ZoomSlider",
    "ContactPanel", "Phone", "Email", "ProductTree", "Node", "Splitter",
    "PreviewPane", "FilterBar", "DatePicker", "Calendar", "Day", "ComboBox",
    "ListBox", "CheckBox", "Options", "Advanced", "Page", "Scroll",
};

constexpr const char* kEvents[] = {
    "Click", "TextChanged", "Activate", "Open", "Close", "Select",
    "ValueChanged", "KeyPress", "Focus", "DoubleClick", "Scroll", "Drop",
};

constexpr const char* kWords[] = {
    "Jane", "Doe", "Smith & Sons", "Main Street", "42", "Berlin", "Lyon",
    "order", "invoice", "pending", "approved", "<none>", "O'Brien",
    "5\" screen", "M\xC3\xBCller", "Zo\xC3\xAB", "total", "due", "2026-09-14",
    "customer", "note", "see attached", "urgent", "ref", "A-17", "x",
};

class Content {
 public:
  explicit Content(std::uint64_t seed) : rng_(seed) {}

  // Path of 30 to 80 bytes, half of them under "MainWindow/".
  void Path(std::string& p, bool* main_window) {
    p.clear();
    *main_window = rng_.Below(2) == 0;
    p = *main_window ? "MainWindow" : rng_.Pick(kOtherRoots);
    const std::size_t want = rng_.Between(30, 80);
    while (p.size() < want) {
      std::string_view c = rng_.Pick(kComponents);
      std::size_t room = 80 - p.size() - 1;
      if (room == 0) break;
      p.push_back('/');
      if (c.size() > room) c = c.substr(0, room);
      p.append(c);
      // Now and then a numbered instance: Row17, Cell3.
      if (rng_.Below(4) == 0 && p.size() + 3 <= 80) {
        char d[4];
        const int n = std::snprintf(d, sizeof d, "%u", rng_.Below(100));
        if (p.size() + static_cast<std::size_t>(n) <= 80) p.append(d, static_cast<std::size_t>(n));
      }
    }
  }

  std::string_view Event() { return rng_.Pick(kEvents); }
  std::uint32_t Below(std::uint32_t n) { return rng_.Below(n); }

  // 0 to 6 data items of mixed types, appended to the bloc.
  void Datas(std::string& bloc) {
    const std::uint32_t n = rng_.Below(7);
    for (std::uint32_t i = 0; i < n; ++i) {
      switch (rng_.Below(12)) {
        case 0: case 1: case 2:  // text is the commonest
          Text(scratch_);
          PutItem(bloc, kChar, scratch_);
          break;
        case 3: PutNumberItem(bloc, kShort, static_cast<std::uint16_t>(rng_.Next())); break;
        case 4: PutNumberItem(bloc, kInt, static_cast<std::uint32_t>(rng_.Below(2000001)) - 1000000u); break;
        case 5: PutNumberItem(bloc, kLong, static_cast<std::uint32_t>(rng_.Next())); break;
        case 6: PutNumberItem(bloc, kUnsigned, rng_.Below(100000)); break;
        case 7: {
          const float f = static_cast<float>(static_cast<int>(rng_.Below(200001)) - 100000) / 100.0f;
          std::uint32_t bits;
          std::memcpy(&bits, &f, sizeof bits);
          PutNumberItem(bloc, kFloat, bits);
          break;
        }
        case 8: {
          const double d = static_cast<double>(static_cast<std::int64_t>(rng_.Below(2000000001)) - 1000000000) / 1000.0;
          std::uint64_t bits;
          std::memcpy(&bits, &d, sizeof bits);
          PutNumberItem(bloc, kDouble, bits);
          break;
        }
        case 9: {
          scratch_.clear();
          const std::uint32_t len = rng_.Between(1, 24);
          for (std::uint32_t k = 0; k < len; ++k)
            scratch_.push_back(static_cast<char>(rng_.Below(256)));
          PutItem(bloc, kUChar, scratch_);
          break;
        }
        case 10: PutNumberItem(bloc, kUShort, static_cast<std::uint16_t>(rng_.Below(65536))); break;
        default: PutNumberItem(bloc, kULong, static_cast<std::uint32_t>(rng_.Next())); break;
      }
    }
  }

  std::uint32_t InteractionsInTransaction() { return rng_.Between(1, 20); }

  // A token of n letters and digits.
  void Token(std::string& t, std::size_t n) {
    static constexpr char kAlnum[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    t.clear();
    t.reserve(n);
    while (t.size() < n) {
      std::uint64_t r = rng_.Next();
      for (int k = 0; k < 8 && t.size() < n; ++k, r >>= 8)
        t.push_back(kAlnum[(r & 0xFF) % 62]);
    }
  }

 private:
  void Text(std::string& t) {
    t.clear();
    const std::uint32_t words = rng_.Between(1, 6);
    for (std::uint32_t w = 0; w < words; ++w) {
      if (w > 0) t.push_back(' ');
      t.append(rng_.Pick(kWords));
    }
  }

  Rng rng_;
  std::string scratch_;
};

struct Totals {
  std::uint64_t bytes = 0;
  std::uint64_t transactions = 0;
  std::uint64_t interactions = 0;
  std::uint64_t main_window = 0;
};

void AppendIdent(std::string& bloc, std::uint64_t number) {
  char id[24];
  const int n = std::snprintf(id, sizeof id, "I%06llu", static_cast<unsigned long long>(number));
  PutItem(bloc, kChar, std::string_view(id, static_cast<std::size_t>(n)));
}

void AppendEndBloc(std::string& block) {
  std::string end(kMemoryHeader, sizeof kMemoryHeader);
  PutItem(end, kChar, "CEOB");
  PutItem(block, kChar, end);
}

// The paths of an application of count distinct paths, in the order drawn.
std::vector<std::string> Application(std::uint64_t count) {
  Content content(0xA9971CA7ull);
  std::vector<std::string> paths;
  std::unordered_set<std::string> seen;
  std::string path;
  bool main_window = false;
  while (paths.size() < count) {
    content.Path(path, &main_window);
    if (seen.insert(path).second) paths.push_back(path);
  }
  return paths;
}

// Writes a record of transactions until it holds at least target_bytes
// (limit_interactions == 0) or exactly limit_interactions interactions;
// with app, each interaction's path one of app's.
bool WriteRecord(const std::string& out, std::uint64_t seed, std::uint64_t target_bytes,
                 std::uint64_t limit_interactions, std::uint32_t perturb_permille,
                 Totals* totals, const std::vector<std::string>* app = nullptr) {
  RecordFile file;
  if (!file.Open(out)) return false;
  file.Block(HeaderBlock());
  Content content(seed);
  Rng perturb(seed ^ 0x5EEDF00Dull);
  std::string block, bloc, path;
  Totals t;
  for (;;) {
    if (limit_interactions == 0 ? file.Bytes() >= target_bytes
                                : t.interactions >= limit_interactions)
      break;
    std::uint32_t n = content.InteractionsInTransaction();
    if (limit_interactions != 0 && n > limit_interactions - t.interactions)
      n = static_cast<std::uint32_t>(limit_interactions - t.interactions);
    block.assign(kMemoryHeader, sizeof kMemoryHeader);
    for (std::uint32_t i = 0; i < n; ++i) {
      bloc.assign(kMemoryHeader, sizeof kMemoryHeader);
      AppendIdent(bloc, ++t.interactions);
      bool main_window = false;
      if (app != nullptr) {
        path = (*app)[content.Below(static_cast<std::uint32_t>(app->size()))];
        main_window = path.compare(0, 11, "MainWindow/") == 0;
      } else {
        content.Path(path, &main_window);
      }
      if (main_window) ++t.main_window;
      PutItem(bloc, kChar, path);
      std::string_view event = content.Event();
      if (perturb_permille != 0 && perturb.Below(1000) < perturb_permille)
        event = "Perturbed";
      PutItem(bloc, kChar, event);
      content.Datas(bloc);
      PutItem(block, kChar, bloc);
    }
    AppendEndBloc(block);
    file.Block(block);
    ++t.transactions;
  }
  t.bytes = file.Bytes();
  if (!file.Close()) return false;
  *totals = t;
  return true;
}

bool WriteHuge(const std::string& out, std::uint64_t seed, std::uint64_t token_bytes,
               Totals* totals) {
  if (token_bytes == 0 || token_bytes > 0x7FFF0000ull) {
    std::fprintf(stderr, "vek-recgen: --token-mb out of range\n");
    return false;
  }
  RecordFile file;
  if (!file.Open(out)) return false;
  file.Block(HeaderBlock());
  Content content(seed);
  std::string token, bloc, block;
  content.Token(token, static_cast<std::size_t>(token_bytes));
  bloc.assign(kMemoryHeader, sizeof kMemoryHeader);
  AppendIdent(bloc, 1);
  PutItem(bloc, kChar, token);
  token.clear();
  token.shrink_to_fit();
  PutItem(bloc, kChar, "Click");
  block.assign(kMemoryHeader, sizeof kMemoryHeader);
  PutItem(block, kChar, bloc);
  bloc.clear();
  bloc.shrink_to_fit();
  AppendEndBloc(block);
  file.Block(block);
  totals->bytes = file.Bytes();
  totals->transactions = 1;
  totals->interactions = 1;
  totals->main_window = 0;
  return file.Close();
}

void Report(const std::string& out, const Totals& t) {
  std::printf("%s bytes=%llu transactions=%llu interactions=%llu mainwindow=%llu\n",
              out.c_str(), static_cast<unsigned long long>(t.bytes),
              static_cast<unsigned long long>(t.transactions),
              static_cast<unsigned long long>(t.interactions),
              static_cast<unsigned long long>(t.main_window));
}

// ---------------------------------------------------------------------------
// Command line.

bool ParseU64(std::string_view s, std::uint64_t* v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseMb(std::string_view s, std::uint64_t* bytes) {
  // A decimal number of MB: digits, optionally a point and more digits.
  std::uint64_t whole = 0, frac = 0, scale = 1;
  const std::size_t dot = s.find('.');
  if (!ParseU64(s.substr(0, dot), &whole)) return false;
  if (dot != std::string_view::npos) {
    std::string_view f = s.substr(dot + 1);
    if (f.empty() || f.size() > 6 || !ParseU64(f, &frac)) return false;
    for (std::size_t i = 0; i < f.size(); ++i) scale *= 10;
  }
  if (whole > 1000000000ull) return false;
  *bytes = whole * 1000000ull + frac * 1000000ull / scale;
  return *bytes > 0;
}

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) return Usage();
  const std::string_view mode = argv[1];
  std::uint64_t size = 0, interactions = 0, perturb = 0, count = 0, token = 0, seed = 1;
  std::uint64_t app_paths = 0;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    const std::string_view opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string_view val = argv[++i];
    bool ok = true;
    if (opt == "--size") ok = ParseMb(val, &size);
    else if (opt == "--token-mb") ok = ParseMb(val, &token);
    else if (opt == "--seed") ok = ParseU64(val, &seed);
    else if (opt == "--interactions") ok = ParseU64(val, &interactions) && interactions > 0;
    else if (opt == "--perturb") ok = ParseU64(val, &perturb) && perturb <= 1000;
    else if (opt == "--count") ok = ParseU64(val, &count) && count > 0 && count <= 100000;
    else if (opt == "--paths") ok = ParseU64(val, &app_paths) && app_paths > 0 && app_paths <= 1000000;
    else if (opt == "--out") out = val;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "vek-recgen: bad option %s %s\n", argv[i - 1], argv[i]);
      return 2;
    }
  }
  if (out.empty()) return Usage();

  Totals t;
  if (app_paths != 0 && (mode == "huge" || interactions != 0)) return Usage();
  const std::vector<std::string> app = Application(app_paths);
  const std::vector<std::string>* app_or_none = app_paths != 0 ? &app : nullptr;
  if (mode == "record") {
    if ((size == 0) == (interactions == 0)) return Usage();
    if (perturb != 0 && interactions == 0) return Usage();
    if (!WriteRecord(out, seed, size, interactions, static_cast<std::uint32_t>(perturb), &t,
                     app_or_none))
      return 1;
    Report(out, t);
    return 0;
  }
  if (mode == "huge") {
    if (token == 0) return Usage();
    if (!WriteHuge(out, seed, token, &t)) return 1;
    Report(out, t);
    return 0;
  }
  if (mode == "suite") {
    if (count == 0 || size == 0) return Usage();
    namespace fs = std::filesystem;
    Totals all;
    for (std::uint64_t i = 0; i < count; ++i) {
      char rel[64];
      std::snprintf(rel, sizeof rel, "g%02llu/%sr%04llu.rec",
                    static_cast<unsigned long long>(i / 100), i % 4 == 3 ? "deep/" : "",
                    static_cast<unsigned long long>(i));
      const fs::path file = fs::path(out) / rel;
      std::error_code ec;
      fs::create_directories(file.parent_path(), ec);
      if (ec) {
        std::fprintf(stderr, "vek-recgen: %s: %s\n", file.parent_path().c_str(),
                     ec.message().c_str());
        return 1;
      }
      if (!WriteRecord(file.string(), seed + i, size, 0, 0, &t, app_or_none)) return 1;
      all.bytes += t.bytes;
      all.transactions += t.transactions;
      all.interactions += t.interactions;
      all.main_window += t.main_window;
    }
    Report(out, all);
    return 0;
  }
  return Usage();
}
