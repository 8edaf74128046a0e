// Packs a folder of assets into asset bundles with their manifest.
//
//   bundle_pack SOURCE OUT [--main NAME]
//
// Every subfolder of SOURCE becomes the bundle of that name, holding the files
// below it under their resource paths (SOURCE/audio/Audio/SE/Click.wav is the
// resource "Audio/SE/Click" of the bundle "audio"). SOURCE/bundles.json may
// list what each bundle depends on: {"ui": ["audio"]}. The bundles and the
// main bundle NAME (default "Android"), which holds the manifest, are written
// into OUT. See docs/bundles.md.
#include <iostream>
#include <string>
#include <vector>

#include "framework/AssetBundle.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string mainName = "Android";
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--main" && i + 1 < args.size()) {
      mainName = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      paths.clear();
      break;
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2 || mainName.empty()) {
    std::cerr << "usage: bundle_pack SOURCE OUT [--main NAME]\n";
    return 2;
  }
  std::vector<std::string> errors, notes;
  bool ok = net::quillfen::PackBundles(paths[0], paths[1], mainName, &errors, &notes);
  for (const auto& n : notes) std::cout << "bundle_pack: " << n << "\n";
  for (const auto& e : errors) std::cerr << "bundle_pack: error: " << e << "\n";
  if (!ok) return 1;
  std::cout << "bundle_pack: wrote the bundles and the main bundle \"" << mainName << "\" into "
            << paths[1] << "\n";
  return 0;
}
