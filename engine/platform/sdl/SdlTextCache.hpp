// What drawing text asked of the font engine (a size's line height, the width
// of a string, the pixels of a drawn line), kept between runs in one file, so a
// start that draws what the one before drew opens no font face at all.
//
// Entries are plain bytes under plain keys; what they mean is the text
// drawing's business (engine/platform/sdl/SdlText.cpp). The file is used only
// when it is whole (its checksum holds), was written by the same build of the
// drawing code and of the font libraries (`build`), and every font file holds
// what it held when the entries were made. A font file is known by its content
// hash; the hash is remembered with the file's identity as the file system
// tells it (device, inode, size, modification and change times), so a start
// whose font files are unchanged reads none of them. The change time cannot be
// set back by hand and moves with every write to the file, so a file whose
// identity is the same holds the same bytes; one whose identity moved is hashed
// again, and the entries stay only when the hash is the same.
//
// Anything else (a damaged file, another build, another font) is not used and
// is replaced by the next save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Storage;
}

namespace engine::sdl {

struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The file's identity; false when it cannot be told (no such file).
bool IdentityOf(const std::filesystem::path& file, FileIdentity* out);

class TextCache {
 public:
  static constexpr const char* kFileName = "text.cache";

  // The file kFileName in `folder` of `storage`; `fonts` are the font files the
  // entries come from (an empty path for none); at most `capBytes` of entries
  // are kept.
  TextCache(std::shared_ptr<Storage> storage, std::filesystem::path folder,
            std::vector<std::filesystem::path> fonts, std::string build,
            std::size_t capBytes = 2u << 20);

  // Reads the file (the first call only). True when its entries were taken.
  bool Load();
  // Whether the file's entries were taken (see Load).
  bool Loaded() const { return loaded_; }
  // The value kept for `key`, or null.
  const std::string* Find(const std::string& key);
  // Keeps `value` for `key` until the next save writes it (nothing beyond the cap).
  void Put(const std::string& key, std::string value);
  // Something was added (or the font files' identities moved) since the file was read.
  bool Dirty() const { return dirty_; }
  // Writes the file when Dirty: the entries used in this run first, then the
  // others as long as the cap allows. The old file stays until the new one is
  // whole. False when it could not be written (the reason is logged once).
  bool Save();
  std::size_t Entries() const { return entries_.size(); }

 private:
  struct Entry {
    std::string value;
    bool used = false;
  };
  struct Font {
    std::filesystem::path file;
    FileIdentity identity;  // as told when the file was read
    bool known = false;     // `identity` could be told
    std::uint64_t content = 0;
    bool hashed = false;  // `content` is the hash of the bytes under `identity`
  };
  bool Parse(const std::string& text);
  // Hashes the font's file; false when it cannot be read.
  static bool Hash(Font& font);

  std::shared_ptr<Storage> storage_;
  std::filesystem::path folder_;
  std::vector<Font> fonts_;
  std::string build_;
  std::size_t cap_;
  std::unordered_map<std::string, Entry> entries_;
  std::vector<const std::string*> order_;  // keys in the order they were used or added
  std::size_t bytes_ = 0;
  bool tried_ = false, loaded_ = false, dirty_ = false, failed_ = false;
};

}  // namespace engine::sdl
