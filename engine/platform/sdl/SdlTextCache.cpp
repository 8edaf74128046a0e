/*
 * Turns a map of keys and values into one checksummed file and back. Load notes each font file's
 * identity and then lets Parse fill the map, Find and Put work on the map alone, and Save writes
 * it out again. Load has to run before Save: with fonts given, Save writes nothing while their
 * identities are unknown. The order of the fields in Save and in Parse must stay the same, since
 * the file holds no field names.
 */
#include "SdlTextCache.hpp"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/Log.hpp"
#include "engine/Storage.hpp"
#include "engine/backend/RasterCache.hpp"

namespace engine::sdl {

namespace {

// The file: kMagic, the checksum (ContentHash) of everything after it, then the
// format, the build, each font's identity and content hash, and the entries as
// key and value, every number little-endian as this machine writes it.
constexpr char kMagic[8] = {'P', 'V', 'T', 'E', 'X', 'T', 'C', 'A'};
// Raised whenever the layout of the body changes, as Parse refuses every other number.
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kHead = sizeof kMagic + sizeof(std::uint64_t);

void PutU32(std::string& out, std::uint32_t v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void PutU64(std::string& out, std::uint64_t v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void PutBytes(std::string& out, const std::string& s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out += s;
}

// Reads the fields back, every one checked against the end of the text.
struct Reader {
  const std::string& text;
  std::size_t at;
  bool ok = true;
  template <class T>
  T Number() {
    T v{};
    if (!ok || text.size() - at < sizeof v) {
      ok = false;
      return v;
    }
    // Copied rather than cast, because fields after a string of odd length are not aligned.
    std::memcpy(&v, text.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::string Bytes() {
    const auto n = Number<std::uint32_t>();
    if (!ok || text.size() - at < n) {
      ok = false;
      return {};
    }
    std::string s = text.substr(at, n);
    at += n;
    return s;
  }
};

}  // namespace

bool IdentityOf(const std::filesystem::path& file, FileIdentity* out) {
  struct stat st {};
  // stat follows symbolic links, so the identity is that of the target. `out` is left as it was on
  // failure.
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->device = static_cast<std::uint64_t>(st.st_dev);
  out->inode = static_cast<std::uint64_t>(st.st_ino);
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out->changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

TextCache::TextCache(std::shared_ptr<Storage> storage, std::filesystem::path folder,
                     std::vector<std::filesystem::path> fonts, std::string build,
                     std::size_t capBytes)
    : storage_(std::move(storage)),
      folder_(std::move(folder)),
      build_(std::move(build)),
      cap_(capBytes) {
  for (auto& f : fonts) {
    Font font;
    font.file = std::move(f);
    fonts_.push_back(std::move(font));
  }
}

bool TextCache::Hash(Font& font) {
  if (font.file.empty()) {
    font.content = 0;
    font.hashed = true;
    return true;
  }
  std::ifstream in(font.file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return false;
  // `identity` must be filled before this call.
  if (bytes.size() != font.identity.size) return false;  // changed while read
  font.content = ContentHash(bytes);
  font.hashed = true;
  return true;
}

bool TextCache::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  // Done before the file is looked for, so that Save can compare identities on a first run too.
  for (Font& f : fonts_) f.known = f.file.empty() || IdentityOf(f.file, &f.identity);
  if (!storage_ || folder_.empty()) return false;
  std::string text, error;
  // The cap counts only keys and values; the extra 1 MiB leaves room for length prefixes and font
  // records.
  if (!storage_->ReadFileInto((folder_ / kFileName).string(), kHead + cap_ + (1u << 20), text,
                              &error))
    return false;  // none yet (or not readable: made again)
  if (!Parse(text)) {
    // Parse fills these as it goes, so a failure halfway leaves some behind. `order_` points into
    // `entries_` and has to be emptied with it.
    entries_.clear();
    order_.clear();
    bytes_ = 0;
    for (Font& f : fonts_) f.hashed = false;
    // Damaged, of another build or of other fonts: replaced by the next save.
    log::Info("text cache " + (folder_ / kFileName).string() +
              " is damaged or of other fonts or another build; made again");
    return false;
  }
  loaded_ = true;
  return true;
}

bool TextCache::Parse(const std::string& text) {
  if (text.size() < kHead || std::memcmp(text.data(), kMagic, sizeof kMagic) != 0) return false;
  std::uint64_t checksum = 0;
  std::memcpy(&checksum, text.data() + sizeof kMagic, sizeof checksum);
  if (ContentHash(std::string_view(text).substr(kHead)) != checksum) return false;
  Reader r{text, kHead};
  if (r.Number<std::uint32_t>() != kFormat || r.Bytes() != build_) return false;
  if (r.Number<std::uint32_t>() != fonts_.size()) return false;
  for (Font& f : fonts_) {
    FileIdentity was;
    was.device = r.Number<std::uint64_t>();
    was.inode = r.Number<std::uint64_t>();
    was.size = r.Number<std::uint64_t>();
    was.modifiedNs = r.Number<std::int64_t>();
    was.changedNs = r.Number<std::int64_t>();
    const auto content = r.Number<std::uint64_t>();
    const bool present = r.Number<std::uint32_t>() != 0;
    if (!r.ok || !f.known || present != !f.file.empty()) return false;
    if (f.file.empty()) continue;
    // The usual start: the remembered hash is taken over and the font is not opened.
    if (was == f.identity) {
      f.content = content;
      f.hashed = true;
      continue;
    }
    // Touched, copied or put back: the same bytes keep the entries.
    if (!Hash(f) || f.content != content) return false;
    dirty_ = true;  // the new identity is remembered
  }
  const auto count = r.Number<std::uint32_t>();
  for (std::uint32_t i = 0; r.ok && i < count; ++i) {
    std::string key = r.Bytes(), value = r.Bytes();
    if (!r.ok) break;
    bytes_ += key.size() + value.size();
    // Map nodes keep their address when the table grows, so the key pointers in `order_` stay
    // good. Entries read here start as unused until Find asks for them.
    auto [it, added] = entries_.emplace(std::move(key), Entry{std::move(value)});
    if (added) order_.push_back(&it->first);
  }
  // Bytes left over after the last entry also refuse the file.
  return r.ok && r.at == text.size();
}

const std::string* TextCache::Find(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  it->second.used = true;
  return &it->second.value;
}

void TextCache::Put(const std::string& key, std::string value) {
  // With a cap of 100 and 90 bytes held, a key of 4 and a value of 8 would make 102 and are
  // dropped.
  if (failed_ || bytes_ + key.size() + value.size() > cap_) return;
  auto [it, added] = entries_.try_emplace(key);
  // The first value stays when a key is put twice.
  if (!added) return;
  bytes_ += key.size() + value.size();
  it->second = {std::move(value), true};
  order_.push_back(&it->first);
  dirty_ = true;
}

bool TextCache::Save() {
  if (!dirty_ || failed_ || !storage_ || folder_.empty()) return !failed_;
  // Cleared before the font checks, so a save given up there is not tried again until something
  // new is put.
  dirty_ = false;
  for (Font& f : fonts_) {
    FileIdentity now;
    // A font file that moved since it was read: the entries may be of either.
    if (!f.known || (!f.file.empty() && (!IdentityOf(f.file, &now) || !(now == f.identity))))
      return true;
    if (!f.hashed && !Hash(f)) return true;
  }
  std::string body;
  PutU32(body, kFormat);
  PutBytes(body, build_);
  PutU32(body, static_cast<std::uint32_t>(fonts_.size()));
  for (const Font& f : fonts_) {
    PutU64(body, f.identity.device);
    PutU64(body, f.identity.inode);
    PutU64(body, f.identity.size);
    PutU64(body, static_cast<std::uint64_t>(f.identity.modifiedNs));
    PutU64(body, static_cast<std::uint64_t>(f.identity.changedNs));
    PutU64(body, f.content);
    PutU32(body, f.file.empty() ? 0 : 1);
  }
  // The number of entries is known only after the cap has been applied, so a zero holds its place
  // and is overwritten below.
  const std::size_t countAt = body.size();
  PutU32(body, 0);
  std::uint32_t count = 0;
  std::size_t bytes = 0;
  // Pass 0 takes the used entries, pass 1 the rest. One that does not fit is skipped, and smaller
  // ones after it may still go in. Put keeps the total within the cap, so this matters when the
  // file read was written under a larger one.
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string* key : order_) {
      const Entry& e = entries_.at(*key);
      if (e.used != (pass == 0) || bytes + key->size() + e.value.size() > cap_) continue;
      bytes += key->size() + e.value.size();
      PutBytes(body, *key);
      PutBytes(body, e.value);
      ++count;
    }
  std::memcpy(body.data() + countAt, &count, sizeof count);
  std::string file(kMagic, sizeof kMagic);
  PutU64(file, ContentHash(body));
  file += body;
  std::string error;
  if (!storage_->WriteCacheFile(folder_.string(), kFileName, file, &error)) {
    // From here on Put keeps nothing more and Save returns false at once, which is why the error
    // is logged a single time.
    failed_ = true;
    log::Error("text cache " + folder_.string() + ": " + error +
               "; text is measured and drawn anew at every start");
    return false;
  }
  return true;
}

}  // namespace engine::sdl
