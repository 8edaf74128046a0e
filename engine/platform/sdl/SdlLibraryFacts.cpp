/*
 * Remembers library versions across runs in a small text file. Told and Note both go through Read
 * first, which parses the file once per object and lets an entry hold only if each file listed for
 * it still has its recorded identity. Note replaces an entry in memory and has Text lay out the
 * entries that hold; Read takes apart the same layout, so the two must change together. Nothing
 * here locks, so threads sharing one object have to take turns by their own means.
 */
#include "SdlLibraryFacts.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/Log.hpp"
#include "engine/Storage.hpp"
#include "engine/backend/RasterCache.hpp"  // ContentHash

namespace engine::sdl {

namespace {

// Read turns away a file whose first line differs, so a change of format needs a new head.
constexpr const char* kHead = "parvelo library facts 1";
constexpr std::size_t kMaxBytes = 64u << 10;

std::string Hex(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::string IdentityText(const FileIdentity& id) {
  return std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' +
         std::to_string(id.size) + ' ' + std::to_string(id.modifiedNs) + ' ' +
         std::to_string(id.changedNs);
}

}  // namespace

LibraryFacts::LibraryFacts(std::shared_ptr<Storage> storage, std::filesystem::path folder,
                           std::string loaderState)
    : storage_(std::move(storage)), folder_(std::move(folder)), loader_(std::move(loaderState)) {}

std::string LibraryFacts::LoaderState() {
  FileIdentity cache;
  std::string state = IdentityOf("/etc/ld.so.cache", &cache) ? IdentityText(cache) : "-";
  std::string env;
  for (const char* name : {"LD_LIBRARY_PATH", "LD_PRELOAD"}) {
    const char* value = std::getenv(name);
    env += value ? value : "";
    env += '\0';
  }
  return state + ' ' + Hex(ContentHash(env));
}

std::string LibraryFacts::Text() const {
  std::string text = std::string(kHead) + "\nloader " + loader_ + '\n';
  for (const auto& [name, library] : libraries_) {
    if (!library.holds) continue;  // stale: asked again when next loaded
    text += "lib " + name + "\nversion " + library.version + '\n';
    for (const auto& [file, id] : library.files)
      text += "file " + IdentityText(id) + ' ' + file + '\n';
  }
  return text + "check " + Hex(ContentHash(text)) + '\n';
}

void LibraryFacts::Read() {
  if (read_) return;
  // Set before anything can fail, so an absent or rejected file is not read again by this object.
  read_ = true;
  if (!storage_ || folder_.empty()) return;
  std::string text, error;
  if (!storage_->ReadFileInto((folder_ / kFileName).string(), kMaxBytes, text, &error)) return;
  // Whole and ours, or nothing of it: the checksum line closes the file.
  const auto cut = text.rfind("check ");
  // The last check must start a line, and everything from it on must equal the expected line to
  // its final newline, so bytes added after it fail as well.
  if (cut == std::string::npos || cut == 0 || text[cut - 1] != '\n' ||
      text.compare(cut, std::string::npos,
                   "check " + Hex(ContentHash(std::string_view(text).substr(0, cut))) + '\n') != 0)
    return;
  std::istringstream in(text.substr(0, cut));
  std::string line;
  if (!std::getline(in, line) || line != kHead) return;
  if (!std::getline(in, line) || line != "loader " + loader_) return;
  // Filled aside and moved into libraries_ only at the end, so a bad line halfway leaves no facts
  // behind.
  std::map<std::string, Library> libraries;
  Library* current = nullptr;
  while (std::getline(in, line)) {
    if (line.starts_with("lib ") && line.size() > 4) {
      current = &libraries[line.substr(4)];
    } else if (current && line.starts_with("version ")) {
      current->version = line.substr(8);
    } else if (current && line.starts_with("file ")) {
      std::istringstream fields(line.substr(5));
      FileIdentity id;
      std::string file;
      fields >> id.device >> id.inode >> id.size >> id.modifiedNs >> id.changedNs;
      // The path is the rest of the line after one space, so it may hold spaces itself: file 1 2 3
      // 4 5 /my libs/a.so yields /my libs/a.so.
      if (!fields || fields.get() != ' ' || !std::getline(fields, file) || file.empty()) return;
      current->files.emplace_back(std::move(file), id);
    } else {
      return;  // not ours: nothing of it is taken
    }
  }
  for (auto& [name, library] : libraries) {
    // One changed or vanished file is enough to clear holds. The entry stays in the map, but Told
    // and Text pass it over until Note replaces it.
    library.holds = !library.version.empty() && !library.files.empty();
    for (const auto& [file, id] : library.files) {
      FileIdentity now;
      if (!IdentityOf(file, &now) || !(now == id)) library.holds = false;
    }
  }
  libraries_ = std::move(libraries);
}

const std::string* LibraryFacts::Told(const std::string& library) {
  Read();
  auto it = libraries_.find(library);
  // Points into the map: it lasts as long as this object, though a later Note for the same library
  // can change the text behind it.
  return it != libraries_.end() && it->second.holds ? &it->second.version : nullptr;
}

bool LibraryFacts::Note(const std::string& library, std::string version,
                        const std::vector<std::filesystem::path>& files) {
  Read();
  Library now;
  now.version = std::move(version);
  for (const auto& file : files) {
    FileIdentity id;
    const std::string name = file.string();
    if (name.find('\n') == std::string::npos && IdentityOf(file, &id))
      now.files.emplace_back(name, id);
  }
  // A library whose files cannot be told, or that tells no version, is asked again next time.
  now.holds = !now.files.empty() && !now.version.empty() &&
              now.version.find('\n') == std::string::npos &&
              library.find('\n') == std::string::npos;
  // Counts as success, and an older entry under that name is left as it was.
  if (!now.holds) return true;
  auto was = libraries_.find(library);
  if (was != libraries_.end() && was->second.holds && was->second.version == now.version &&
      was->second.files == now.files)
    return true;
  libraries_[library] = std::move(now);
  if (!storage_ || folder_.empty()) return true;
  std::string error;
  if (storage_->WriteCacheFile(folder_.string(), kFileName, Text(), &error)) return true;
  if (!failed_)
    log::Info("library facts: cannot keep them in " + (folder_ / kFileName).string() + ": " +
              error);
  failed_ = true;
  return false;
}

}  // namespace engine::sdl
