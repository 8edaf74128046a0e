// What libraries loaded on demand told of themselves (their versions), kept
// between runs with the identity of every file loading them brought in (see
// SdlLibraries.hpp for why). A library's version is told again only while
// each of its files has the identity it had (SdlTextCache.hpp's FileIdentity:
// device, inode, size, modification and change times) and the loader would
// look in the same places.
//
// The file is text: a head line, the loader's state, then for each library its
// name, its version and its files, and last a checksum of all that. One that
// is damaged, cut short, of another format or of another loader state is not
// used; the next library loaded writes it anew.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SdlTextCache.hpp"  // FileIdentity

namespace engine {
class Storage;
}

namespace engine::sdl {

class LibraryFacts {
 public:
  static constexpr const char* kFileName = "libraries.facts";

  // The facts file in `folder` of `storage` (no folder: nothing is kept), for a
  // loader in `loaderState` (see LoaderState).
  LibraryFacts(std::shared_ptr<Storage> storage, std::filesystem::path folder,
               std::string loaderState);
  // What decides which files the dynamic loader finds for a library's name: the
  // identity of its cache of the system's libraries, and the environment's
  // search path and preloads.
  static std::string LoaderState();

  // The version `library` told when the file was written, while all its files
  // are as they were then; null otherwise. Reads the file on the first call.
  const std::string* Told(const std::string& library);
  // Notes what `library` told now, loaded from `files`, and writes the file
  // when that is news. False when it had to be written and could not be (the
  // reason is logged once).
  bool Note(const std::string& library, std::string version,
            const std::vector<std::filesystem::path>& files);

 private:
  struct Library {
    std::string version;
    std::vector<std::pair<std::string, FileIdentity>> files;
    bool holds = false;  // every file is as it was
  };
  void Read();
  std::string Text() const;

  std::shared_ptr<Storage> storage_;
  std::filesystem::path folder_;
  std::string loader_;
  bool read_ = false, failed_ = false;
  std::map<std::string, Library> libraries_;
};

}  // namespace engine::sdl
