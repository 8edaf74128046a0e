// Templates (.prefab.json): the fuzz input is one template, built with every component
// type the game registers, detached and then live in the scene for a few frames.
// Nested templates may name the shipped ones.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.hpp"
#include "engine/Object.hpp"
#include "engine/Ui.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Session session;
  engine::InstallUi(session.App());
  session.Memory().Put("Fuzz/Template", engine::ResourceKind::Template, fuzz::Bytes(data, size));
  auto& resources = session.App().Resources();
  auto tmpl = resources.Load<engine::Template>("Fuzz/Template");
  if (!tmpl) return 0;
  std::vector<engine::json::Issue> issues;
  auto detached = resources.BuildDetached(*tmpl, &issues);
  for (auto& issue : issues)
    if (issue.where.empty() || issue.what.empty()) fuzz::Fail("a template issue without its place");
  detached.reset();
  engine::Weak<engine::Node> node = resources.Instantiate(*tmpl);
  if (!node) return 0;
  session.Frames(3);
  if (node) node->Destroy();
  session.Frames(1);
  return 0;
}
