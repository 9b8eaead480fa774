// The engine's layers depend downward: a source or header includes only its
// own layer and the layers below it, and no file reaches itself through its
// includes. Read from the sources, so a new include that breaks either shows
// here at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::engine {
namespace {

namespace fs = std::filesystem;

// The layers from the bottom up. The solvers sit below the mesh and the model,
// so they include nothing of either.
const std::vector<std::string> kLayerOrder = {"common", "linear_algebra", "mesh", "model", "finite_elements"};

// Where the layered files live, relative to engine/: private sources and
// headers, and the public headers (generated ones included, by their path).
const std::string kSourceRoot = "src/";
const std::string kPublicRoot = "include/korvel/engine/";

// File (relative to engine/) to its text.
using SourceTree = std::map<std::string, std::string>;
// File to the files it includes (each relative to engine/).
using IncludeGraph = std::map<std::string, std::vector<std::string>>;

struct ReadGraph {
  IncludeGraph graph;
  std::vector<std::string> unplaced;  // "file -> include" the rule cannot place
};

std::optional<std::size_t> layerRank(const std::string& path) {
  for (const std::string& root : {kSourceRoot, kPublicRoot}) {
    if (!path.starts_with(root)) continue;
    const std::string rest = path.substr(root.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto found = std::find(kLayerOrder.begin(), kLayerOrder.end(), rest.substr(0, slash));
    if (found == kLayerOrder.end()) return std::nullopt;
    return static_cast<std::size_t>(found - kLayerOrder.begin());
  }
  return std::nullopt;
}

/** The quoted includes of a text, line by line; a commented-out include does not count. */
std::vector<std::string> quotedIncludes(const std::string& text) {
  static const std::regex kInclude(R"re(^[ \t]*#[ \t]*include[ \t]*"([^"]+)")re");
  std::vector<std::string> specs;
  std::istringstream lines(text);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, kInclude)) specs.push_back(match[1].str());
  }
  return specs;
}

bool includes(const IncludeGraph& graph, const std::string& file, const std::string& target) {
  const auto found = graph.find(file);
  return found != graph.end() && std::ranges::find(found->second, target) != found->second.end();
}

// An include resolves as the compiler finds it: beside the including file,
// then under the public headers' root (where the generated headers also sit,
// so their path alone names their layer), then under src.
std::optional<std::string> resolve(const SourceTree& tree, const std::string& file, const std::string& spec) {
  const std::string beside = (fs::path(file).parent_path() / spec).lexically_normal().generic_string();
  if (tree.contains(beside)) return beside;
  if (spec.starts_with("korvel/engine/")) return "include/" + spec;
  if (tree.contains(kSourceRoot + spec)) return kSourceRoot + spec;
  return std::nullopt;
}

ReadGraph includeGraph(const SourceTree& tree) {
  ReadGraph read;
  for (const auto& [file, text] : tree) {
    std::vector<std::string>& targets = read.graph[file];
    if (!layerRank(file)) read.unplaced.push_back(file + " (in no layer)");
    for (const std::string& spec : quotedIncludes(text)) {
      const auto target = resolve(tree, file, spec);
      if (target && layerRank(*target)) {
        targets.push_back(*target);
      } else {
        read.unplaced.push_back(file + " -> " + spec);
      }
    }
  }
  return read;
}

/** Every include that reaches a layer above its own, as "file -> target". */
std::vector<std::string> upwardIncludes(const IncludeGraph& graph) {
  std::vector<std::string> upward;
  for (const auto& [file, targets] : graph) {
    const auto own = layerRank(file);
    for (const std::string& target : targets) {
      const auto reached = layerRank(target);
      if (own && reached && *reached > *own) upward.push_back(file + " -> " + target);
    }
  }
  return upward;
}

std::vector<std::string> findCycle(const IncludeGraph& graph) {
  enum class State { Open, Done };
  std::map<std::string, State> state;
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  const auto visit = [&](const auto& self, const std::string& node) -> bool {
    if (const auto seen = state.find(node); seen != state.end()) {
      if (seen->second == State::Done) return false;
      cycle.assign(std::find(path.begin(), path.end(), node), path.end());
      cycle.push_back(node);
      return true;
    }
    state[node] = State::Open;
    path.push_back(node);
    if (const auto next = graph.find(node); next != graph.end()) {
      for (const std::string& target : next->second) {
        if (graph.contains(target) && self(self, target)) return true;
      }
    }
    path.pop_back();
    state[node] = State::Done;
    return false;
  };
  for (const auto& entry : graph) {
    if (visit(visit, entry.first)) return cycle;
  }
  return {};
}

SourceTree readEngineSources() {
  const fs::path engine = fs::path(KORVEL_SOURCE_DIR) / "engine";
  SourceTree tree;
  for (const std::string& root : {kSourceRoot, kPublicRoot}) {
    for (const auto& entry : fs::recursive_directory_iterator(engine / root)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      tree[fs::relative(entry.path(), engine).generic_string()] = text.str();
    }
  }
  return tree;
}

TEST(IncludeLayers, TheEngineIncludesOnlyItsOwnLayerAndThoseBelow) {
  const ReadGraph read = includeGraph(readEngineSources());
  // Read from the sources: a solver's own header and a mesh record below it.
  EXPECT_TRUE(
      includes(read.graph, "src/linear_algebra/ldlt.cpp", "include/korvel/engine/linear_algebra/ldlt.hpp"));
  EXPECT_TRUE(includes(read.graph, "include/korvel/engine/model/calc_records.hpp",
                       "include/korvel/engine/mesh/mesh_types.hpp"));

  EXPECT_EQ(read.unplaced, std::vector<std::string>{});
  EXPECT_EQ(upwardIncludes(read.graph), std::vector<std::string>{});
  EXPECT_EQ(findCycle(read.graph), std::vector<std::string>{});
}

TEST(IncludeLayers, ReadsEveryFormOfAnInclude) {
  const SourceTree tree = {
      {"src/mesh/cdt.cpp",
       "#include \"korvel/engine/mesh/cdt.hpp\"\n"
       "  #  include \"common/expansion.hpp\"\n"
       "#include \"local.hpp\"\n"
       "#include <vector>\n"
       "// #include \"korvel/engine/model/commented.hpp\"\n"},
      {"src/mesh/local.hpp", ""},
      {"src/common/expansion.hpp", ""},
  };
  EXPECT_EQ(includeGraph(tree).graph.at("src/mesh/cdt.cpp"),
            (std::vector<std::string>{"include/korvel/engine/mesh/cdt.hpp", "src/common/expansion.hpp",
                                      "src/mesh/local.hpp"}));
}

TEST(IncludeLayers, NamesWhatBreaksTheRule) {
  struct Case {
    const char* what;
    SourceTree tree;
    std::vector<std::string> upward;
    std::vector<std::string> unplaced;
  };
  const std::vector<Case> cases = {
      {"a solver including a model check",
       {{"src/linear_algebra/cg.cpp", "#include \"model/model_checks.hpp\"\n"},
        {"src/model/model_checks.hpp", ""}},
       {"src/linear_algebra/cg.cpp -> src/model/model_checks.hpp"},
       {}},
      {"a public header including a generated header of a higher layer",
       {{"include/korvel/engine/mesh/cdt.hpp", "#include \"korvel/engine/model/condition_types.hpp\"\n"}},
       {"include/korvel/engine/mesh/cdt.hpp -> include/korvel/engine/model/condition_types.hpp"},
       {}},
      {"includes downward and within a layer",
       {{"src/finite_elements/assembly.cpp",
         "#include \"korvel/engine/linear_algebra/row_map.hpp\"\n#include \"model/boundary_term.hpp\"\n"
         "#include \"element_geometry.hpp\"\n"},
        {"src/model/boundary_term.hpp", ""},
        {"src/finite_elements/element_geometry.hpp", ""}},
       {},
       {}},
      {"a file outside the layers and an include that resolves nowhere",
       {{"src/loose.cpp", ""}, {"src/mesh/cdt.cpp", "#include \"missing.hpp\"\n"}},
       {},
       {"src/loose.cpp (in no layer)", "src/mesh/cdt.cpp -> missing.hpp"}},
  };
  for (const Case& c : cases) {
    const ReadGraph read = includeGraph(c.tree);
    EXPECT_EQ(upwardIncludes(read.graph), c.upward) << c.what;
    EXPECT_EQ(read.unplaced, c.unplaced) << c.what;
  }
}

TEST(IncludeLayers, FindsACircleWhereThereIsOne) {
  const IncludeGraph circular = {
      {"src/mesh/a.hpp", {"src/mesh/b.hpp"}},
      {"src/mesh/b.hpp", {"src/mesh/c.hpp"}},
      {"src/mesh/c.hpp", {"src/mesh/a.hpp"}},
  };
  EXPECT_EQ(findCycle(circular), (std::vector<std::string>{"src/mesh/a.hpp", "src/mesh/b.hpp",
                                                           "src/mesh/c.hpp", "src/mesh/a.hpp"}));
  const IncludeGraph diamond = {
      {"src/mesh/a.hpp", {"src/mesh/b.hpp", "src/mesh/c.hpp"}},
      {"src/mesh/b.hpp", {"src/mesh/d.hpp"}},
      {"src/mesh/c.hpp", {"src/mesh/d.hpp"}},
  };
  EXPECT_EQ(findCycle(diamond), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvel::engine
