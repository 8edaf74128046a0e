/*
 * Walks template JSON trees and media files and turns what it finds into DataReport entries. A
 * full run goes in three passes: the templates' references, then what a trial build of each
 * template reports, then the media files. The reference pass recurses through nested templates,
 * checking a template's own nodes before descending into the ones it names. Two sets last as long
 * as the object: checked_ keeps a template from being examined twice, and reportedFields_ keeps a
 * build finding from being added twice.
 */
#include "data/TemplateChecks.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "data/DataReport.hpp"
#include "engine/Application.hpp"
#include "engine/ComponentRegistry.hpp"

// An empty path is answered with false without asking the resource store.
bool ResourceExists(std::string_view path, engine::ResourceKind kind) {
  return !path.empty() && engine::Resources().Locate(path, kind).has_value();
}

// Run by --validate-data only (a start does not need it every time): every
// template under Prefab/ and Scene/, whose nodes' pictures, materials, clips and
// nested templates must exist. A missing picture or material
// leaves a blank (a warning, as for the tables' pictures); a missing template
// or clip set breaks the screen that uses it (an error).
void TemplateChecks::CheckAll() {
  const std::filesystem::path& root = engine::Resources().Root();
  std::vector<std::string> paths;
  for (const char* folder : {"Prefab", "Scene"}) {
    std::error_code ec;
    // With the error_code overloads a folder that is absent or cannot be read ends the loop
    // instead of throwing, so it simply adds no paths.
    for (auto it = std::filesystem::recursive_directory_iterator(root / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Resource paths are relative to the root, use forward slashes and carry no extension:
      // "Prefab/UI/Badge.prefab.json" is kept as "Prefab/UI/Badge".
      std::string file = it->path().lexically_relative(root).generic_string();
      constexpr std::string_view kSuffix = ".prefab.json";
      if (it->is_regular_file(ec) && file.size() > kSuffix.size() && file.ends_with(kSuffix))
        paths.push_back(file.substr(0, file.size() - kSuffix.size()));
    }
  }
  // Directory iteration has no fixed order; sorting gives the findings the same order on every
  // run.
  std::sort(paths.begin(), paths.end());
  for (auto& path : paths) CheckTree(path);
  // Runs after the whole tree pass, because CheckFields stays silent on templates that do not load
  // and relies on CheckTree having reported them.
  for (auto& path : paths) CheckFields(path);
  CheckMedia();
}

// Builds the template, without adding it to the scene, and reports what building it
// found: fields of the wrong type, node references that lead nowhere, malformed nodes.
// The findings of the checks above (missing or self-including templates, unknown
// components) are not repeated.
void TemplateChecks::CheckFields(const std::string& path) {
  auto tmpl = engine::Resources().Load<engine::Template>(path);
  if (!tmpl) return;
  std::vector<engine::json::Issue> issues;
  (void)engine::Resources().BuildDetached(*tmpl, &issues);
  for (auto& issue : issues) {
    // Matches on the wording of the build messages, so these three texts must change together with
    // the ones the build writes; otherwise the same problem shows up twice.
    if (issue.what.starts_with("unknown component type") || issue.what.starts_with("no template") ||
        issue.what.ends_with("includes itself"))
      continue;
    // "File.prefab.json > node.components[0] (Type).field": the file, then the place.
    std::string file = path + ".prefab.json";
    std::string place = issue.where;
    // The issue may lie in a nested template, which is then the file to name. In "Box.prefab.json
    // > root.name" the separator is at 15, so the file is the first 15 characters and the place
    // starts at 18. Without a separator the template being built is named.
    if (auto cut = place.find(" > "); cut != std::string::npos) {
      file = place.substr(0, cut);
      place = place.substr(cut + 3);
    }
    // A nested template is built again inside each template that uses it, so the same finding can
    // come back many times; only its first appearance is added.
    if (!reportedFields_.insert(file + "\n" + place + "\n" + issue.what).second) continue;
    DataReport::Instance().Add({file, "", place, issue.what, DataSeverity::Error});
  }
}

// Every picture and sound file under the resource root can be drawn or played.
void TemplateChecks::CheckMedia() {
  const std::filesystem::path& root = engine::Resources().Root();
  std::vector<std::pair<std::string, std::string>> problems;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string ext = it->path().extension().string();
    // Lower-cased so that ".PNG" counts as ".png". The unsigned char parameter matters: tolower is
    // undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".png" && ext != ".svg" && ext != ".ogg" && ext != ".wav") continue;
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to what was really read, so a 300-byte file is judged on 300 bytes and not
    // on zero padding. At most the first 65536 bytes of a file are looked at.
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::string problem = engine::MediaProblem(head, ext);
    if (!problem.empty())
      problems.emplace_back(it->path().lexically_relative(root).generic_string(), problem);
  }
  std::sort(problems.begin(), problems.end());
  for (auto& [file, problem] : problems)
    DataReport::Instance().Add({file, "", "", problem, DataSeverity::Error});
}

// Starts with an empty chain of ancestors, while checked_ carries over from earlier calls: a
// template already examined returns at once.
void TemplateChecks::CheckTree(const std::string& path) {
  std::vector<std::string> stack;
  CheckTree(path, stack);
}

void TemplateChecks::CheckTree(const std::string& path, std::vector<std::string>& stack) {
  const std::string file = path + ".prefab.json";
  // Must come before the checked_ test, since each template on the stack is already in checked_
  // and a loop would otherwise pass unnoticed. If A nests B and B nests A, the stack is A, B when
  // A comes up again, and the error goes to B's file with the chain "A > B > A".
  if (std::find(stack.begin(), stack.end(), path) != stack.end()) {
    std::string chain;
    for (auto& p : stack) chain += p + " > ";
    DataReport::Instance().Add({stack.back() + ".prefab.json", "", "",
                                "the templates include one another: " + chain + path,
                                DataSeverity::Error});
    return;
  }
  // Entered before the existence and load tests, so a missing or unreadable template is also
  // reported just once.
  if (!checked_.insert(path).second) return;
  if (!ResourceExists(path, engine::ResourceKind::Template)) {
    DataReport::Instance().Add({file, "", "", "the template is missing", DataSeverity::Error});
    return;
  }
  auto tmpl = engine::Resources().Load<engine::Template>(path);
  if (!tmpl) {
    DataReport::Instance().Add(
        {file, "", "", "the template cannot be read (see the log)", DataSeverity::Error});
    return;
  }
  CheckNode(file, tmpl->Tree(), "", 0);
  std::vector<std::string> nested;
  CollectNested(tmpl->Tree(), nested, 0);
  // The stack holds only the templates between the starting one and this one. The matching pop
  // lets two siblings nest the same template without it counting as a loop.
  stack.push_back(path);
  // Missing nested templates are skipped here because CheckNode has already reported them at the
  // node that names them.
  for (auto& n : nested)
    if (ResourceExists(n, engine::ResourceKind::Template)) CheckTree(n, stack);
  stack.pop_back();
}

// Gathers names in document order, parent before children, and keeps repeats; CheckTree drops
// those through checked_. The root has depth 0, so nodes down to depth 16 are followed.
void TemplateChecks::CollectNested(const engine::json::Value& node, std::vector<std::string>& out,
                                   int depth) {
  if (!node.is_object() || depth > kMaxTemplateDepth) return;
  if (const auto* nested = engine::json::FindMember(node, "template");
      nested && nested->is_string() && !nested->get<std::string>().empty())
    out.push_back(nested->get<std::string>());
  if (const auto* children = engine::json::FindMember(node, "children");
      children && children->is_array())
    for (auto& child : *children) CollectNested(child, out, depth + 1);
}

void TemplateChecks::CheckNode(const std::string& file, const engine::json::Value& node,
                               const std::string& parent, int depth) {
  if (!node.is_object() || depth > kMaxTemplateDepth) return;
  std::string name = "?";
  if (const auto* n = engine::json::FindMember(node, "name"); n && n->is_string())
    name = n->get<std::string>();
  // The place in a finding is the chain of node names, such as "Panel/?/Icon" when the middle node
  // has no name string.
  const std::string at = parent.empty() ? name : parent + "/" + name;
  // Reports only a non-empty string that names nothing. An absent, empty or non-string value
  // passes silently, as a reference is optional here.
  auto need = [&](const engine::json::Value* value, std::string_view field,
                  engine::ResourceKind kind, DataSeverity severity) {
    if (!value || !value->is_string() || value->get<std::string>().empty()) return;
    const std::string ref = value->get<std::string>();
    if (ResourceExists(ref, kind)) return;
    DataReport::Instance().Add(
        {file, "", "node " + at + ": " + std::string(field),
         "names no " + std::string(engine::KindName(kind)) + " resource \"" + ref + "\"",
         severity});
  };
  using K = engine::ResourceKind;
  need(engine::json::FindMember(node, "template"), "template", K::Template, DataSeverity::Error);
  if (const auto* comps = engine::json::FindMember(node, "components"); comps && comps->is_array())
    for (auto& c : *comps) {
      if (const auto* type = engine::json::FindMember(c, "type");
          type && type->is_string() &&
          !engine::ComponentRegistry::Global().Has(type->get<std::string>()))
        DataReport::Instance().Add({file, "", "node " + at + ": components",
                                    "unknown component \"" + type->get<std::string>() + "\"",
                                    DataSeverity::Error});
      need(engine::json::FindMember(c, "sprite"), "sprite", K::Sprite, DataSeverity::Warning);
      need(engine::json::FindMember(c, "material"), "material", K::Material, DataSeverity::Warning);
      need(engine::json::FindMember(c, "clips"), "clips", K::Animation, DataSeverity::Error);
      const auto* type = engine::json::FindMember(c, "type");
      if (type && type->is_string() && type->get<std::string>() == "LocalText") {
        const auto* key = engine::json::FindMember(c, "key");
        // A key that is absent or not a string is looked up as empty text, and each language
        // returned for it becomes its own error.
        std::string k = key && key->is_string() ? key->get<std::string>() : "";
        for (auto& language : missingText_(k))
          DataReport::Instance().Add(
              {file, "", "node " + at + ": LocalText.key",
               "the string table \"" + language + "\" has no text \"" + k + "\"",
               DataSeverity::Error});
      }
    }
  // Children share this file name but extend the node path, and the depth limit stops the
  // recursion just as in CollectNested.
  if (const auto* children = engine::json::FindMember(node, "children");
      children && children->is_array())
    for (auto& child : *children) CheckNode(file, child, at, depth + 1);
}
