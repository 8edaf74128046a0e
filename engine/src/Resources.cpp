/*
 * Finds, reads, decodes and caches the game's resources, and builds node trees from templates. A
 * load checks the path, asks the providers, then searches the root folder, and turns the bytes
 * into an object of the wanted kind. Templates stay parsed JSON until Builder walks them, loading
 * nested templates through the same cache. Problems inside a template are collected as issues, so
 * a bad part is left out while the rest is still built. Asynchronous loads are only queued, and
 * run when CompleteAsync is called in a later frame.
 */
#include "engine/Resources.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/Application.hpp"
#include "engine/ComponentRegistry.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Material.hpp"
#include "engine/Scene.hpp"
#include "engine/backend/RasterCache.hpp"

namespace engine {

namespace fs = std::filesystem;

const char* KindName(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::Text:
      return "text";
    case ResourceKind::Template:
      return "template";
    case ResourceKind::Sprite:
      return "sprite";
    case ResourceKind::Sound:
      return "sound";
    case ResourceKind::Material:
      return "material";
    case ResourceKind::Animation:
      return "animation";
  }
  return "resource";
}

ResourceStore::ResourceStore(fs::path root) : root_(std::move(root)) {}

// Judges the text alone, without touching the disk. The result is empty for an acceptable path,
// otherwise the reason for refusing it.
std::string ResourceStore::CheckPath(std::string_view path) {
  if (path.empty()) return "empty resource path";
  if (path.find('\0') != std::string_view::npos) return "resource path holds a NUL character";
  if (path.find('\\') != std::string_view::npos) return "resource path holds a backslash";
  if (path.front() == '/') return "absolute resource path";
  // A drive letter counts as absolute even without a slash after it, as in "C:icons".
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return "absolute resource path";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Whole parts are compared: "a/../b" is refused at its second part, while "a..b" passes.
    if (path.substr(start, end - start) == "..") return "resource path climbs out of the root";
    start = end + 1;
  }
  return {};
}

// The order is the order of preference: Locate takes the first extension that has a file, so an
// .svg wins over a .png of the same name.
const std::vector<std::string>& ResourceStore::Extensions(ResourceKind kind) {
  static const std::vector<std::string> text{".json", ".txt"}, tmpl{".prefab.json"},
      sprite{".svg", ".png"}, sound{".ogg", ".wav"}, mat{".mat.json"}, anim{".anim.json"};
  switch (kind) {
    case ResourceKind::Text:
      return text;
    case ResourceKind::Template:
      return tmpl;
    case ResourceKind::Sprite:
      return sprite;
    case ResourceKind::Sound:
      return sound;
    case ResourceKind::Material:
      return mat;
    case ResourceKind::Animation:
      return anim;
  }
  return text;
}

namespace {
bool IEquals(std::string_view a, std::string_view b) {
  return json::EqualsIgnoreCase(a, b);
}

// Finds `relative` below `root`, matching each part exactly or else regardless of case.
std::optional<fs::path> FindFile(const fs::path& root, const std::string& relative) {
  std::error_code ec;
  fs::path exact = root / relative;
  // The usual case, a path spelled as on disk, needs no folder listing.
  if (fs::is_regular_file(exact, ec)) return exact;
  fs::path current = root;
  std::stringstream parts(relative);
  std::string part;
  std::vector<std::string> list;
  // Empty parts and "." are dropped: "ui//./a.svg" becomes "ui" and "a.svg".
  while (std::getline(parts, part, '/'))
    if (!part.empty() && part != ".") list.push_back(part);
  for (std::size_t i = 0; i < list.size(); ++i) {
    fs::path next = current / list[i];
    // A folder is listed only when the exact name is missing, so an exact match wins over one that
    // differs in case. Among several that differ only in case, the first one listed is taken.
    if (!fs::exists(next, ec)) {
      bool found = false;
      for (auto& entry : fs::directory_iterator(current, ec)) {
        if (IEquals(entry.path().filename().string(), list[i])) {
          next = entry.path();
          found = true;
          break;
        }
      }
      if (!found) return std::nullopt;
    }
    current = next;
  }
  // A folder may bear the name too; that does not count as found.
  if (fs::is_regular_file(current, ec)) return current;
  return std::nullopt;
}

std::optional<std::string> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // A file of a known size is read in one go; anything else through the stream.
  std::error_code ec;
  if (auto size = fs::file_size(file, ec); !ec && size > 0 && size < (std::uintmax_t{1} << 31)) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // The peek confirms that the file ends where its size said. If it got longer or shorter
    // meanwhile, the stream is rewound and read to its end below.
    if (in.gcount() == static_cast<std::streamsize>(size) && in.peek() == EOF) return bytes;
    // A short read leaves the stream in a failed state, in which seekg would do nothing.
    in.clear();
    in.seekg(0);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  // Asks the input stream and not `ss`: copying an empty file marks `ss` as failed, yet an empty
  // file is a valid result.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// Reads a number attribute such as width="64" or width="64px" from an SVG's root element.
float SvgAttribute(const std::string& svg, const char* name) {
  auto tag = svg.find("<svg");
  if (tag == std::string::npos) return 0;
  auto close = svg.find('>', tag);
  // Only the root tag is searched, so the width of a shape further in is not taken for the
  // picture's.
  std::string head = svg.substr(tag, close == std::string::npos ? std::string::npos : close - tag);
  // The leading space, or the newline tried next, keeps "stroke-width=" from matching "width=".
  std::string key = std::string(" ") + name + "=";
  auto pos = head.find(key);
  if (pos == std::string::npos) {
    key = std::string("\n") + name + "=";
    pos = head.find(key);
    if (pos == std::string::npos) return 0;
  }
  pos += key.size();
  if (pos < head.size() && (head[pos] == '"' || head[pos] == '\'')) ++pos;
  // strtof stops at the first character that is not part of the number, so a unit such as "px" is
  // ignored.
  return std::strtof(head.c_str() + pos, nullptr);
}

// The sprite, or null and `why` says what is wrong.
std::shared_ptr<Sprite> SpriteFromBytes(const std::string& bytes, const std::string& ext,
                                        std::string* why) {
  *why = "not a picture this game can draw";
  if (ext == ".png") {
    // 24 bytes reach just past the height: 8 of signature, 8 of chunk length and type, then 4 each
    // for width and height.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return nullptr;
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
             (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
             (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
             std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
    };
    // PNG stores numbers with the highest byte first: 00 00 01 00 is 256. Only the header is read
    // here; the pixels are not decoded.
    std::uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0) return nullptr;
    // Checked before the casts to int below, and with its own message, since the file may be a
    // proper PNG.
    if (w > Sprite::kMaxPixelSide || h > Sprite::kMaxPixelSide) {
      *why = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
             " pixels, more than " + std::to_string(Sprite::kMaxPixelSide) +
             " on a side; it is not drawn";
      return nullptr;
    }
    return std::make_shared<Sprite>(static_cast<int>(w), static_cast<int>(h), false);
  }
  // Whatever is not ".png" is taken for an SVG.
  if (bytes.find("<svg") == std::string::npos) return nullptr;
  float w = SvgAttribute(bytes, "width"), h = SvgAttribute(bytes, "height");
  if (w <= 0 || h <= 0) {
    // Fall back on the view box.
    auto vb = bytes.find("viewBox=");
    if (vb != std::string::npos) {
      float x, y;
      // The last two of the four numbers are the size: "0 0 32 48" gives 32 x 48. Unless all four
      // can be read, the sprite is refused.
      if (std::sscanf(bytes.c_str() + vb + 9, "%f %f %f %f", &x, &y, &w, &h) != 4) w = h = 0;
    }
  }
  if (w <= 0 || h <= 0) return nullptr;
  // Rounded to whole pixels: 31.6 becomes 32.
  return std::make_shared<Sprite>(static_cast<int>(w + 0.5f), static_cast<int>(h + 0.5f), true);
}

// Length of a sound in seconds from its header (0 when it cannot be told).
double SoundSeconds(const std::string& b, const std::string& ext) {
  auto le32 = [&](std::size_t at) -> std::uint32_t {
    // Past the end it reads as 0, so a cut-off header leads to an unknown length and not to a read
    // outside the bytes.
    if (at + 4 > b.size()) return 0;
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8) |
           (static_cast<unsigned char>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
  };
  if (ext == ".wav") {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0;
    std::uint32_t byteRate = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
      std::uint32_t size = le32(at + 4);
      // The byte rate lies 8 bytes into the body of the "fmt " chunk, which itself follows 8 bytes
      // of name and size.
      if (b.compare(at, 4, "fmt ") == 0) byteRate = le32(at + 8 + 8);
      // The size in the header is capped by the bytes really there, as a cut-off file may claim
      // more. 176400 bytes at 88200 a second give 2 seconds. Without a "fmt " chunk before it the
      // length is unknown.
      if (b.compare(at, 4, "data") == 0)
        return byteRate
                   ? static_cast<double>(std::min<std::size_t>(size, b.size() - at - 8)) / byteRate
                   : 0;
      at += 8 + size + (size & 1);
    }
    return 0;
  }
  // Ogg Vorbis: sample rate from the identification header, length from the
  // granule position of the last page.
  auto id = b.find("\x01vorbis");
  if (id == std::string::npos) return 0;
  // The mark is 7 bytes long, followed by 4 of version and 1 of channel count; the sample rate
  // comes next, at 12.
  std::uint32_t rate = le32(id + 12);
  auto last = b.rfind("OggS");
  if (last == std::string::npos || last + 14 > b.size() || rate == 0) return 0;
  // The granule position is 8 bytes, lowest first, 6 bytes into the page header. It counts
  // samples: 96000 at a rate of 48000 gives 2 seconds.
  std::uint64_t granule = le32(last + 6) | (static_cast<std::uint64_t>(le32(last + 10)) << 32);
  return static_cast<double>(granule) / rate;
}
}  // namespace

// Returns an empty string when the bytes look like the named format. The extension is compared as
// it stands, so it must be lower case with its dot. What is neither ".wav" nor ".ogg" is tried as
// a picture, by making a sprite and dropping it.
std::string MediaProblem(const std::string& bytes, const std::string& extension) {
  if (extension == ".wav")
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 &&
                   bytes.compare(8, 4, "WAVE") == 0
               ? ""
               : "not a WAV sound";
  if (extension == ".ogg")
    return bytes.compare(0, 4, "OggS") == 0 && bytes.find("\x01vorbis") != std::string::npos
               ? ""
               : "not an Ogg Vorbis sound";
  std::string why;
  return SpriteFromBytes(bytes, extension, &why) ? "" : why;
}

// Looks in the root folder only, not at the providers. The path comes without its extension:
// "ui/icon" as a sprite tries "ui/icon.svg", then "ui/icon.png".
std::optional<fs::path> ResourceStore::Locate(std::string_view path, ResourceKind kind) const {
  if (!CheckPath(path).empty()) return std::nullopt;
  for (auto& ext : Extensions(kind))
    if (auto f = FindFile(root_, std::string(path) + ext)) return f;
  return std::nullopt;
}

std::optional<std::string> ResourceStore::ReadText(std::string_view path, ResourceKind kind,
                                                   fs::path* file) {
  std::string why = CheckPath(path);
  if (!why.empty()) {
    log::Error("Refused resource \"" + std::string(path) + "\": " + why);
    return std::nullopt;
  }
  // Providers come before the root folder, and the first one that answers wins, so a provider can
  // replace a file of the game.
  for (auto& provider : providers_) {
    std::string ext;
    if (auto bytes = provider->Read(path, kind, &ext)) {
      // No file stands behind these bytes, so the name given is the resource path with the
      // provider's extension.
      if (file) *file = std::string(path) + ext;
      return bytes;
    }
  }
  auto located = Locate(path, kind);
  // A missing resource gives null without a log line, unlike a refused path; reporting it is left
  // to the caller.
  if (!located) return std::nullopt;
  if (file) *file = *located;
  return ReadWhole(*located);
}

std::shared_ptr<Resource> ResourceStore::Load(std::string_view path, ResourceKind kind) {
  // Paths are matched regardless of letter case, so the cache is too.
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // The kind is part of the key, since one path may name, say, both a sprite and a sound.
  auto key = std::make_pair(static_cast<int>(kind), std::move(lower));
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  auto res = LoadUncached(path, kind);
  // Failures are not cached: the next Load tries again, and logs again if the content is bad.
  if (res) cache_[key] = res;
  return res;
}

std::shared_ptr<Resource> ResourceStore::LoadUncached(std::string_view path, ResourceKind kind) {
  fs::path file;
  auto bytes = ReadText(path, kind, &file);
  if (!bytes) return nullptr;
  // Counts reads that found bytes, also those whose content is then refused.
  ++loads_;
  std::string name = file.filename().string();
  // Just the last extension, ".json" for "a.mat.json". Only the sprite and sound cases below use
  // it.
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // The file as told in errors (only then worked out: it asks the file system).
  auto shown = [&] {
    return file.is_absolute() ? fs::relative(file, root_).generic_string() : file.generic_string();
  };
  std::shared_ptr<Resource> res;
  auto parseJson = [&]() -> std::optional<json::Value> {
    std::string error;
    auto v = json::Parse(*bytes, &error);
    if (!v) log::Error(shown() + ": " + error);
    return v;
  };
  switch (kind) {
    case ResourceKind::Text:
      res = std::make_shared<TextAsset>(std::move(*bytes));
      break;
    case ResourceKind::Template: {
      auto v = parseJson();
      if (!v) return nullptr;
      if (!v->is_object()) {
        log::Error(shown() + ": a template must be a JSON object");
        return nullptr;
      }
      res = std::make_shared<Template>(std::move(*v));
      break;
    }
    case ResourceKind::Sprite: {
      std::string why;
      auto sprite = SpriteFromBytes(*bytes, ext, &why);
      if (!sprite) {
        log::Error(shown() + ": " + why);
        return nullptr;
      }
      // Rasters of it are kept under its content: a start that finds them need not
      // read the file again.
      if (sprite->IsVector()) sprite->SetContent(ContentHash(*bytes));
      res = std::move(sprite);
      break;
    }
    case ResourceKind::Sound: {
      // Must come before the bytes are moved into the clip on the next line. A length of 0 does
      // not stop the load.
      double seconds = SoundSeconds(*bytes, ext);
      res = std::make_shared<SoundClip>(seconds,
                                        std::make_shared<const std::string>(std::move(*bytes)));
      break;
    }
    case ResourceKind::Material: {
      auto v = parseJson();
      if (!v) return nullptr;
      // A material loads even with mistakes in it: they are gathered and logged, and the parts
      // that could be read are used. An entry of "floats" that is not a number is passed over
      // without a message.
      auto m = std::make_shared<Material>();
      std::vector<json::Issue> issues;
      if (auto* s = json::FindMember(*v, "shader"))
        json::Reader::ReadValue(*s, m->shader, "shader", &issues);
      if (auto* f = json::FindMember(*v, "floats"); f && f->is_object())
        for (auto& [k, val] : f->items())
          if (val.is_number()) m->floats[k] = val.get<float>();
      if (auto* f = json::FindMember(*v, "vectors"); f && f->is_object())
        for (auto& [k, val] : f->items()) {
          std::vector<float> vec;
          json::Reader::ReadValue(val, vec, "vectors." + k, &issues);
          m->vectors[k] = vec;
        }
      if (auto* f = json::FindMember(*v, "inputs"); f && f->is_object())
        for (auto& [k, val] : f->items()) {
          std::string property;
          json::Reader::ReadValue(val, property, "inputs." + k, &issues);
          m->inputs[k] = property;
        }
      if (!issues.empty()) log::Error(json::FormatIssues(issues, shown()));
      for (const std::string& problem : MaterialProblems(*m)) log::Error(shown() + ": " + problem);
      res = m;
      break;
    }
    case ResourceKind::Animation: {
      auto v = parseJson();
      if (!v) return nullptr;
      res = std::make_shared<AnimationData>(std::move(*v));
      break;
    }
  }
  // The path keeps the spelling of the first request; later requests in another letter case get
  // this same object from the cache.
  res->path_ = std::string(path);
  res->file_ = file;
  return res;
}

// Drops the path under all kinds and returns how many entries went. Whoever still holds the old
// object keeps it; the next Load reads anew.
std::size_t ResourceStore::Forget(std::string_view path) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return std::erase_if(cache_, [&](const auto& entry) { return entry.first.second == lower; });
}

void ResourceStore::AddProvider(std::shared_ptr<ResourceProvider> provider) {
  // Put in front, so the provider added last is asked first.
  providers_.insert(providers_.begin(), std::move(provider));
  // The new provider may answer for paths loaded earlier, so nothing cached may hide it.
  cache_.clear();
}

// ---- templates ----

namespace {
// Limits chains of different templates; one that includes itself is caught earlier by Builder's
// list of open templates.
constexpr int kMaxTemplateDepth = 16;
// Nodes below nodes, counted across nested templates. The node tree is walked
// recursively (activity, destruction, searches), so its depth stays bounded.
constexpr int kMaxNodeDepth = 128;

std::string LowerPath(std::string_view path) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// True only when the key is present, not null and read without a new issue, which is told by the
// length of the issue list. Callers can thus leave a default or inherited value alone when it
// returns false. An absent key is not an issue.
template <class T>
bool ReadKey(const json::Value& tree, const char* key, T& out, const std::string& where,
             std::vector<json::Issue>* issues) {
  const json::Value* v = json::FindMember(tree, key);
  if (!v || v->is_null()) return false;
  std::size_t before = issues->size();
  json::Reader::ReadMember(*v, out, where, key, issues);
  return issues->size() == before;
}
}  // namespace

namespace {
// Carries one build through its recursion: Level handles a whole template, Build checks the limits
// for a node, and BuildNode makes it and calls Build for the children. A nested template leads
// from BuildNode back to Level.
struct Builder {
  ResourceStore& store;
  std::vector<json::Issue>* issues;
  std::vector<std::string> open = {};  // templates being built, outermost first
  int nodeDepth = 0;

  void Issue(const std::string& where, std::string what) {
    issues->push_back({where, std::move(what)});
  }

  std::shared_ptr<Node> Level(const Template& tmpl, int depth) {
    // Each template has its own list, because the paths in it start at that template's root. They
    // are resolved after the whole tree is built, so a field may refer to a node that comes later
    // in the file.
    std::vector<FieldVisitor::PendingRef> refs;
    std::string file = tmpl.Path() + ".prefab.json";
    open.push_back(LowerPath(tmpl.Path()));
    auto root = Build(tmpl.Tree(), file, "", refs, depth);
    // Removed once built, so the same template may be used again beside this one; only a template
    // within itself is refused.
    open.pop_back();
    if (root) Resolve(*root, refs);
    return root;
  }

  void Resolve(Node& root, std::vector<FieldVisitor::PendingRef>& refs) {
    for (auto& r : refs) {
      // "." stands for the template's own root.
      Node* target = r.path == "." ? &root : root.Find(r.path);
      if (!target) {
        Issue(r.where, "no node at \"" + r.path + "\"");
        continue;
      }
      if (!r.bind(target))
        Issue(r.where, "node \"" + r.path + "\" lacks the component this field needs");
    }
  }

  // Returns null, with an issue noted, for a node that cannot be built; its subtree goes with it.
  // `depth` counts nested templates and `nodeDepth` counts nodes.
  std::shared_ptr<Node> Build(const json::Value& tree, const std::string& file,
                              const std::string& nodePath,
                              std::vector<FieldVisitor::PendingRef>& refs, int depth) {
    // Gives issues a place to point at, such as "hud.prefab.json > panel/title".
    std::string here = file + " > " + (nodePath.empty() ? std::string("(root)") : nodePath);
    if (!tree.is_object()) {
      Issue(here, "a node must be a JSON object");
      return nullptr;
    }
    // The outermost template has depth 0, so 16 levels of nesting below it are allowed and the
    // 17th is refused.
    if (depth > kMaxTemplateDepth) {
      Issue(here, "templates nested more than " + std::to_string(kMaxTemplateDepth) + " deep");
      return nullptr;
    }
    if (nodeDepth >= kMaxNodeDepth) {
      Issue(here, "nodes nested more than " + std::to_string(kMaxNodeDepth) + " deep");
      return nullptr;
    }
    ++nodeDepth;
    auto node = BuildNode(tree, file, here, nodePath, refs, depth);
    // Taken back after the subtree, so siblings start from the same depth.
    --nodeDepth;
    return node;
  }

  std::shared_ptr<Node> BuildNode(const json::Value& tree, const std::string& file,
                                  const std::string& here, const std::string& nodePath,
                                  std::vector<FieldVisitor::PendingRef>& refs, int depth) {
    std::shared_ptr<Node> node;
    std::string nested;
    // The nested template has to come first: it supplies the node, and the keys read afterwards
    // change only what they name. Components and children listed here are added to those it
    // brought.
    if (ReadKey(tree, "template", nested, here, issues)) {
      // A template inside itself would repeat without end (and, with several such
      // children, multiply at every level).
      if (std::find(open.begin(), open.end(), LowerPath(nested)) != open.end()) {
        Issue(here + ".template", "template \"" + nested + "\" includes itself");
        return nullptr;
      }
      // Goes through the cache, so a template used many times is parsed once.
      auto tmpl = store.Load<Template>(nested);
      if (!tmpl) {
        Issue(here + ".template", "no template \"" + nested + "\"");
        return nullptr;
      }
      // The nested template's root is this very node: it is not one level deeper.
      --nodeDepth;
      node = Level(*tmpl, depth + 1);
      ++nodeDepth;
      if (!node) return nullptr;
    } else {
      // Named "Node" unless the key "name" says otherwise.
      node = Node::CreateDetached("Node");
    }
    std::string name;
    if (ReadKey(tree, "name", name, here, issues)) node->Name(name);
    bool active = true;
    if (ReadKey(tree, "active", active, here, issues)) node->SetActive(active);
    std::string layer;
    if (ReadKey(tree, "layer", layer, here, issues)) node->Layer(layers::NameToLayer(layer));
    std::string tag;
    if (ReadKey(tree, "tag", tag, here, issues)) node->Tag(tag);
    Vec3 v;
    if (ReadKey(tree, "position", v, here, issues)) node->LocalPosition(v);
    if (ReadKey(tree, "rotation", v, here, issues)) node->LocalEuler(v);
    if (ReadKey(tree, "scale", v, here, issues)) node->LocalScale(v);

    if (const json::Value* comps = json::FindMember(tree, "components")) {
      if (!comps->is_array()) {
        Issue(here + ".components", "expected an array");
      } else {
        for (std::size_t i = 0; i < comps->size(); ++i) {
          const json::Value& entry = (*comps)[i];
          std::string cw = here + ".components[" + std::to_string(i) + "]";
          std::string type;
          if (!entry.is_object() || !ReadKey(entry, "type", type, cw, issues)) {
            Issue(cw, "a component needs a \"type\"");
            continue;
          }
          auto c = ComponentRegistry::Global().Create(type);
          if (!c) {
            // A component that cannot be made is skipped; the node and its other components stay.
            Issue(cw, "unknown component type \"" + type + "\"");
            continue;
          }
          bool enabled = true;
          if (ReadKey(entry, "enabled", enabled, cw, issues)) c->Enabled(enabled);
          FieldVisitor visitor(entry, cw + " (" + type + ")", issues, &refs);
          // Fields are filled before the component joins the node. References to other nodes only
          // go into `refs` here, since their targets may not exist yet.
          c->Fields(visitor);
          node->AddComponentShared(std::move(c));
        }
      }
    }
    if (const json::Value* children = json::FindMember(tree, "children")) {
      if (!children->is_array()) {
        Issue(here + ".children", "expected an array");
      } else {
        for (std::size_t i = 0; i < children->size(); ++i) {
          const json::Value& c = (*children)[i];
          // A child without a name is shown by its index, as "[2]". This path serves the messages;
          // references are looked up in the finished tree.
          std::string childName = "[" + std::to_string(i) + "]";
          if (auto* n = json::FindMember(c, "name"); n && n->is_string())
            childName = n->get<std::string>();
          std::string childPath = nodePath.empty() ? childName : nodePath + "/" + childName;
          // `depth` is passed on unchanged, as a child belongs to the same template; Build counts
          // the node itself.
          auto child = Build(c, file, childPath, refs, depth);
          if (child) {
            // Detached trees are linked directly; activity is settled when attached.
            Node::Attach(std::move(child), node.get());
          }
        }
      }
    }
    return node;
  }
};
}  // namespace

std::shared_ptr<Node> ResourceStore::BuildDetached(const Template& tmpl,
                                                   std::vector<json::Issue>* issues) {
  std::vector<json::Issue> local;
  // Without a list from the caller the issues go into a local one and are dropped.
  Builder b{*this, issues ? issues : &local};
  return b.Level(tmpl, 0);
}

Node* ResourceStore::Instantiate(const Template& tmpl, Node* parent) {
  std::vector<json::Issue> issues;
  auto node = BuildDetached(tmpl, &issues);
  // Issues do not stop the node from being attached; null comes back only when the root itself
  // could not be built.
  for (auto& i : issues) log::Error(i.where + ": " + i.what);
  if (!node) return nullptr;
  return Node::Attach(std::move(node), parent);
}

Node* ResourceStore::Instantiate(std::string_view path, Node* parent) {
  auto tmpl = Load<Template>(path);
  // Load has logged a parse error by now, but not a path that was simply not found.
  if (!tmpl) return nullptr;
  return Instantiate(*tmpl, parent);
}

// ---- asynchronous loads ----

std::shared_ptr<AsyncLoad> ResourceStore::LoadAsync(std::string_view path, ResourceKind kind) {
  auto op = std::make_shared<AsyncLoad>();
  op->path = std::string(path);
  op->kind = kind;
  // Without a running application the request counts as made in frame 0.
  op->requestedFrame = Application::HasCurrent() ? Application::Current().Time().frame : 0;
  pending_.push_back(op);
  return op;
}

// Loads on the calling thread whatever was requested before `frame`. A request made in frame 10 is
// kept back by CompleteAsync(10) and carried out by CompleteAsync(11), so it is not completed
// within its own frame.
void ResourceStore::CompleteAsync(std::int64_t frame) {
  if (pending_.empty()) return;
  std::vector<std::shared_ptr<AsyncLoad>> still;
  // The queue is moved out first, so a LoadAsync made while these loads run adds to an empty queue
  // and does not disturb the loop.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& op : pending) {
    if (op->requestedFrame >= frame) {
      still.push_back(op);
      continue;
    }
    op->result_ = Load(op->path, op->kind);
    // Set after a failed load as well: done with a null result means that it failed.
    op->done_ = true;
  }
  // New requests go behind those kept back, which preserves the order of asking.
  for (auto& op : pending_) still.push_back(op);
  pending_ = std::move(still);
}

}  // namespace engine
