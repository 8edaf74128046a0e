// The template and media half of the data check: a template and every template it
// nests are there, can be read, nest no loop and name components, pictures,
// materials, clips and texts that exist; every picture and sound file can be drawn
// or played. Findings go to DataReport. The table half is in DataValidator.cpp.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Json.hpp"
#include "engine/Resources.hpp"

// How deep templates and their children are followed.
constexpr int kMaxTemplateDepth = 16;

// Whether `path` names a resource of `kind` under the resource root.
bool ResourceExists(std::string_view path, engine::ResourceKind kind);

class TemplateChecks {
 public:
  // The languages whose string table has no text for a key (LocalText keys).
  using MissingText = std::function<std::vector<std::string>(const std::string& key)>;
  explicit TemplateChecks(MissingText missingText) : missingText_(std::move(missingText)) {}

  // Checks the template at `path` and, once each, every template it nests. Templates
  // that nest themselves, directly or through others, are an error.
  void CheckTree(const std::string& path);
  // Run by --validate-data only (a start does not need it every time): every
  // template under Prefab/ and Scene/, whose nodes' pictures, materials, clips and
  // nested templates must exist, what building each finds, and every media file.
  void CheckAll();

 private:
  void CheckTree(const std::string& path, std::vector<std::string>& stack);
  void CheckNode(const std::string& file, const engine::json::Value& node,
                 const std::string& parent, int depth);
  void CheckFields(const std::string& path);
  void CheckMedia();
  static void CollectNested(const engine::json::Value& node, std::vector<std::string>& out,
                            int depth);

  MissingText missingText_;
  std::set<std::string> checked_;
  std::set<std::string> reportedFields_;
};
