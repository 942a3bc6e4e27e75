// Reads the #include lines of every source file of the tree and the libraries
// each folder's CMakeLists.txt links, and holds them to the layer order: a folder
// includes and links only its own layer and those below it, only platform/
// reaches SDL and OpenGL, no header comes back to itself through the headers it
// includes, and no unit (a .cpp with its .h) through the units it includes. Each check first runs
// on small cases written here, so a check that cannot see a fault fails on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string path;  // as written between the quotes or brackets
    bool system = false;
};

// Source file (relative to the top of the tree) -> what it includes.
using IncludeMap = std::map<std::string, std::vector<Include>>;

// Which top folders each folder may include. A folder missing from the table is
// a fault of its own: a new layer is placed in the order deliberately.
const std::map<std::string, std::set<std::string>>& LayerTable() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"platform", {"platform"}},
        {"math", {"math", "platform"}},
        {"textures", {"textures", "platform"}},
        {"scene", {"scene", "math", "textures", "platform"}},
        {"display", {"display", "scene", "math", "textures", "platform"}},
        {"parts", {"parts", "display", "scene", "math", "textures", "platform"}},
        {"driver", {"driver", "parts", "display", "scene", "math", "textures", "platform"}},
        {"web", {"web", "driver", "platform"}},
        {"tools", {"tools", "platform"}},
        // Tests, benchmarks and fuzz targets stand outside the show and may
        // reach any layer (and the tests' shared doubles).
        {"tests",
         {"tests", "tools", "driver", "parts", "display", "scene", "math", "textures", "platform"}},
        {"bench",
         {"bench", "tests", "tools", "driver", "parts", "display", "scene", "math", "textures",
          "platform"}},
        {"fuzz",
         {"fuzz", "tests", "tools", "driver", "parts", "display", "scene", "math", "textures",
          "platform"}},
    };
    return table;
}

std::string TopFolder(const std::string& path) {
    const size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsMachineHeader(const std::string& path) {
    return path.rfind("SDL", 0) == 0 || path.rfind("epoxy/", 0) == 0 || path.rfind("GL/", 0) == 0;
}

// One line per include that runs up the layers, reaches the machine from outside
// the platform, or comes from a folder the table does not know.
std::vector<std::string> LayerFaults(const IncludeMap& files) {
    std::vector<std::string> faults;
    for (const auto& [file, includes] : files) {
        const std::string from = TopFolder(file);
        const auto allowed = LayerTable().find(from);
        if (allowed == LayerTable().end()) {
            faults.push_back(file + ": folder " + from + " has no place in the layer order");
            continue;
        }
        const bool mayReachMachine = from == "platform" || file.rfind("tests/platform/", 0) == 0;
        for (const Include& include : includes) {
            if (include.system) {
                if (IsMachineHeader(include.path) && !mayReachMachine)
                    faults.push_back(file + ": includes <" + include.path +
                                     ">, which only platform/ may");
                continue;
            }
            const std::string to = TopFolder(include.path);
            if (allowed->second.count(to) == 0)
                faults.push_back(file + ": includes \"" + include.path + "\", from " + to +
                                 "/, which " + from + "/ may not");
        }
    }
    return faults;
}

// Every circle of quoted includes between files of the map, each written as the
// files around it ("a.h -> b.h -> a.h").
std::vector<std::string> IncludeCircles(const IncludeMap& files) {
    enum Mark { kUnseen, kOnPath, kDone };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> circles;
    auto visit = [&](auto&& self, const std::string& file) -> void {
        marks[file] = kOnPath;
        path.push_back(file);
        const auto found = files.find(file);
        if (found != files.end())
            for (const Include& include : found->second) {
                if (include.system || files.count(include.path) == 0)
                    continue;
                const Mark mark = marks[include.path];
                if (mark == kOnPath) {
                    std::string circle;
                    for (auto at = std::find(path.begin(), path.end(), include.path);
                         at != path.end(); ++at)
                        circle += *at + " -> ";
                    circles.push_back(circle + include.path);
                } else if (mark == kUnseen) {
                    self(self, include.path);
                }
            }
        path.pop_back();
        marks[file] = kDone;
    };
    for (const auto& entry : files)
        if (marks[entry.first] == kUnseen)
            visit(visit, entry.first);
    return circles;
}

// The unit a file belongs to: its path without the extension, so that a .cpp
// and its .h are one unit; a part's <part>_internal.h is the part's too.
std::string UnitOf(const std::string& file) {
    std::string unit = file.substr(0, file.rfind('.'));
    const std::string internal = "_internal";
    if (unit.size() > internal.size() &&
        unit.compare(unit.size() - internal.size(), internal.size(), internal) == 0)
        unit.erase(unit.size() - internal.size());
    return unit;
}

// The files' includes as includes between units: a unit includes what any of its
// files includes, itself left out.
IncludeMap Units(const IncludeMap& files) {
    IncludeMap units;
    for (const auto& [file, includes] : files) {
        std::vector<Include>& out = units[UnitOf(file)];
        for (const Include& include : includes) {
            if (include.system || files.count(include.path) == 0)
                continue;
            const std::string to = UnitOf(include.path);
            if (to != UnitOf(file) && std::none_of(out.begin(), out.end(),
                                                   [&](const Include& i) { return i.path == to; }))
                out.push_back({to, false});
        }
    }
    return units;
}

// The one folder whose units still include each other in a circle: the scene's
// objects and nodes reach back into the scene that holds them. Every other
// folder is held to none.
bool MayHoldUnitCircles(const std::string& circle) {
    return circle.rfind("scene/", 0) == 0;
}

// Quoted paths as the compiler finds them: beside the including file first,
// then from the top of the tree; either way written from the top.
std::vector<Include> ReadIncludes(const fs::path& top, const fs::path& file) {
    static const std::regex line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> includes;
    std::ifstream in(file);
    std::string text;
    std::smatch match;
    while (std::getline(in, text)) {
        if (!std::regex_search(text, match, line))
            continue;
        Include include{match[2].str(), match[1].str() == "<"};
        const fs::path beside = file.parent_path() / include.path;
        if (!include.system && fs::exists(beside))
            include.path = fs::relative(beside, top).lexically_normal().generic_string();
        includes.push_back(include);
    }
    return includes;
}

// Every .h and .cpp under the top folders of the tree; build folders (they hold a
// CMakeCache.txt) and hidden folders are not the tree.
IncludeMap ReadTree(const fs::path& top) {
    IncludeMap files;
    for (const fs::directory_entry& folder : fs::directory_iterator(top)) {
        const std::string name = folder.path().filename().string();
        if (!folder.is_directory() || name[0] == '.' ||
            fs::exists(folder.path() / "CMakeCache.txt"))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
                files[fs::relative(entry.path(), top).generic_string()] =
                    ReadIncludes(top, entry.path());
        }
    }
    return files;
}

// The folder a library of the tree is built from: lockstep_<folder>, but for the
// declarations-only platform library and the content writers.
std::string LibraryFolder(const std::string& library) {
    if (library == "lockstep_platform_types")
        return "platform";
    if (library == "lockstep_writers")
        return "tools";
    return library.substr(std::string("lockstep_").size());
}

// One line per library of the tree that links a library its folder may not
// include; libraries from outside the tree (SDL, PNG::PNG, ...) are not judged.
std::vector<std::string> LinkFaults(const std::string& cmakeText) {
    static const std::regex module(
        R"(lockstep_module\(\s*(\w+)\s+DIRS\s+([\w/]+)[^)]*?DEPS([^)]*)\))");
    static const std::regex library(R"(lockstep_\w+)");
    std::vector<std::string> faults;
    for (auto m = std::sregex_iterator(cmakeText.begin(), cmakeText.end(), module);
         m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1].str();
        const std::string from = TopFolder((*m)[2].str() + "/");
        const auto allowed = LayerTable().find(from);
        const std::string deps = (*m)[3].str();
        for (auto d = std::sregex_iterator(deps.begin(), deps.end(), library);
             d != std::sregex_iterator(); ++d) {
            const std::string dep = d->str();
            if (allowed == LayerTable().end() || allowed->second.count(LibraryFolder(dep)) == 0)
                faults.push_back(name + " (" + from + "/) links " + dep);
        }
    }
    return faults;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Include Quoted(const std::string& path) {
    return {path, false};
}

TEST(LayerCheck, FindsEveryIncludeThatRunsUpOrLeavesTheOrder) {
    const struct {
        const char* file;
        Include include;
        bool fault;
    } cases[] = {
        {"parts/tunnel.cpp", Quoted("display/draw_helpers.h"), false},
        {"parts/show_parts.h", Quoted("driver/frame_info.h"), true},
        {"display/display.cpp", Quoted("parts/show_parts.h"), true},
        {"scene/scene.cpp", Quoted("textures/texture_registry.h"), false},
        {"textures/texture_registry.cpp", Quoted("scene/scene.h"), true},
        {"math/matrix.h", Quoted("platform/d3dtypes.h"), false},
        {"platform/device.h", Quoted("math/matrix.h"), true},
        {"tools/writers/picture.h", Quoted("parts/show_parts.h"), true},
        {"tests/driver/run_test.cpp", Quoted("driver/driver.h"), false},
        {"show/show.cpp", Quoted("platform/d3d7.h"), true},
        {"platform/gl_context.h", {"epoxy/gl.h", true}, false},
        {"tests/platform/sound_test.cpp", {"SDL_mixer.h", true}, false},
        {"display/display.cpp", {"SDL.h", true}, true},
        {"parts/lattice.cpp", {"GL/gl.h", true}, true},
        {"driver/driver.cpp", {"filesystem", true}, false},
    };
    for (const auto& c : cases) {
        const IncludeMap files = {{c.file, {c.include}}};
        EXPECT_EQ(LayerFaults(files).size(), c.fault ? 1u : 0u)
            << c.file << " including " << c.include.path;
    }
}

TEST(LayerCheck, FindsCirclesBetweenFilesAndOnlyThose) {
    const IncludeMap circle = {
        {"scene/a.h", {Quoted("scene/b.h")}},
        {"scene/b.h", {Quoted("scene/c.h")}},
        {"scene/c.h", {Quoted("scene/a.h")}},
        {"scene/a.cpp", {Quoted("scene/a.h")}},
    };
    const std::vector<std::string> found = IncludeCircles(circle);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "scene/a.h -> scene/b.h -> scene/c.h -> scene/a.h");

    // Two files reaching one header by two ways is no circle.
    const IncludeMap diamond = {
        {"scene/a.h", {Quoted("scene/b.h"), Quoted("scene/c.h")}},
        {"scene/b.h", {Quoted("scene/d.h")}},
        {"scene/c.h", {Quoted("scene/d.h")}},
        {"scene/d.h", {Quoted("math/vector.h")}},
    };
    EXPECT_TRUE(IncludeCircles(diamond).empty());
}

TEST(LayerCheck, FindsCirclesBetweenUnitsThatNoFileCircleShows) {
    // No header includes itself back, yet a.cpp needs b.h and b.cpp needs a.h:
    // the two units cannot be built or read one before the other.
    const IncludeMap twoWays = {
        {"platform/a.h", {}},
        {"platform/a.cpp", {Quoted("platform/a.h"), Quoted("platform/b.h")}},
        {"platform/b.h", {}},
        {"platform/b.cpp", {Quoted("platform/b.h"), Quoted("platform/a.h")}},
    };
    EXPECT_TRUE(IncludeCircles(twoWays).empty());
    const std::vector<std::string> found = IncludeCircles(Units(twoWays));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "platform/a -> platform/b -> platform/a");

    // A part's internal header is the part's own; a chain one way is no circle.
    const IncludeMap oneWay = {
        {"parts/tunnel.cpp", {Quoted("parts/tunnel_internal.h")}},
        {"parts/tunnel_internal.h", {Quoted("parts/tunnel_schedule.h")}},
        {"parts/tunnel_schedule.cpp", {Quoted("parts/tunnel_schedule.h")}},
        {"parts/tunnel_schedule.h", {}},
    };
    EXPECT_TRUE(IncludeCircles(Units(oneWay)).empty());
    EXPECT_EQ(Units(oneWay).count("parts/tunnel_internal"), 0u);
}

TEST(LayerCheck, FindsLibrariesThatLinkUpTheLayers) {
    const struct {
        const char* cmake;
        size_t faults;
    } cases[] = {
        {"lockstep_module(lockstep_parts DIRS parts\n  DEPS lockstep_display lockstep_math)", 0},
        {"lockstep_module(lockstep_display DIRS display DEPS lockstep_parts lockstep_platform)", 1},
        {"lockstep_module(lockstep_math DIRS math DEPS lockstep_platform_types)", 0},
        {"lockstep_module(lockstep_writers DIRS tools/writers DEPS lockstep_platform_types "
         "JPEG::JPEG)",
         0},
        {"lockstep_module(lockstep_scene DIRS scene DEPS lockstep_driver lockstep_parts)", 2},
        {"lockstep_module(lockstep_show DIRS show DEPS lockstep_platform)", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkFaults(c.cmake).size(), c.faults) << c.cmake;
}

TEST(LayerCheck, ReadsIncludesAsTheCompilerDoes) {
    const fs::path folder =
        fs::temp_directory_path() / ("lockstep-layers-" + std::to_string(::getpid()));
    fs::create_directories(folder / "parts");
    {
        std::ofstream out(folder / "parts" / "a.cpp");
        out << "// #include \"driver/not_this.h\" is a comment\n"
               "#include \"parts/a.h\"\n"
               "  #  include <SDL.h>\n"
               "#include\"driver/driver.h\"\n"
               "#include \"a.h\"\n";
        std::ofstream(folder / "parts" / "a.h") << "#pragma once\n";
    }
    const IncludeMap files = ReadTree(fs::canonical(folder));
    fs::remove_all(folder);
    ASSERT_EQ(files.count("parts/a.cpp"), 1u);
    const std::vector<Include>& includes = files.at("parts/a.cpp");
    ASSERT_EQ(includes.size(), 4u);
    EXPECT_EQ(includes[0].path, "parts/a.h");
    EXPECT_TRUE(includes[1].system);
    EXPECT_EQ(includes[1].path, "SDL.h");
    EXPECT_EQ(includes[2].path, "driver/driver.h");
    EXPECT_EQ(includes[3].path, "parts/a.h") << "found beside the including file";
    EXPECT_EQ(LayerFaults(files).size(), 2u);
}

TEST(LayerCheck, TheTreeKeepsTheLayerOrderAndHasNoIncludeCircle) {
    const IncludeMap files = ReadTree(fs::canonical(LOCKSTEP_SOURCE_DIR));
    ASSERT_GT(files.size(), 100u) << "the tree was not found at " << LOCKSTEP_SOURCE_DIR;
    ASSERT_GT(files.count("parts/show_parts.h"), 0u);
    for (const std::string& fault : LayerFaults(files))
        ADD_FAILURE() << fault;
    for (const std::string& circle : IncludeCircles(files))
        ADD_FAILURE() << "include circle: " << circle;
    for (const std::string& circle : IncludeCircles(Units(files)))
        if (!MayHoldUnitCircles(circle))
            ADD_FAILURE() << "unit circle: " << circle;
}

TEST(LayerCheck, EveryLibraryLinksOnlyTheLayersBelowIt) {
    const fs::path top = fs::canonical(LOCKSTEP_SOURCE_DIR);
    const std::regex call("lockstep_module\\(");
    int libraries = 0;
    for (const char* folder :
         {"platform", "math", "textures", "scene", "display", "parts", "driver", "tools"}) {
        const std::string text = ReadText(top / folder / "CMakeLists.txt");
        libraries += static_cast<int>(std::distance(
            std::sregex_iterator(text.begin(), text.end(), call), std::sregex_iterator()));
        for (const std::string& fault : LinkFaults(text))
            ADD_FAILURE() << folder << "/CMakeLists.txt: " << fault;
    }
    EXPECT_EQ(libraries, 8) << "one library per layer folder and the writers";
}

}  // namespace
