// Every file name the show's code spells out ("data\..." literals in driver/,
// display/ and parts/) names a generated file that the show's own reader for its
// kind accepts. The list comes from the sources, so a part that starts loading a
// new file is covered without editing this test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "scene/o3d_mesh.h"
#include "scene/scene.h"
#include "textures/image.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> ShowFileNames() {
    std::set<std::string> names;
    const std::regex literal(R"re("(data\\\\[A-Za-z0-9_\\.]+)")re");
    for (const char* folder : {"driver", "display", "parts"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(LOCKSTEP_SOURCE_DIR) / folder)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end;
                 ++it) {
                std::string name = (*it)[1];
                std::string plain;
                for (size_t i = 0; i < name.size(); ++i) {
                    plain += name[i];
                    if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\')
                        ++i;
                }
                names.insert(plain);
            }
        }
    }
    return names;
}

std::string Extension(const std::string& name) {
    return name.substr(name.rfind('.') + 1);
}

bool IsEightBitBitmap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[30] = {};
    in.read(header, sizeof header);
    return in && header[28] == 8 && header[29] == 0;
}

// Empty when the show's reader accepts the file; otherwise why not.
std::string ReadAsTheShowDoes(const std::string& name) {
    std::string path = platform::ResolveDataPath(name.c_str());
    if (path.empty())
        return "missing";
    std::string kind = Extension(name);
    if (kind == "jpg" || kind == "bmp" || kind == "tga") {
        Image image = {};
        HRESULT hr = kind == "jpg"   ? ReadJpeg(name.c_str(), &image)
                     : kind == "bmp" ? ReadBmp(name.c_str(), &image)
                                     : ReadTga(name.c_str(), &image);
        bool empty = image.width <= 0 || image.height <= 0;
        FreeImage(&image);
        if (FAILED(hr) || empty)
            return "refused by its picture reader";
        if (kind == "bmp" && IsEightBitBitmap(path)) {
            AlphaImage alpha = {};
            hr = ReadBmpAlpha(name.c_str(), &alpha);
            FreeImage(&alpha);
            if (FAILED(hr))
                return "refused as an alpha map";
        }
        return {};
    }
    if (kind == "o3d") {
        O3DMesh mesh = {};
        HRESULT hr = LoadO3D(name.c_str(), &mesh);
        bool empty = mesh.vertexCount == 0;
        FreeMesh(&mesh);
        return FAILED(hr) || empty ? "refused or empty" : "";
    }
    if (kind == "3ds") {
        Scene scene;
        return scene.Load(name.c_str()) == 0 ? "" : "refused by the scene reader";
    }
    return fs::file_size(path) > 0 ? "" : "empty";
}

TEST(ShowFiles, EveryNamedFileIsReadByItsReader) {
    std::set<std::string> names = ShowFileNames();
    // The show loads 86 files; a scan that finds far fewer has lost its way.
    ASSERT_GE(names.size(), 80u);
    for (const std::string& name : names)
        EXPECT_EQ(ReadAsTheShowDoes(name), "") << name;
}

}  // namespace
