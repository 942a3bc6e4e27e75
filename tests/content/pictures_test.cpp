// The generated pictures: every file the show loads exists, decodes the way the
// show's readers need it (3-component JPEG, 24-bit or 8-bit grey-ramp bitmap), has
// the size its use calls for, and is designed for how it is blended. The last
// test runs the whole generator again and compares every file byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_codec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path DataDir() {
    const char* dir = std::getenv("LOCKSTEP_DATA");
    return dir ? fs::path(dir) : fs::path("data");
}

// "data\textures\x.jpg" as the show names it, to the file under the data folder.
fs::path OnDisk(const std::string& showPath) {
    std::string rest = showPath.substr(std::string("data\\").size());
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return DataDir() / rest;
}

// A decoded picture: 1 channel (alpha map) or 3 (red, green, blue), top row first.
struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
    int At(int x, int y, int c = 0) const {
        return samples[(static_cast<size_t>(y) * width + x) * channels + c];
    }
    int Brightest(int x, int y) const {
        int m = 0;
        for (int c = 0; c < channels; ++c)
            m = std::max(m, At(x, y, c));
        return m;
    }
};

// A bitmap the way the show reads it: 54-byte header, 24 bits, or 8 bits with
// the grey ramp (then the samples are the raw indices). Fails the test otherwise.
Decoded DecodeBmp(const Bytes& b) {
    Decoded d;
    EXPECT_EQ(writers::GetLe16(b, 0), 0x4D42);
    EXPECT_EQ(writers::GetLe32(b, 14), 40u) << "information header size";
    EXPECT_EQ(writers::GetLe16(b, 26), 1u) << "planes";
    EXPECT_EQ(writers::GetLe32(b, 30), 0u) << "compression";
    const int bits = writers::GetLe16(b, 28);
    d.width = static_cast<int>(writers::GetLe32(b, 18));
    d.height = static_cast<int>(writers::GetLe32(b, 22));
    if ((bits != 24 && bits != 8) || d.width <= 0 || d.height <= 0 || d.width > 4096 ||
        d.height > 4096) {
        ADD_FAILURE() << "unexpected bitmap: " << bits << " bits, " << d.width << " x " << d.height;
        return {};
    }
    if (bits == 8) {
        for (uint32_t i = 0; i < 256; ++i)
            EXPECT_EQ(writers::GetLe32(b, 54 + 4 * i), i * 0x010101u) << "grey ramp entry " << i;
    }
    d.channels = bits == 24 ? 3 : 1;
    const size_t row = (static_cast<size_t>(d.width) * bits + 31) / 32 * 4;
    const size_t offset = writers::GetLe32(b, 10);
    if (offset > b.size() || (b.size() - offset) / row < static_cast<size_t>(d.height)) {
        ADD_FAILURE() << "rows run past the end of the file";
        return {};
    }
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* stored = &b[offset + row * (d.height - 1 - y)];
        for (int x = 0; x < d.width; ++x)
            for (int c = 0; c < d.channels; ++c)  // blue, green, red on disk
                d.samples.push_back(stored[x * d.channels + (d.channels - 1 - c)]);
    }
    return d;
}

Decoded DecodeJpeg(const Bytes& file) {
    writers::DecodedJpeg j;
    std::string message;
    EXPECT_TRUE(writers::DecompressJpeg(file, &j, &message)) << message;
    return {j.width, j.height, j.components, j.samples};
}

Decoded Load(const std::string& showPath) {
    const fs::path path = OnDisk(showPath);
    if (!fs::exists(path)) {
        ADD_FAILURE() << "missing " << path;
        return {};
    }
    const Bytes bytes = writers::ReadFileBytes(path);
    return path.extension() == ".bmp" ? DecodeBmp(bytes) : DecodeJpeg(bytes);
}

enum class Kind { Colour, Alpha };
enum class Size { Texture, FullScreen, Drawn };

struct Expected {
    const char* path;
    Kind kind;
    Size size;
    int drawnWidth = 0, drawnHeight = 0;  // the size the part draws it at (Size::Drawn)
};

const std::vector<Expected>& AllPictures() {
    using enum Kind;
    using enum Size;
    static const std::vector<Expected> all = {
        {"data\\gfx\\loading.jpg", Colour, FullScreen},
        {"data\\gfx\\theend.jpg", Colour, FullScreen},
        {"data\\gfx\\vub.jpg", Colour, Texture},
        {"data\\gfx\\drumo.jpg", Colour, Texture},
        {"data\\gfx\\pelo.jpg", Colour, Texture},
        {"data\\gfx\\oxel.jpg", Colour, Texture},
        {"data\\lens\\lens01.jpg", Colour, Texture},
        {"data\\lens\\lens02.jpg", Colour, Texture},
        {"data\\lens\\lens03.jpg", Colour, Texture},
        {"data\\lens\\lens04.jpg", Colour, Texture},
        {"data\\lens\\lens05.jpg", Colour, Texture},
        {"data\\texts\\napis_1.jpg", Colour, Drawn, 403, 140},
        {"data\\texts\\napis_10.jpg", Colour, Drawn, 241, 137},
        {"data\\texts\\napis_4.jpg", Colour, Drawn, 369, 95},
        {"data\\texts\\napis_9.jpg", Colour, Drawn, 399, 200},
        {"data\\texts\\napis_3.jpg", Colour, Drawn, 207, 96},
        {"data\\texts\\napis_11.jpg", Colour, Drawn, 504, 114},
        {"data\\texts\\napis_7.jpg", Colour, Drawn, 319, 141},
        {"data\\texts\\napis_12.jpg", Colour, Drawn, 382, 132},
        {"data\\texts\\napis_13.jpg", Colour, Drawn, 302, 122},
        {"data\\textures\\quorvel.jpg", Colour, Drawn, 321, 125},
        {"data\\textures\\3.jpg", Colour, Texture},
        {"data\\textures\\alien2.jpg", Colour, Texture},
        {"data\\textures\\alpha.bmp", Alpha, Texture},
        {"data\\textures\\alpha3.bmp", Alpha, Texture},
        {"data\\textures\\baran1.bmp", Alpha, Texture},
        {"data\\textures\\blobo.jpg", Colour, Texture},
        {"data\\textures\\board.jpg", Colour, Texture},
        {"data\\textures\\boxback.jpg", Colour, Texture},
        {"data\\textures\\circle.jpg", Colour, Texture},
        {"data\\textures\\circle_a.bmp", Alpha, Texture},
        {"data\\textures\\cubex.jpg", Colour, Texture},
        {"data\\textures\\drumo.jpg", Colour, Texture},
        {"data\\textures\\efxtex.jpg", Colour, Texture},
        {"data\\textures\\efxx.jpg", Colour, Texture},
        {"data\\textures\\env.jpg", Colour, Texture},
        {"data\\textures\\envir.jpg", Colour, Texture},
        {"data\\textures\\faddo.jpg", Colour, Texture},
        {"data\\textures\\fg_Blobs.jpg", Colour, FullScreen},
        {"data\\textures\\fg_Blobs_alpha.bmp", Alpha, FullScreen},
        {"data\\textures\\fg_Cube.jpg", Colour, FullScreen},
        {"data\\textures\\fg_Cube_alpha.bmp", Alpha, FullScreen},
        {"data\\textures\\fg_Tentacle.jpg", Colour, FullScreen},
        {"data\\textures\\fg_Tentacle_alpha.bmp", Alpha, FullScreen},
        {"data\\textures\\fg_Tunnel.jpg", Colour, FullScreen},
        {"data\\textures\\fg_Tunnel_alpha.bmp", Alpha, FullScreen},
        {"data\\textures\\fg_nCubex.jpg", Colour, FullScreen},
        {"data\\textures\\fg_nCubex_alpha.bmp", Alpha, FullScreen},
        {"data\\textures\\innertun.jpg", Colour, Texture},
        {"data\\textures\\letttex.jpg", Colour, Texture},
        {"data\\textures\\light2.jpg", Colour, Texture},
        {"data\\textures\\light3.jpg", Colour, Texture},
        {"data\\textures\\line.jpg", Colour, Texture},
        {"data\\textures\\mar.jpg", Colour, Texture},
        {"data\\textures\\move.bmp", Alpha, Texture},
        {"data\\textures\\move2.bmp", Alpha, Texture},
        {"data\\textures\\n1.bmp", Alpha, Texture},
        {"data\\textures\\n2.bmp", Alpha, Texture},
        {"data\\textures\\n3.bmp", Alpha, Texture},
        {"data\\textures\\n4.bmp", Alpha, Texture},
        {"data\\textures\\nopee1.jpg", Colour, Texture},
        {"data\\textures\\oxel.jpg", Colour, Texture},
        {"data\\textures\\part.jpg", Colour, Texture},
        {"data\\textures\\pelo.jpg", Colour, Texture},
        {"data\\textures\\ramka.bmp", Colour, Texture},
        {"data\\textures\\ramka.jpg", Colour, Texture},
        {"data\\textures\\tarvin.jpg", Colour, Texture},
        {"data\\textures\\tent.jpg", Colour, Texture},
        {"data\\textures\\texturka.bmp", Colour, Texture},
        {"data\\textures\\texturka.jpg", Colour, Texture},
        {"data\\textures\\toonel.jpg", Colour, Texture},
        {"data\\textures\\tyl.bmp", Colour, Texture},
        {"data\\textures\\volume.jpg", Colour, Texture},
    };
    return all;
}

class PictureFileTest : public testing::TestWithParam<Expected> {};

TEST_P(PictureFileTest, DecodesWithTheSizeAndChannelsItsUseNeeds) {
    const Expected& e = GetParam();
    const Decoded d = Load(e.path);
    ASSERT_GT(d.width, 0);
    EXPECT_EQ(d.channels, e.kind == Kind::Alpha ? 1 : 3);
    switch (e.size) {
        case Size::FullScreen:
            EXPECT_EQ(d.width, 640);
            EXPECT_EQ(d.height, 480);
            break;
        case Size::Texture:
            EXPECT_TRUE(d.width == 256 || d.width == 512) << d.width;
            EXPECT_TRUE(d.height == 256 || d.height == 512) << d.height;
            break;
        case Size::Drawn:
            EXPECT_LE(std::max(d.width, d.height), 512);
            EXPECT_NEAR(static_cast<double>(d.width) / d.height,
                        static_cast<double>(e.drawnWidth) / e.drawnHeight, 0.02);
            break;
    }
}

std::string PictureName(const testing::TestParamInfo<Expected>& info) {
    std::string name = fs::path(OnDisk(info.param.path)).parent_path().filename().string() + "_" +
                       fs::path(OnDisk(info.param.path)).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(All, PictureFileTest, testing::ValuesIn(AllPictures()), PictureName);

// Mean of the brightest channel over a size x size block at (x0, y0).
double BlockMean(const Decoded& d, int x0, int y0, int size) {
    double sum = 0;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            sum += d.Brightest(x, y);
    return sum / (size * size);
}

int Peak(const Decoded& d) {
    int peak = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            peak = std::max(peak, d.Brightest(x, y));
    return peak;
}

class AdditivePictureTest : public testing::TestWithParam<const char*> {};

// Added to the screen: black must stay invisible at the edges, and there must be
// something bright to add.
TEST_P(AdditivePictureTest, BlackCornersAndABrightPeak) {
    const Decoded d = Load(GetParam());
    ASSERT_GT(d.width, 8);
    const int w = d.width, h = d.height;
    for (auto [x, y] : {std::pair{0, 0}, {w - 4, 0}, {0, h - 4}, {w - 4, h - 4}})
        EXPECT_LT(BlockMean(d, x, y, 4), 8.0) << "corner at " << x << ", " << y;
    EXPECT_GE(Peak(d), 200);
}

INSTANTIATE_TEST_SUITE_P(Sprites, AdditivePictureTest,
                         testing::Values("data\\textures\\light2.jpg", "data\\textures\\part.jpg",
                                         "data\\textures\\light3.jpg", "data\\lens\\lens01.jpg",
                                         "data\\lens\\lens02.jpg", "data\\lens\\lens03.jpg",
                                         "data\\lens\\lens04.jpg", "data\\lens\\lens05.jpg",
                                         "data\\textures\\circle.jpg", "data\\textures\\line.jpg",
                                         "data\\textures\\ramka.jpg", "data\\textures\\nopee1.jpg",
                                         "data\\texts\\napis_1.jpg", "data\\texts\\napis_10.jpg",
                                         "data\\texts\\napis_4.jpg", "data\\texts\\napis_9.jpg",
                                         "data\\texts\\napis_3.jpg", "data\\texts\\napis_11.jpg",
                                         "data\\texts\\napis_7.jpg", "data\\texts\\napis_12.jpg",
                                         "data\\texts\\napis_13.jpg", "data\\textures\\quorvel.jpg",
                                         "data\\textures\\3.jpg", "data\\gfx\\vub.jpg",
                                         "data\\gfx\\drumo.jpg", "data\\gfx\\pelo.jpg",
                                         "data\\gfx\\oxel.jpg", "data\\gfx\\theend.jpg",
                                         "data\\textures\\drumo.jpg", "data\\textures\\oxel.jpg",
                                         "data\\textures\\pelo.jpg", "data\\textures\\tarvin.jpg"));

struct FrameCase {
    const char* picture;
    const char* alpha;
};

class ForegroundFrameTest : public testing::TestWithParam<FrameCase> {};

// result = picture x (1 - a) + scene x a: the scene must show in the middle and
// the picture must cover the border.
TEST_P(ForegroundFrameTest, OpenMiddleCoveredBorder) {
    const Decoded a = Load(GetParam().alpha);
    const Decoded p = Load(GetParam().picture);
    ASSERT_EQ(a.width, p.width);
    ASSERT_EQ(a.height, p.height);
    const int w = a.width, h = a.height;
    EXPECT_GE(a.At(w / 2, h / 2), 250);
    for (auto [x, y] : {std::pair{w / 2, 1}, {w / 2, h - 2}, {1, h / 2}, {w - 2, h / 2}})
        EXPECT_LE(a.At(x, y), 5) << "border at " << x << ", " << y;
    EXPECT_GT(BlockMean(p, 0, h / 2 - 4, 8), 10.0) << "the border picture is not black";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ForegroundFrameTest,
    testing::Values(
        FrameCase{"data\\textures\\fg_Blobs.jpg", "data\\textures\\fg_Blobs_alpha.bmp"},
        FrameCase{"data\\textures\\fg_nCubex.jpg", "data\\textures\\fg_nCubex_alpha.bmp"},
        FrameCase{"data\\textures\\fg_Tunnel.jpg", "data\\textures\\fg_Tunnel_alpha.bmp"},
        FrameCase{"data\\textures\\fg_Tentacle.jpg", "data\\textures\\fg_Tentacle_alpha.bmp"},
        FrameCase{"data\\textures\\fg_Cube.jpg", "data\\textures\\fg_Cube_alpha.bmp"}));

// The value at unit position (u, v) of the map.
int Sample(const Decoded& d, double u, double v) {
    const int x = std::min(d.width - 1, static_cast<int>(u * d.width));
    const int y = std::min(d.height - 1, static_cast<int>(v * d.height));
    return d.At(x, y);
}

TEST(AlphaMaps, LatticeWipeOpaqueThenRampsOverItsRightFifth) {
    const Decoded d = Load("data\\textures\\move.bmp");
    ASSERT_GT(d.width, 0);
    EXPECT_EQ(Sample(d, 0.05, 0.5), 255);
    EXPECT_EQ(Sample(d, 0.75, 0.5), 255);
    EXPECT_LE(Sample(d, 0.999, 0.5), 5);
    for (int x = 1; x < d.width; ++x)
        ASSERT_LE(d.At(x, d.height / 3), d.At(x - 1, d.height / 3));
}

TEST(AlphaMaps, TunnelWipeOpaqueFromItsLeadingEdge) {
    const Decoded d = Load("data\\textures\\move2.bmp");
    ASSERT_GT(d.width, 0);
    EXPECT_LE(Sample(d, 0.25, 0.5), 5);
    EXPECT_GE(Sample(d, 0.48, 0.5), 250);
    EXPECT_EQ(Sample(d, 0.95, 0.5), 255);
    for (int x = 1; x < d.width; ++x)
        ASSERT_GE(d.At(x, d.height / 2), d.At(x - 1, d.height / 2));
}

// The iris quad is drawn over the whole picture without the stencil test: it may
// darken only a ring at the opening disc's edge, never the middle or the corners.
TEST(AlphaMaps, IrisIsASoftRingClearInsideAndInTheCorners) {
    const Decoded d = Load("data\\textures\\circle_a.bmp");
    ASSERT_GT(d.width, 0);
    struct Case {
        double u, v;
        int low, high;
        const char* where;
    };
    const double s = 0.5 / std::sqrt(2.0);  // along the diagonal, per unit of half-size
    const Case cases[] = {
        {0.5, 0.5, 0, 0, "centre"},
        {0.5 + 0.75 / 2, 0.5, 0, 0, "inside 0.78 of the half-size"},
        {0.5, 0.5 - 0.75 / 2, 0, 0, "inside 0.78, upwards"},
        {0.5 + 0.92 / 2, 0.5, 201, 255, "the disc's edge, right"},
        {0.5, 0.5 + 0.92 / 2, 201, 255, "the disc's edge, down"},
        {0.5 - 0.92 * s, 0.5 - 0.92 * s, 201, 255, "the disc's edge, diagonal"},
        {0.0, 0.0, 0, 0, "top-left corner"},
        {0.999, 0.0, 0, 0, "top-right corner"},
        {0.0, 0.999, 0, 0, "bottom-left corner"},
        {0.999, 0.999, 0, 0, "bottom-right corner"},
        {0.5 + 1.01 * s, 0.5 + 1.01 * s, 0, 0, "just outside the half-size, diagonal"},
    };
    for (const Case& c : cases) {
        const int a = Sample(d, c.u, c.v);
        EXPECT_GE(a, c.low) << c.where;
        EXPECT_LE(a, c.high) << c.where;
    }
}

double Coverage(const Decoded& d) {
    const auto lit = std::count_if(d.samples.begin(), d.samples.end(), [](uint8_t v) { return v; });
    return static_cast<double>(lit) / static_cast<double>(d.samples.size());
}

TEST(AlphaMaps, GrainIsSparseAndDifferentInEachMap) {
    std::vector<Decoded> maps;
    for (const char* path : {"data\\textures\\n1.bmp", "data\\textures\\n2.bmp",
                             "data\\textures\\n3.bmp", "data\\textures\\n4.bmp"}) {
        maps.push_back(Load(path));
        ASSERT_GT(maps.back().width, 0) << path;
        EXPECT_GE(Coverage(maps.back()), 0.10) << path;
        EXPECT_LE(Coverage(maps.back()), 0.30) << path;
    }
    for (size_t i = 0; i < maps.size(); ++i)
        for (size_t j = i + 1; j < maps.size(); ++j)
            EXPECT_NE(maps[i].samples, maps[j].samples) << "n" << i + 1 << " and n" << j + 1;
}

TEST(AlphaMaps, DriftPatternTilesInMidAlphas) {
    const Decoded d = Load("data\\textures\\baran1.bmp");
    ASSERT_GT(d.width, 0);
    double sum = 0, seam = 0;
    for (uint8_t v : d.samples)
        sum += v;
    for (int y = 0; y < d.height; ++y)
        seam += std::abs(d.At(0, y) - d.At(d.width - 1, y));
    for (int x = 0; x < d.width; ++x)
        seam += std::abs(d.At(x, 0) - d.At(x, d.height - 1));
    const double mean = sum / static_cast<double>(d.samples.size());
    EXPECT_GT(mean, 50);
    EXPECT_LT(mean, 200);
    EXPECT_LT(seam / (d.width + d.height), 12) << "left/right or top/bottom edges do not meet";
}

TEST(ColourKey, FlareRimIsPureBlackAndCentreBright) {
    const Decoded d = Load("data\\textures\\light3.jpg");
    ASSERT_GT(d.width, 0);
    for (int i = 0; i < d.width; ++i)
        for (int edge = 0; edge < 4; ++edge) {
            ASSERT_EQ(d.Brightest(i, edge), 0) << "top rim at " << i;
            ASSERT_EQ(d.Brightest(i, d.height - 1 - edge), 0) << "bottom rim at " << i;
            ASSERT_EQ(d.Brightest(edge, i), 0) << "left rim at " << i;
            ASSERT_EQ(d.Brightest(d.width - 1 - edge, i), 0) << "right rim at " << i;
        }
    EXPECT_GE(d.Brightest(d.width / 2, d.height / 2), 240);
}

TEST(ColourKey, EdgeBarsAreDashesOnPureBlack) {
    const Decoded d = Load("data\\textures\\texturka.bmp");
    ASSERT_GT(d.width, 0);
    size_t holes = 0, lit = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const int m = d.Brightest(x, y);
            holes += m == 0;
            lit += m >= 40;
        }
    const double total = static_cast<double>(d.width) * d.height;
    EXPECT_GT(holes / total, 0.2);
    EXPECT_GT(lit / total, 0.1);
    EXPECT_EQ(holes + lit, static_cast<size_t>(total)) << "texels between hole and dash";
}

TEST(Beams, BrightAtTheEndFadingToBlackAtTheStart) {
    const Decoded d = Load("data\\textures\\volume.jpg");
    ASSERT_GT(d.width, 0);
    EXPECT_LT(BlockMean(d, 0, 0, 8), 8.0);
    EXPECT_GT(BlockMean(d, 0, d.height - 8, 8), 150.0);
}

// ---- How the textures of the box lattice, tunnel, tentacles and finale read on
// screen: figures of the decoded texels, the same a viewer's eye would use.

double Luma(const Decoded& d, int x, int y) {
    return 0.299 * d.At(x, y, 0) + 0.587 * d.At(x, y, 1) + 0.114 * d.At(x, y, 2);
}

// Luma of every texel, row by row.
std::vector<double> Lumas(const Decoded& d) {
    std::vector<double> out;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            out.push_back(Luma(d, x, y));
    return out;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// Mean over 16 x 16 blocks of the block's luma standard deviation, / 255.
double LocalContrast(const Decoded& d) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 16 <= d.height; by += 16)
        for (int bx = 0; bx + 16 <= d.width; bx += 16) {
            double sum = 0, squares = 0;
            for (int y = by; y < by + 16; ++y)
                for (int x = bx; x < bx + 16; ++x) {
                    const double l = Luma(d, x, y);
                    sum += l;
                    squares += l * l;
                }
            const double mean = sum / 256;
            total += std::sqrt(std::max(0.0, squares / 256 - mean * mean));
            ++blocks;
        }
    return total / blocks / 255;
}

// The mean colour of rows y0 to y1 (exclusive).
std::vector<double> RowsColour(const Decoded& d, int y0, int y1) {
    std::vector<double> c(3, 0.0);
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < d.width; ++x)
            for (int k = 0; k < 3; ++k)
                c[k] += d.At(x, y, k);
    for (double& v : c)
        v /= static_cast<double>(d.width) * (y1 - y0);
    return c;
}

double ClippedShare(const Decoded& d) {
    size_t clipped = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            clipped += d.Brightest(x, y) > 240 ? 1 : 0;
    return static_cast<double>(clipped) / (static_cast<double>(d.width) * d.height);
}

// The lattice is lit by red, green and blue spots over a low ambient light:
// only a light steel lets them colour it, and only dark grooves between its
// plates let the grid read in depth.
TEST(LatticeSteel, LightAndCrisp) {
    const Decoded d = Load("data\\textures\\cubex.jpg");
    ASSERT_EQ(d.channels, 3);
    const std::vector<double> luma = Lumas(d);
    EXPECT_GE(Mean(luma), 105.0) << "too dark for the spots to colour it";
    EXPECT_GE(Percentile(luma, 0.5), 120.0) << "most plates must be light";
    EXPECT_GE(LocalContrast(d), 0.15) << "plates and grooves too alike";
}

// The captions, beams and blobs are added over the walls: ribs that are white
// already leave them nothing to add.
TEST(TunnelWalls, RibsMidBrightNeverWhite) {
    const Decoded d = Load("data\\textures\\alien2.jpg");
    ASSERT_EQ(d.channels, 3);
    EXPECT_LE(ClippedShare(d), 0.005);
    const double ribs = Percentile(Lumas(d), 0.99);
    EXPECT_GE(ribs, 120.0) << "the ribs must still stand out";
    EXPECT_LE(ribs, 215.0) << "the ribs are near white";
}

// Drawn unlit, the tentacles are round only where the skin is painted lit on
// one flank (tu runs around the tube) and shadowed on the other; the colour
// changes from the root (tv 0) to the tip (tv 0.9).
TEST(TentacleSkin, ShadedAroundAndColouredAlong) {
    const Decoded d = Load("data\\textures\\tent.jpg");
    ASSERT_EQ(d.channels, 3);
    double darkest = 1e9, brightest = 0;
    for (int x = 0; x < d.width; ++x) {
        double sum = 0;
        for (int y = 0; y < d.height; ++y)
            sum += Luma(d, x, y);
        darkest = std::min(darkest, sum / d.height);
        brightest = std::max(brightest, sum / d.height);
    }
    EXPECT_GE(brightest, 2.0 * darkest) << "no lit and shadowed flank around the tube";
    const int tenth = d.height / 10;
    const std::vector<double> root = RowsColour(d, 0, tenth);
    const std::vector<double> tip = RowsColour(d, 8 * tenth, 9 * tenth);
    const double distance = std::hypot(root[0] - tip[0], root[1] - tip[1], root[2] - tip[2]);
    EXPECT_GE(distance, 40.0) << "the root and the tip have the same colour";
}

// The finale's surface shows at about three quarters of its value under its
// two blends; the cubes' picture is added at a quarter alpha. A dark surface
// hides the ripples; a black face shows only lines, never a face.
TEST(FinaleSurfaces, SurfaceMidBrightFacesLit) {
    const Decoded surface = Load("data\\textures\\boxback.jpg");
    ASSERT_EQ(surface.channels, 3);
    EXPECT_GE(Mean(Lumas(surface)), 35.0);
    EXPECT_GE(LocalContrast(surface), 0.05) << "no ripples to see";
    const Decoded board = Load("data\\textures\\board.jpg");
    ASSERT_EQ(board.channels, 3);
    const std::vector<double> luma = Lumas(board);
    EXPECT_GE(Percentile(luma, 0.5), 12.0) << "the faces are black between the lines";
    EXPECT_GE(Percentile(luma, 0.99), 200.0) << "the lines are not bright";
}

// Two blobs are added over the bright tunnel with the texture's alpha: a full
// alpha over an evenly bright texture sums to a smear; veins and an alpha that
// never reaches full keep a body with structure.
TEST(TunnelBlobs, VeinedAndNeverFullyOpaque) {
    const Decoded d = Load("data\\textures\\texturka.jpg");
    ASSERT_EQ(d.channels, 3);
    const std::vector<double> luma = Lumas(d);
    EXPECT_LE(Percentile(luma, 0.2), 0.35 * Percentile(luma, 0.8)) << "no dark veins";
    const Decoded alpha = Load("data\\textures\\alpha3.bmp");
    ASSERT_EQ(alpha.channels, 1);
    EXPECT_LE(Peak(alpha), 200);
}

// The frames accent the picture without boxing it in: each covers little of
// the screen (alpha under half), and no two are the same shape.
TEST(ForegroundFrames, ThinAndEachItsOwn) {
    const char* names[] = {"fg_Blobs", "fg_nCubex", "fg_Tunnel", "fg_Tentacle", "fg_Cube"};
    std::vector<std::vector<bool>> covers;
    for (const char* name : names) {
        const Decoded a = Load(std::string("data\\textures\\") + name + "_alpha.bmp");
        ASSERT_EQ(a.channels, 1);
        std::vector<bool> cover;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                cover.push_back(a.At(x, y) < 128);
        const double share = static_cast<double>(std::count(cover.begin(), cover.end(), true)) /
                             static_cast<double>(cover.size());
        EXPECT_LE(share, 0.15) << name << " covers too much of the screen";
        covers.push_back(cover);
    }
    for (size_t i = 0; i < covers.size(); ++i)
        for (size_t j = i + 1; j < covers.size(); ++j) {
            size_t either = 0, one = 0;
            for (size_t k = 0; k < covers[i].size() && k < covers[j].size(); ++k) {
                either += covers[i][k] || covers[j][k] ? 1 : 0;
                one += covers[i][k] != covers[j][k] ? 1 : 0;
            }
            EXPECT_GE(static_cast<double>(one), 0.12 * static_cast<double>(either))
                << names[i] << " and " << names[j] << " share one design";
        }
}

class SphereMapTest : public testing::TestWithParam<const char*> {};

// The highlight of the mirror ball sits in its upper left.
TEST_P(SphereMapTest, HighlightUpperLeft) {
    const Decoded d = Load(GetParam());
    ASSERT_GT(d.width, 0);
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            int sum = d.At(x, y, 0) + d.At(x, y, 1) + d.At(x, y, 2);
            const int dx = 2 * x - d.width, dy = 2 * y - d.height;
            if (dx * dx + dy * dy > d.width * d.width * 81 / 100)
                continue;  // inside the ball
            if (sum > best)
                best = sum, bx = x, by = y;
        }
    EXPECT_LT(bx, d.width / 2);
    EXPECT_LT(by, d.height / 2);
}

INSTANTIATE_TEST_SUITE_P(Balls, SphereMapTest,
                         testing::Values("data\\textures\\env.jpg", "data\\textures\\blobo.jpg",
                                         "data\\textures\\envir.jpg",
                                         "data\\textures\\efxtex.jpg"));

// What each part needs to see in its pictures: pixel statistics of the
// designs, measured on the files as the show reads them.
struct Stats {
    double mean = 0, spread = 0, red = 0, blue = 0;
};

// Luma mean and standard deviation, and mean red and blue, over the pixels
// where keep(x, y) holds (an alpha map's value stands for all three).
template <typename Keep>
Stats Measure(const Decoded& d, Keep keep) {
    double sum = 0, squares = 0, red = 0, blue = 0, n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            if (!keep(x, y))
                continue;
            const double l = d.channels == 1 ? d.At(x, y)
                                             : 0.299 * d.At(x, y, 0) + 0.587 * d.At(x, y, 1) +
                                                   0.114 * d.At(x, y, 2);
            sum += l, squares += l * l, n += 1;
            red += d.At(x, y, 0), blue += d.At(x, y, d.channels - 1);
        }
    if (n == 0)
        return {};
    const double mean = sum / n;
    return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean)), red / n, blue / n};
}

Stats Everywhere(const Decoded& d) {
    return Measure(d, [](int, int) { return true; });
}

// Mean luma over the texels whose unit position (u, v) passes keep(u, v).
template <typename Keep>
double RegionLuma(const Decoded& d, Keep keep) {
    double sum = 0, n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const double u = (x + 0.5) / d.width, v = (y + 0.5) / d.height;
            if (keep(u, v))
                sum += Luma(d, x, y), n += 1;
        }
    return n > 0 ? sum / n : 0;
}

// The boxes and the room share cubex.jpg, each face showing it whole. The room
// is fifteen times a box's size, so behind the lattice only the middle of its
// walls shows: that middle must be dark for the boxes, whose faces are mostly
// the border, to stand out against the room.
TEST(LatticeSteel, DarkMiddleForTheRoomLightBorderForTheBoxes) {
    const Decoded d = Load("data\\textures\\cubex.jpg");
    ASSERT_EQ(d.channels, 3);
    const auto box = [](double u, double v) {
        return std::max(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
    };
    const double middle = RegionLuma(d, [&](double u, double v) { return box(u, v) < 0.5; });
    const double border =
        RegionLuma(d, [&](double u, double v) { return box(u, v) > 0.65 && box(u, v) < 0.9; });
    EXPECT_LE(middle, 0.5 * border) << "the room's walls look like the boxes";
    EXPECT_GE(middle, 40.0) << "the room is black under its low ambient light";
}

// The ten ribs of one repeat of the tunnel walls (tu across the picture) take
// turns in colour, so the rings racing past are not one teal for 40 s.
TEST(TunnelWalls, RibsTakeTurnsInColour) {
    const Decoded d = Load("data\\textures\\alien2.jpg");
    ASSERT_EQ(d.channels, 3);
    std::vector<std::vector<double>> ribs;
    for (int rib = 0; rib < 10; ++rib) {
        std::vector<double> c(3, 0.0);
        double n = 0;
        for (int x = 0; x < d.width; ++x) {
            const double along = (x + 0.5) / d.width * 10 - rib;
            if (along < 0.08 || along > 0.16)
                continue;  // the rib's core
            for (int y = 0; y < d.height; ++y)
                for (int k = 0; k < 3; ++k)
                    c[k] += d.At(x, y, k);
            n += d.height;
        }
        for (double& v : c)
            v /= n;
        ribs.push_back(c);
    }
    double widest = 0;
    for (const auto& a : ribs)
        for (const auto& b : ribs)
            widest = std::max(widest, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    EXPECT_GE(widest, 60.0) << "every rib has the same colour";
}

// The tunnel's ball is the focus of a cool tube: a warm, bright mirror ball.
TEST(TunnelBall, WarmAndBright) {
    const Decoded d = Load("data\\textures\\efxtex.jpg");
    ASSERT_EQ(d.channels, 3);
    const Stats s = Measure(d, [&](int x, int y) {
        const int dx = 2 * x - d.width, dy = 2 * y - d.height;
        return dx * dx + dy * dy < d.width * d.width * 81 / 100;
    });
    EXPECT_GE(s.red, s.blue + 50) << "not warm";
    EXPECT_GE(s.mean, 100.0) << "too dark to hold the eye";
}

// Each beam is gathered into sharp rays around its cone (tu), not one even wedge.
TEST(Beams, GatheredIntoSharpRays) {
    const Decoded d = Load("data\\textures\\volume.jpg");
    ASSERT_GT(d.width, 0);
    double darkest = 1e9, brightest = 0;
    for (int x = 0; x < d.width; ++x) {
        double sum = 0;
        for (int y = d.height - 16; y < d.height; ++y)
            sum += d.Brightest(x, y);
        darkest = std::min(darkest, sum / 16);
        brightest = std::max(brightest, sum / 16);
    }
    EXPECT_GE(brightest, 2.5 * darkest);
}

// The storm fills most of the frame behind the tentacles: a dim grey-blue
// backdrop, never brighter than the bundle in front of it.
TEST(Storm, DimAndCool) {
    const Decoded d = Load("data\\textures\\toonel.jpg");
    ASSERT_EQ(d.channels, 3);
    EXPECT_LE(Percentile(Lumas(d), 0.99), 150.0) << "the streaks outshine the tentacles";
    const Stats s = Everywhere(d);
    EXPECT_LE(s.blue - s.red, 20.0) << "a saturated blue, not a grey backdrop";
    EXPECT_GE(Percentile(Lumas(d), 0.9), 40.0) << "no streaks left";
}

// Under three quarters of their own trails the tentacles read as solid only
// when the skin is bright and warm against the cool storm, with a hot
// highlight along the lit flank.
TEST(TentacleSkin, BrightWarmWithAHighlight) {
    const Decoded d = Load("data\\textures\\tent.jpg");
    ASSERT_EQ(d.channels, 3);
    double brightest = 0;
    for (int x = 0; x < d.width; ++x) {
        double sum = 0;
        for (int y = 0; y < d.height; ++y)
            sum += Luma(d, x, y);
        brightest = std::max(brightest, sum / d.height);
    }
    EXPECT_GE(brightest, 150.0) << "no lit flank bright enough to read through the trails";
    const Stats s = Everywhere(d);
    EXPECT_GE(s.red, s.blue + 50) << "not warm against the storm";
}

// The finale's surface is a deep saturated ground the cubes and bars glow on,
// with bright ripple rings that keep it moving. (The cubes' faces are frames
// round a dark middle: tests/content/look_finale_test.cpp.)
TEST(FinaleSurfaces, DeepGroundBrightRipples) {
    const Decoded surface = Load("data\\textures\\boxback.jpg");
    ASSERT_EQ(surface.channels, 3);
    const std::vector<double> luma = Lumas(surface);
    EXPECT_LE(Percentile(luma, 0.5), 32.0) << "the ground is not dark";
    EXPECT_GE(Percentile(luma, 0.97), 90.0) << "no bright ripples";
    const Stats s = Everywhere(surface);
    EXPECT_GE(s.blue, s.red + 40) << "the ground is grey, not a saturated blue";
}

// The edge bars frame the cubes and the comet's flares: wide bright bars
// cover the frame and drown them, so most of the bar's width is a hole.
TEST(ColourKey, EdgeBarsAreThin) {
    const Decoded d = Load("data\\textures\\texturka.bmp");
    ASSERT_EQ(d.channels, 3);
    size_t holes = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            holes += d.Brightest(x, y) == 0 ? 1 : 0;
    EXPECT_GE(holes, static_cast<size_t>(d.width) * d.height * 3 / 4) << "the bars are wide";
}

// Grey streaks added over the warm tentacles read as mud: the storm's streaks
// carry a deep sea colour, green and blue well above red.
TEST(Storm, StreaksAreColouredNotGrey) {
    const Decoded d = Load("data\\textures\\toonel.jpg");
    ASSERT_EQ(d.channels, 3);
    double red = 0, green = 0, n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (Luma(d, x, y) >= 40) {  // on a streak
                red += d.At(x, y, 0);
                green += d.At(x, y, 1);
                n += 1;
            }
    ASSERT_GT(n, 0);
    EXPECT_GE((green - red) / n, 30.0) << "grey streaks";
}

// The finale's edge bars: one long core line down the middle of each bar
// (tv across it, tu along it), not a field of dots that reads as noise.
TEST(ColourKey, EdgeBarsAreOneLongLine) {
    const Decoded d = Load("data\\textures\\texturka.bmp");
    ASSERT_EQ(d.channels, 3);
    int lit = 0;
    for (int x = 0; x < d.width; ++x)
        lit += d.Brightest(x, d.height / 2) > 0 ? 1 : 0;
    EXPECT_GE(lit, d.width * 7 / 10) << "the bar's middle is broken up";
    int broken = 0;  // columns with more than one lit run across the bar
    for (int x = 0; x < d.width; ++x) {
        int runs = 0;
        for (int y = 0; y < d.height; ++y)
            runs += d.Brightest(x, y) > 0 && (y == 0 || d.Brightest(x, y - 1) == 0) ? 1 : 0;
        broken += runs > 1 ? 1 : 0;
    }
    EXPECT_EQ(broken, 0) << "more than one line across the bar";
}

// The sprite's halo still glows at half its radius, tinted blue-violet, so
// that the lattice of small sprites overlaps into a cloud.
TEST(Looks, SpriteGlowHasAWideTintedHalo) {
    const Decoded d = Load("data\\textures\\light2.jpg");
    ASSERT_GT(d.width, 0);
    const int x = d.width * 3 / 4, y = d.height / 2;
    EXPECT_GE(d.Brightest(x, y), 28) << "halo at half the radius";
    EXPECT_GE(d.At(x, y, 2) - d.At(x, y, 0), 12) << "halo tint";
}

// The letters keep their shape against the pale blue rays added around them:
// a warm metal in the middle values, not a near-white chrome.
TEST(Looks, LetterMetalIsWarmAndMidBright) {
    const Stats s = Everywhere(Load("data\\textures\\letttex.jpg"));
    EXPECT_GE(s.mean, 90);
    EXPECT_LE(s.mean, 170);
    EXPECT_GE(s.red - s.blue, 80);
}

// mar.jpg: the casters' part (left of 0.6) bright and warm, the room's (right)
// darker, calmer and cool, so that figure and ground separate.
TEST(Looks, PsychoTextureSeparatesCastersFromRoom) {
    const Decoded d = Load("data\\textures\\mar.jpg");
    ASSERT_GT(d.width, 0);
    const int seam = d.width * 3 / 5, margin = d.width / 64;
    const Stats casters = Measure(d, [&](int x, int) { return x < seam - margin; });
    const Stats room = Measure(d, [&](int x, int) { return x >= seam + margin; });
    EXPECT_LE(room.mean, 0.7 * casters.mean);
    EXPECT_LT(room.spread, casters.spread);
    EXPECT_GE(casters.red - casters.blue, 50) << "casters warm";
    EXPECT_GT(room.blue, room.red) << "room cool";
}

// The room is the ground the casters' shadows fall on, and a shadow halves the
// light: on a dark ground it sinks into a muddy blot, so the slabs stay in the
// middle values, only a step under the casters.
TEST(Looks, PsychoRoomIsLightEnoughForShadowsToRead) {
    const Decoded d = Load("data\\textures\\mar.jpg");
    ASSERT_GT(d.width, 0);
    const int seam = d.width * 3 / 5, margin = d.width / 64;
    const Stats casters = Measure(d, [&](int x, int) { return x < seam - margin; });
    const Stats room = Measure(d, [&](int x, int) { return x >= seam + margin; });
    EXPECT_GE(room.mean, 0.64 * casters.mean);
}

// The part's tunnel squares are larger than the screen: the middle of the
// texture is what shows, so it must carry light, not only the outer rim.
TEST(Looks, TunnelSquaresCarryLightInsideTheRim) {
    const Decoded d = Load("data\\textures\\nopee1.jpg");
    ASSERT_GT(d.width, 0);
    double sum = 0, n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const double bx = std::abs(2.0 * (x + 0.5) / d.width - 1),
                         by = std::abs(2.0 * (y + 0.5) / d.height - 1);
            if (std::max(bx, by) < 0.7)
                sum += d.Brightest(x, y), n += 1;
        }
    EXPECT_GE(sum / n, 40);
}

// The near squares show only the middle of the texture, and that middle is
// what fills the screen's right half beside the balls: it carries light too.
TEST(Looks, TunnelSquaresMiddleIsLit) {
    const Decoded d = Load("data\\textures\\nopee1.jpg");
    ASSERT_GT(d.width, 0);
    double sum = 0, n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const double box = std::max(std::abs(2.0 * (x + 0.5) / d.width - 1),
                                        std::abs(2.0 * (y + 0.5) / d.height - 1));
            if (box >= 0.1 && box < 0.5)
                sum += d.Brightest(x, y), n += 1;
        }
    EXPECT_GE(sum / n, 80);
}

// "melt down" is added beside the bright balls, over the bars and the mirrors: a
// dark or saturated ink vanishes there, so every word of it is written near
// white (one word in each half of the picture).
TEST(Looks, MeltDownCaptionInkIsNearWhiteOnEveryWord) {
    const Decoded d = Load("data\\texts\\napis_10.jpg");
    ASSERT_GT(d.width, 0);
    for (int half = 0; half < 2; ++half) {
        double sum = 0, n = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = half * d.width / 2; x < (half + 1) * d.width / 2; ++x)
                if (d.Brightest(x, y) >= 200)
                    sum += Luma(d, x, y), n += 1;
        ASSERT_GT(n, 0) << "word " << half;
        EXPECT_GE(sum / n, 200) << "word " << half;
    }
}

// Over the tunnel of squares the drifting pattern only shades: light on average.
TEST(Looks, DriftPatternLetsTheTunnelThrough) {
    EXPECT_LE(Everywhere(Load("data\\textures\\baran1.bmp")).mean, 100);
}

// The mirror panels' backs read as metal plates, not as dark slabs.
TEST(Looks, PanelBacksAreMidBright) {
    EXPECT_GE(Everywhere(Load("data\\textures\\tyl.bmp")).mean, 65);
}

// The HUD rings are drawn at most 150 of 255 over the room: bold enough to show.
TEST(Looks, HudRingsAreBold) {
    const Decoded d = Load("data\\textures\\circle.jpg");
    ASSERT_GT(d.width, 0);
    double share = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            share += d.Brightest(x, y) >= 128;
    EXPECT_GE(share / (d.width * d.height), 0.02);
}

// The title's grain covers the whole screen: at 512 texels a side one speck is
// little more than a pixel of the 640 x 480 picture.
TEST(Looks, GrainIsFine) {
    for (const char* path : {"data\\textures\\n1.bmp", "data\\textures\\n2.bmp",
                             "data\\textures\\n3.bmp", "data\\textures\\n4.bmp"}) {
        const Decoded d = Load(path);
        EXPECT_EQ(d.width, 512) << path;
        EXPECT_EQ(d.height, 512) << path;
    }
}

// The grain is a grey veil over the lit scene: its mean opacity over the
// screen stays low, so the lighting reads through it.
TEST(Looks, GrainIsALightVeil) {
    for (const char* path : {"data\\textures\\n1.bmp", "data\\textures\\n2.bmp",
                             "data\\textures\\n3.bmp", "data\\textures\\n4.bmp"}) {
        EXPECT_LE(Everywhere(Load(path)).mean, 0.06 * 255) << path;
    }
}

// Every file under dir by its path relative to dir, except the build's stamp.
std::map<std::string, fs::path> Files(const fs::path& dir) {
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename() != ".generated")
            files[fs::relative(entry.path(), dir).generic_string()] = entry.path();
    return files;
}

// The generator lies beside the data folder: <build>/tools/lockstep-content.
TEST(Generator, SecondRunWritesIdenticalBytes) {
    const fs::path generator = DataDir().parent_path() / "tools" / "lockstep-content";
    ASSERT_TRUE(fs::exists(generator)) << generator;
    const fs::path out =
        fs::path(testing::TempDir()) / ("lockstep_data_" + std::to_string(getpid()));
    fs::remove_all(out);
    const std::string command =
        "\"" + generator.string() + "\" --out \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto expected = Files(DataDir()), produced = Files(out);
    ASSERT_FALSE(produced.empty());
    for (const auto& [name, path] : expected) {
        const auto it = produced.find(name);
        if (it == produced.end()) {
            ADD_FAILURE() << name << " is not written again";
            continue;
        }
        EXPECT_TRUE(writers::ReadFileBytes(path) == writers::ReadFileBytes(it->second)) << name;
    }
    for (const auto& entry : produced)
        EXPECT_TRUE(expected.count(entry.first)) << entry.first << " is new in the second run";
    fs::remove_all(out);
}

}  // namespace
