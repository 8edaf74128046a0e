/*
 * Packs resource files into bundle files, reads them back, and keeps the manifest of which bundle
 * depends on which. A bundle is a magic, an entry count, an index and then the resource bytes;
 * WriteBundle lays this out and AssetBundle::Open reads and checks the index, while Read fetches
 * one entry's bytes on demand and verifies their checksum. PackBundles turns each subfolder of a
 * source folder into a bundle and finally writes a main bundle that holds only the manifest. Names
 * are compared without regard to case in lookups and duplicate checks.
 */
#include "framework/AssetBundle.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

#include "engine/Json.hpp"

namespace net::quillfen {

namespace fs = std::filesystem;

namespace {

// Shared by writer and reader, so a name that can be written can also be opened. It must stay
// within the 16-bit length field of an index entry.
constexpr std::size_t kMaxNameBytes = 4096;
// Must stay within the 8-bit length field.
constexpr std::size_t kMaxExtensionBytes = 32;
// Fixed part of one index entry: name length, extension length, offset, size, checksum.
constexpr std::uint64_t kEntryFixedBytes = 2 + 1 + 8 + 8 + 4;

std::string Lower(std::string_view s) {
  std::string out(s);
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool EndsWithIgnoreCase(std::string_view s, std::string_view tail) {
  // The length test comes first because the subtraction would wrap for a text shorter than the
  // tail.
  return s.size() >= tail.size() &&
         engine::json::EqualsIgnoreCase(s.substr(s.size() - tail.size()), tail);
}

// Table-driven CRC-32 over bytes taken from the low end. The checksums are stored in the bundles,
// so a change to the constants or the final inversion would make existing bundles read as damaged.
std::uint32_t Crc32(std::string_view bytes) {
  // Built on the first call and kept: each slot holds the result of pushing one byte value through
  // eight single-bit steps.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Little-endian fields.
template <class T>
void Put(std::string& out, T v) {
  // The type of the argument sets the width of the field, so the casts at the calls are part of
  // the file format. A 32-bit 258 is written as the bytes 2, 1, 0, 0.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
}

// Counterpart of Put: reads fields from the current position of a stream it does not own. A short
// read returns false and ends the use of the index.
class IndexReader {
 public:
  explicit IndexReader(std::ifstream& in) : in_(in) {}
  template <class T>
  bool Get(T& v) {
    unsigned char b[sizeof(T)];
    if (!in_.read(reinterpret_cast<char*>(b), sizeof(T))) return false;
    // The number is put together byte by byte, so the result does not depend on the byte order of
    // the machine.
    std::uint64_t x = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) x |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    v = static_cast<T>(x);
    return true;
  }
  bool Text(std::size_t n, std::string& s) {
    s.resize(n);
    // An empty text succeeds without touching the stream.
    return n == 0 || static_cast<bool>(in_.read(s.data(), static_cast<std::streamsize>(n)));
  }

 private:
  std::ifstream& in_;
};

}  // namespace

// ---- names and kinds ----

std::optional<engine::ResourceKind> KindOfExtension(std::string_view extension) {
  using K = engine::ResourceKind;
  for (K kind : {K::Template, K::Material, K::Animation, K::Text, K::Sprite, K::Sound})
    for (const auto& ext : engine::ResourceStore::Extensions(kind))
      if (engine::json::EqualsIgnoreCase(ext, extension)) return kind;
  return std::nullopt;
}

// The longest known extension wins, so a compound extension is not cut at its last dot when a
// shorter one fits too. A name that consists only of an extension does not match, which keeps the
// stem from being empty.
std::pair<std::string, std::string> SplitResourceFile(std::string_view fileName) {
  using K = engine::ResourceKind;
  std::string_view best;
  for (K kind : {K::Template, K::Material, K::Animation, K::Text, K::Sprite, K::Sound})
    for (const auto& ext : engine::ResourceStore::Extensions(kind))
      if (ext.size() > best.size() && fileName.size() > ext.size() &&
          EndsWithIgnoreCase(fileName, ext))
        best = ext;
  if (best.empty()) {
    // For unknown extensions the last dot decides: "a.b.xyz" gives "a.b" and ".xyz". A name
    // without a dot, or with its only dot in front, gets no extension.
    auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {std::string(fileName), ""};
    best = fileName.substr(dot);
  }
  // Only the length of the match is used, so the extension keeps the file's own spelling.
  std::size_t cut = fileName.size() - best.size();
  return {std::string(fileName.substr(0, cut)), std::string(fileName.substr(cut))};
}

// ---- reading a bundle ----

std::unique_ptr<AssetBundle> AssetBundle::Open(const fs::path& file, std::string* error) {
  std::string where = file.generic_string();
  // Each failure returns through here, and the partly filled bundle is released with its
  // unique_ptr.
  auto fail = [&](const std::string& why) -> std::unique_ptr<AssetBundle> {
    if (error) *error = where + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("no such bundle file");
  std::uint64_t fileSize = fs::file_size(file, ec);
  if (ec) return fail("cannot tell its size (" + ec.message() + ")");

  std::unique_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->file_ = file;
  bundle->in_.open(file, std::ios::binary);
  if (!bundle->in_) return fail("cannot be opened");

  IndexReader r(bundle->in_);
  char magic[sizeof kMagic];
  if (!bundle->in_.read(magic, sizeof magic) ||
      !std::equal(std::begin(magic), std::end(magic), std::begin(kMagic)))
    return fail("not an asset bundle of this game (its first bytes are wrong)");
  std::uint32_t count = 0;
  if (!r.Get(count)) return fail("the index is cut short");
  // Counts the bytes from the start of the file to the end of the index: the magic and the 4-byte
  // count now, each entry later.
  std::uint64_t headerEnd = sizeof kMagic + 4;
  // Tested before the reserve below, so a wrong count cannot ask for huge memory. An entry takes
  // at least 23 bytes, so with 230 bytes after the count at most 10 entries are accepted. The
  // subtraction cannot wrap because those leading bytes have just been read.
  if (count > (fileSize - headerEnd) / kEntryFixedBytes)
    return fail("the index claims more entries than the file can hold");

  // Keys are lowered because lookups ignore case; two entries differing only in case could not be
  // told apart. The same name with another extension is allowed.
  std::set<std::pair<std::string, std::string>> seen;
  bundle->entries_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string place = "index entry " + std::to_string(i);
    BundleEntry e;
    std::uint16_t nameBytes = 0;
    std::uint8_t extBytes = 0;
    // The order of the reads is the order in which WriteBundle puts the fields. Each length is
    // checked before the text of that length is read.
    if (!r.Get(nameBytes) || nameBytes == 0 || nameBytes > kMaxNameBytes ||
        !r.Text(nameBytes, e.name) || !r.Get(extBytes) || extBytes > kMaxExtensionBytes ||
        !r.Text(extBytes, e.extension) || !r.Get(e.offset) || !r.Get(e.size) || !r.Get(e.crc))
      return fail(place + ": cut short or malformed");
    headerEnd += kEntryFixedBytes + nameBytes + extBytes;
    // An empty answer means the path is accepted; otherwise it is the reason for the refusal.
    std::string why = engine::ResourceStore::CheckPath(e.name);
    if (!why.empty()) return fail(place + " (\"" + e.name + "\"): " + why);
    if (!seen.insert({Lower(e.name), Lower(e.extension)}).second)
      return fail(place + ": \"" + e.name + e.extension + "\" is in the bundle twice");
    bundle->entries_.push_back(std::move(e));
  }
  // Needs a second pass, since the end of the index is known only after the last entry.
  for (std::size_t i = 0; i < bundle->entries_.size(); ++i) {
    const BundleEntry& e = bundle->entries_[i];
    // The size is compared with the file first so that the subtraction cannot wrap; adding offset
    // and size instead could overflow. In a file of 100 bytes, an entry of 30 may start at 70 at
    // the latest and not before the end of the index.
    if (e.offset < headerEnd || e.size > fileSize || e.offset > fileSize - e.size)
      return fail("index entry " + std::to_string(i) + " (\"" + e.name +
                  "\"): its bytes lie outside the file");
  }
  return bundle;
}

// Without a kind, the first entry of that name in index order is returned. The pointer leads into
// entries_ and is good only as long as the bundle exists.
const BundleEntry* AssetBundle::FindExact(std::string_view name,
                                          std::optional<engine::ResourceKind> kind) const {
  for (const auto& e : entries_)
    if (engine::json::EqualsIgnoreCase(e.name, name) &&
        (!kind || KindOfExtension(e.extension) == kind))
      return &e;
  return nullptr;
}

// A full path takes precedence; only then is the last part of each path compared, so "Icon" can
// find "UI/Icon". If several folders hold that name, the first in the index wins.
const BundleEntry* AssetBundle::Find(std::string_view name,
                                     std::optional<engine::ResourceKind> kind) const {
  if (const BundleEntry* e = FindExact(name, kind)) return e;
  for (const auto& e : entries_) {
    auto slash = e.name.rfind('/');
    // Names without a folder were already compared in full by FindExact.
    if (slash == std::string::npos) continue;
    if (engine::json::EqualsIgnoreCase(std::string_view(e.name).substr(slash + 1), name) &&
        (!kind || KindOfExtension(e.extension) == kind))
      return &e;
  }
  return nullptr;
}

// Moves the position of the bundle's one stream, so two reads of the same bundle must not run at
// the same time. The entry should come from this bundle, whose Open checked its range.
std::optional<std::string> AssetBundle::Read(const BundleEntry& entry, std::string* error) {
  std::string where = file_.generic_string() + " > " + entry.name + entry.extension;
  std::string bytes(static_cast<std::size_t>(entry.size), '\0');
  // A failed earlier read leaves its error state in the stream, and the seek would then fail as
  // well.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(entry.offset));
  if (!in_ ||
      (entry.size > 0 && !in_.read(bytes.data(), static_cast<std::streamsize>(entry.size)))) {
    if (error) *error = where + ": cannot be read";
    return std::nullopt;
  }
  // Empty entries are checked too; their bytes are not read, but the stored checksum must still
  // match.
  if (Crc32(bytes) != entry.crc) {
    if (error) *error = where + ": damaged (its checksum does not match)";
    return std::nullopt;
  }
  return bytes;
}

// ---- writing a bundle ----

bool WriteBundle(const fs::path& file, const std::vector<BundleInput>& entries,
                 std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file.generic_string() + ": " + why;
    return false;
  };
  // This first pass only measures the index, so that offset ends where the resource bytes begin.
  // An entry "A" with ".json" adds 23 + 1 + 5 = 29 bytes.
  std::uint64_t offset = sizeof AssetBundle::kMagic + 4;
  // Duplicates are not looked for here: PackBundles rules them out beforehand, and Open refuses a
  // bundle that has them.
  for (const auto& e : entries) {
    if (e.name.empty() || e.name.size() > kMaxNameBytes)
      return fail("resource name \"" + e.name + "\" is empty or too long");
    if (e.extension.size() > kMaxExtensionBytes)
      return fail("extension \"" + e.extension + "\" is too long");
    offset += kEntryFixedBytes + e.name.size() + e.extension.size();
  }
  std::string out(AssetBundle::kMagic, sizeof AssetBundle::kMagic);
  Put(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    Put(out, static_cast<std::uint16_t>(e.name.size()));
    out += e.name;
    Put(out, static_cast<std::uint8_t>(e.extension.size()));
    out += e.extension;
    // Offsets count from the start of the file and then advance by the size of the bytes, so the
    // bytes must follow in the same order as the entries.
    Put(out, offset);
    Put(out, static_cast<std::uint64_t>(e.bytes.size()));
    Put(out, Crc32(e.bytes));
    offset += e.bytes.size();
  }
  for (const auto& e : entries) out += e.bytes;

  // The bundle is written beside its target and renamed only when complete, so a failed write
  // leaves an existing bundle as it was.
  fs::path temp = file;
  temp += ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered data while they can still prevent the rename. The
    // surrounding block then closes the file before it is renamed.
    if (!f || !f.write(out.data(), static_cast<std::streamsize>(out.size())) || !f.flush())
      return fail("cannot be written");
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) return fail("cannot be written (" + ec.message() + ")");
  return true;
}

// ---- the manifest ----

std::optional<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view text,
                                                              std::string* error) {
  std::string why;
  auto value = engine::json::Parse(text, &why);
  auto fail = [&](std::string what) -> std::optional<AssetBundleManifest> {
    if (error) *error = std::move(what);
    return std::nullopt;
  };
  if (!value) return fail(why);
  const engine::json::Value* list = engine::json::FindMember(*value, "bundles");
  if (!list) return fail("no member \"bundles\"");
  std::vector<engine::json::Issue> issues;
  auto rows = engine::json::ReadRecordList<Bundle>(*list, &issues);
  // Only the first problem is returned, since the caller gets a single error text.
  if (!issues.empty()) {
    const auto& i = issues.front();
    return fail("bundles" + i.where + ": " + i.what);
  }
  AssetBundleManifest m;
  std::set<std::string> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name.empty()) return fail("bundles[" + std::to_string(i) + "].name: empty");
    // Compared in lower case because FindBundle ignores case and would never reach the second of
    // two such bundles.
    if (!names.insert(Lower(rows[i].name)).second)
      return fail("bundles[" + std::to_string(i) + "].name: \"" + rows[i].name +
                  "\" is listed twice");
  }
  m.bundles_ = std::move(rows);
  return m;
}

// Writes the member "bundles" that Parse looks for; both must use the same name.
std::string AssetBundleManifest::ToJson() const {
  engine::json::Value v = engine::json::Value::object();
  v["bundles"] = engine::json::ToValue(bundles_);
  return engine::json::Dump(v);
}

void AssetBundleManifest::Add(std::string name, std::vector<std::string> dependencies) {
  bundles_.push_back({std::move(name), std::move(dependencies)});
}

// Null for a bundle not listed. The pointer leads into bundles_, so a later Add can invalidate it.
const AssetBundleManifest::Bundle* AssetBundleManifest::FindBundle(std::string_view name) const {
  for (const auto& b : bundles_)
    if (engine::json::EqualsIgnoreCase(b.name, name)) return &b;
  return nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (const auto& b : bundles_) out.push_back(b.name);
  return out;
}

// An unlisted bundle and one without dependencies both give an empty list.
std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view name) const {
  const Bundle* b = FindBundle(name);
  return b ? b->dependencies : std::vector<std::string>{};
}

// If A needs B, B needs C and C needs A, the answer for A is B and C, without A itself. With the
// manifest order C, A, B it comes out as C, B.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view name) const {
  // Everything reachable (a cycle ends where it meets a bundle already seen) ...
  std::set<std::string> reached;
  std::vector<std::string> found, stack{std::string(name)};
  while (!stack.empty()) {
    std::string next = std::move(stack.back());
    stack.pop_back();
    for (const auto& d : GetDirectDependencies(next)) {
      // The insert both tests and marks, so a bundle needed by several others is expanded once,
      // which also ends cycles.
      if (engine::json::EqualsIgnoreCase(d, name) || !reached.insert(Lower(d)).second) continue;
      found.push_back(d);
      stack.push_back(d);
    }
  }
  // ... listed in the manifest's order; names the manifest does not list come last.
  std::vector<std::string> out;
  for (const auto& b : bundles_)
    if (reached.count(Lower(b.name))) out.push_back(b.name);
  // Unlisted names have no dependencies to follow and come in the order they were found.
  for (const auto& d : found)
    if (!FindBundle(d)) out.push_back(d);
  return out;
}

// ---- packing ----

bool PackBundles(const fs::path& source, const fs::path& out, const std::string& mainName,
                 std::vector<std::string>* errors, std::vector<std::string>* notes) {
  std::vector<std::string> localErrors;
  // With a local list in place of null, the checks below can count errors even when the caller
  // does not want them.
  if (!errors) errors = &localErrors;
  auto note = [&](std::string s) {
    if (notes) notes->push_back(std::move(s));
  };
  // The list may already hold errors of the caller; success depends only on those added from here
  // on.
  std::size_t errorsBefore = errors->size();
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    errors->push_back(source.generic_string() + ": not a folder");
    return false;
  }

  // The bundles: one per subfolder, in name order.
  std::vector<std::string> bundleNames;
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (entry.is_directory())
      bundleNames.push_back(name);
    else if (name != "bundles.json")
      note(entry.path().generic_string() + ": not in a bundle folder, left out");
  }
  // Directory iteration has no fixed order; sorting makes the manifest and the choice between
  // duplicate resources repeatable.
  std::sort(bundleNames.begin(), bundleNames.end());
  if (bundleNames.empty()) errors->push_back(source.generic_string() + ": no bundle folders in it");
  // The main bundle is written into the same output folder, so an equal name would make one file
  // replace the other. Case is ignored because some file systems ignore it too.
  for (const auto& b : bundleNames)
    if (engine::json::EqualsIgnoreCase(b, mainName))
      errors->push_back(source.generic_string() + "/" + b +
                        ": a bundle may not be called like the main bundle \"" + mainName + "\"");

  // Dependencies.
  std::map<std::string, std::vector<std::string>> deps;
  fs::path depsFile = source / "bundles.json";
  // The file is optional; without it each bundle has an empty dependency list.
  if (fs::exists(depsFile, ec)) {
    std::ifstream in(depsFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto v = engine::json::Parse(text, &why);
    std::string where = depsFile.generic_string();
    if (!v) {
      errors->push_back(where + ": " + why);
    } else if (!v->is_object()) {
      errors->push_back(where + ": expected an object of bundle names");
    } else {
      for (const auto& [name, list] : v->items()) {
        std::vector<engine::json::Issue> issues;
        std::vector<std::string> names;
        engine::json::Reader::ReadValue(list, names, name, &issues);
        for (const auto& i : issues) errors->push_back(where + " " + i.where + ": " + i.what);
        // Folder names must match exactly here, including case, unlike lookups in the manifest.
        if (std::find(bundleNames.begin(), bundleNames.end(), name) == bundleNames.end())
          errors->push_back(where + " " + name + ": no bundle folder of that name");
        for (const auto& d : names) {
          if (d == name)
            errors->push_back(where + " " + name + ": a bundle cannot depend on itself");
          else if (std::find(bundleNames.begin(), bundleNames.end(), d) == bundleNames.end())
            errors->push_back(where + " " + name + ": depends on \"" + d +
                              "\", which is no bundle folder");
        }
        // Stored even after an error, which does no harm because the function returns before the
        // lists are used.
        deps[name] = std::move(names);
      }
    }
  }

  // The entries of each bundle; a resource path may live in one bundle only.
  std::map<std::string, std::vector<BundleInput>> contents;
  // Covers all bundles, so the first bundle in name order keeps a resource and a later one with
  // the same path and extension is an error.
  std::map<std::pair<std::string, std::string>, std::string> owner;  // (path, extension) -> bundle
  for (const auto& b : bundleNames) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(source / b, ec))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      fs::path rel = fs::relative(f, source / b, ec);
      std::string relText = rel.generic_string();
      // Catches a leading dot in the file name and in a folder on the way to it.
      if (relText.find("/.") != std::string::npos || relText.front() == '.')
        continue;  // hidden files
      auto [stem, ext] = SplitResourceFile(rel.filename().string());
      if (!KindOfExtension(ext)) {
        note(f.generic_string() + ": not a kind of resource the game loads, left out");
        continue;
      }
      std::string name = (rel.parent_path() / stem).generic_string();
      if (name.rfind("./", 0) == 0) name = name.substr(2);
      // The extension belongs to the key, so two kinds of resource may share a path. The entry
      // itself keeps the spelling of the file.
      auto key = std::make_pair(Lower(name), Lower(ext));
      if (auto it = owner.find(key); it != owner.end()) {
        errors->push_back(f.generic_string() + ": the resource \"" + name + ext +
                          "\" is in bundle \"" + it->second + "\" already");
        continue;
      }
      owner[key] = b;
      std::ifstream in(f, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A file that could not be opened has its failure set without an end of file, which is the
      // state this test catches.
      if (!in.good() && !in.eof()) {
        errors->push_back(f.generic_string() + ": cannot be read");
        continue;
      }
      contents[b].push_back({name, ext, std::move(bytes)});
    }
    if (contents[b].empty()) note((source / b).generic_string() + ": an empty bundle");
  }
  // Problems in the source are gathered up to here and reported together; with any of them,
  // nothing is created in the output folder.
  if (errors->size() > errorsBefore) return false;

  fs::create_directories(out, ec);
  if (ec) {
    errors->push_back(out.generic_string() + ": cannot be created (" + ec.message() + ")");
    return false;
  }
  AssetBundleManifest manifest;
  for (const auto& b : bundleNames) {
    std::string why;
    // A bundle that cannot be written does not stop the others, but its error makes the final
    // result false.
    if (!WriteBundle(out / b, contents[b], &why)) errors->push_back(why);
    // Looking up a bundle without a listed dependency creates an empty list, so each bundle
    // appears in the manifest.
    manifest.Add(b, deps[b]);
    note("bundle \"" + b + "\": " + std::to_string(contents[b].size()) + " resources");
  }
  std::string why;
  // Written after the bundles it describes, with the manifest's JSON as its only entry. It is
  // written even if one of those bundles failed, so the returned result decides whether the output
  // may be used.
  if (!WriteBundle(out / mainName,
                   {{std::string(AssetBundleManifest::kAssetName), ".json", manifest.ToJson()}},
                   &why))
    errors->push_back(why);
  return errors->size() == errorsBefore;
}

}  // namespace net::quillfen
