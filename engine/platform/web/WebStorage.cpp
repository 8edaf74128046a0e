#include "WebStorage.hpp"

#include <emscripten.h>

#include <utility>

// The page's side of the store (storage.pre.js). Each call hands one change over and
// returns at once; the store applies the changes in the order they were made.
// clang-format off
EM_JS(void, engine_web_store_put, (const char* path, const char* data, unsigned size), {
  Module.webStore.put(UTF8ToString(path), HEAPU8.slice(data, data + size));
});
EM_JS(void, engine_web_store_moved, (const char* from, const char* to), {
  Module.webStore.moved(UTF8ToString(from), UTF8ToString(to));
});
EM_JS(void, engine_web_store_removed, (const char* path), {
  Module.webStore.removed(UTF8ToString(path));
});
EM_JS(void, engine_web_store_copied, (const char* path), {
  Module.webStore.copied(UTF8ToString(path));
});
// The reason the store refused its last change, or "" while it takes them.
EM_JS(void, engine_web_store_failure, (char* reason, unsigned size), {
  stringToUTF8(Module.webStore.failure || "", reason, size);
});
// 0: every change is kept; 1: some are on their way; 2: one was refused.
EM_JS(int, engine_web_store_state, (), { return Module.webStore.state(); });
// clang-format on

namespace engine::web {

namespace {

class WebStorage final : public Storage {
 public:
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes,
                                      std::string* error) override {
    return files_->ReadFile(path, maxBytes, error);
  }

  std::optional<std::string> MoveAside(const std::string& path, std::string* error) override {
    auto moved = files_->MoveAside(path, error);
    if (moved) engine_web_store_moved(path.c_str(), moved->c_str());
    return moved;
  }

  std::optional<std::string> CopyAside(const std::string& path, std::string* error) override {
    auto copied = files_->CopyAside(path, error);
    if (copied) engine_web_store_copied(path.c_str());
    return copied;
  }

  bool RemoveFile(const std::string& path, std::string* error) override {
    if (!files_->RemoveFile(path, error)) return false;
    engine_web_store_removed(path.c_str());
    return true;
  }

  bool MakeFolder(const std::string& dir, std::string* error) override {
    return files_->MakeFolder(dir, error);
  }

  Kept WritesKept(std::string* why) override {
    switch (engine_web_store_state()) {
      case 0:
        return Kept::kAll;
      case 1:
        return Kept::kWaiting;
      default: {
        char failure[256] = {};
        engine_web_store_failure(failure, sizeof failure);
        if (why) *why = "the browser's storage does not keep it: " + std::string(failure);
        return Kept::kRefused;
      }
    }
  }

 protected:
  bool Write(const std::string& dir, const std::string& name, std::string_view text,
             std::string* error) override {
    // What the store said about the earlier changes, before this one is handed over.
    char failure[256] = {};
    engine_web_store_failure(failure, sizeof failure);
    if (!files_->WriteFile(dir, name, text, error)) return false;
    std::string path = dir + "/" + name;
    engine_web_store_put(path.c_str(), text.data(), static_cast<unsigned>(text.size()));
    if (failure[0] == '\0') return true;
    if (error) *error = "the browser's storage does not keep it: " + std::string(failure);
    return false;
  }

 private:
  // The files themselves, in the in-memory file system.
  std::unique_ptr<Storage> files_ = MakePosixStorage();
};

}  // namespace

std::unique_ptr<Storage> MakeWebStorage() {
  return std::make_unique<WebStorage>();
}

}  // namespace engine::web
