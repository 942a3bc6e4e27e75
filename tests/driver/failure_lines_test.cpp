// Damaged and foreign show files, each loaded the way the show loads it (twice,
// as a file that two parts share or a rebuild reloads): the show goes on, and
// standard error holds exactly one line naming the file by its resolved path and
// saying what is wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/sync.h"
#include "platform/files.h"
#include "scene/o3d_mesh.h"
#include "scene/scene.h"
#include "tests/support/fresh_reports.h"
#include "tests/support/real_device.h"
#include "tests/support/recording_parts.h"
#include "textures/texture_registry.h"
#include "tools/writers/bmp_writer.h"
#include "tools/writers/file_io.h"
#include "tools/writers/jpeg_writer.h"
#include "tools/writers/picture.h"
#include "tools/writers/tds_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using writers::tds::Chunk;

// How the show uses a file: the texture loads of the parts, the title part's
// scene with its camera, the sync file, a mesh.
enum class Use { Texture, AlphaOnly, TitleScene, Sync, Mesh };

// What stands where the file should be, when it is not the bytes given.
enum class Plant { Bytes, Folder, LinkLoop, Pipe, Unreadable, UnreadableFolder };

// One row of the table. The bytes are written first and the plant is applied on top, so a row can
// have both: a file with valid contents that is then made unreadable. The name becomes part of the
// test's name, so it must be unique and made of letters and digits. The plant comes last, with a
// default, so that rows with plain bytes can leave it out.
struct FailureCase {
    const char* name;
    const char* file;              // under the data folder, as the show names it
    std::function<Bytes()> bytes;  // nothing: the file is missing (or planted)
    Use use;
    const char* line;  // what follows "lockstep: <resolved path>: "
    Plant plant = Plant::Bytes;
};

Bytes OneColour(int width, int height) {
    return writers::EncodeBmp24(writers::MakePicture(width, height, 0xFF336699));
}

Bytes Os2Bitmap() {
    // The 12-byte header: size, u16 width, u16 height, planes, bit count; then
    // the pixels of a 2 x 1 picture. Its bytes at the Windows header's
    // compression field are pixels, not a compression.
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0};
    writers::PutLe32(b, 2, 32);
    // The pixels start at 26, which is the 14-byte file header plus these 12 bytes.
    Bytes info = {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 24, 0};
    b.insert(b.end(), info.begin(), info.end());
    // Two pixels of 3 bytes make 6, and a bitmap row is padded to a multiple of 4, hence the two
    // zeros.
    Bytes pixels = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0};
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes CutJpeg() {
    // Noise, so that the scan is most of the file and the cut lands inside it.
    writers::Picture noise = writers::MakePicture(64, 64);
    // Multiplying the index by a large odd number scatters the colour bits of neighbouring pixels,
    // which JPEG compresses badly. The top byte is forced to FF, so the alpha is the same
    // throughout.
    for (size_t i = 0; i < noise.pixels.size(); ++i)
        noise.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    Bytes b = writers::EncodeJpeg(noise, 90);
    // Three quarters of the file remain, so the headers are whole and the decoder starts on the
    // scan before the data runs out.
    b.resize(b.size() * 3 / 4);
    return b;
}

// Builds a small scene whose single object is a camera with the given name. With "Camera01" the
// scene is what the title part asks for; with another name it loads but lacks the required camera.
Bytes SceneWithCamera(const char* cameraName) {
    namespace tds = writers::tds;
    Chunk main(tds::id::MAIN3DS);
    main.Add(tds::Version(3));
    Chunk data(tds::id::MDATA);
    data.Add(tds::NamedObject(cameraName, tds::Camera({0, -10, 0}, {0, 0, 0}, 0, 50)));
    // The camera has to be added before this line, since data is moved into main here.
    main.Add(std::move(data));
    return main.Serialize();
}

// A texture is square with a power of two as its side, so a 9000 x 1 picture needs 16384 x 16384
// and a 5000 x 1 picture 8192 x 8192. Such files are tiny while their textures are too large,
// which means that the size of the file says nothing about the failure. Several rows share one
// path with different damage, for example light2.jpg as missing, as a folder and as a link to
// itself. The messages for missing files and link loops include the system's own error text.
const FailureCase kCases[] = {
    {"WideBitmap", "data\\textures\\wide.bmp", [] { return OneColour(9000, 1); }, Use::Texture,
     "a 9000 x 1 picture needs a 16384 x 16384 texture, larger than the device's 4096 x 4096"},
    {"SmallFileLargeTexture", "data\\textures\\long.bmp", [] { return OneColour(5000, 1); },
     Use::Texture,
     "a 5000 x 1 picture needs a 8192 x 8192 texture, larger than the device's 4096 x 4096"},
    {"TallAlphaMap", "data\\textures\\tall_a.bmp",
     [] { return writers::EncodeBmpAlpha(writers::MakeAlphaMap(1, 9000, 7)); }, Use::AlphaOnly,
     "a 1 x 9000 picture needs a 16384 x 16384 texture, larger than the device's 4096 x 4096"},
    {"WideJpeg", "data\\textures\\wide.jpg",
     [] { return writers::EncodeJpeg(writers::MakePicture(9000, 2, 0xFF204080), 50); },
     Use::Texture,
     "a 9000 x 2 picture needs a 16384 x 16384 texture, larger than the device's 4096 x 4096"},
    {"MissingPicture", "data\\textures\\light2.jpg", nullptr, Use::Texture,
     "cannot be opened: No such file or directory"},
    {"Os2Bitmap", "data\\textures\\os2.bmp", Os2Bitmap, Use::Texture,
     "OS/2 bitmap (12-byte header) not supported, only the 40-byte one"},
    {"JpegCutInTheScan", "data\\textures\\cut.jpg", CutJpeg, Use::Texture,
     "JPEG: the data ends before the last scanline"},
    {"JpegWithoutEndMarker", "data\\textures\\open.jpg",
     [] {
         Bytes b = writers::EncodeJpeg(writers::MakePicture(16, 16, 0xFF808080), 90);
         // A JPEG ends with a two-byte marker. Without it the picture data is still complete, so
         // this row expects a warning and a loaded texture.
         b.resize(b.size() - 2);
         return b;
     },
     Use::Texture, "warning: JPEG: Premature end of JPEG file"},
    {"SceneWithoutItsCamera", "data\\scenes\\ov.3ds", [] { return SceneWithCamera("Camera09"); },
     Use::TitleScene, "no camera \"Camera01\"; the scene is not drawn"},
    {"MissingScene", "data\\scenes\\ov.3ds", nullptr, Use::TitleScene,
     "cannot open the scene file: No such file or directory"},
    {"SceneCutBeforeItsCamera", "data\\scenes\\ov.3ds",
     [] {
         Bytes b = SceneWithCamera("Camera01");
         // The chunks still state their full lengths, so the cut makes an inner chunk reach past
         // the end of what holds it.
         b.resize(b.size() - 8);
         return b;
     },
     Use::TitleScene, "scene load stopped: a chunk reaches past the chunk that holds it"},
    {"MissingSync", "data\\sync\\sync.dat", nullptr, Use::Sync,
     "cannot be opened: No such file or directory; the show runs without its sync accents"},
    {"EmptySync", "data\\sync\\sync.dat", [] { return Bytes{}; }, Use::Sync,
     "holds no events; the show runs without its sync accents"},
    {"SyncOfOneLine", "data\\sync\\sync.dat",
     [] {
         // One line of two numbers is not enough to give an event, so the file is treated like an
         // empty one.
         std::string text = "1000 0\n";
         return Bytes(text.begin(), text.end());
     },
     Use::Sync, "holds no events; the show runs without its sync accents"},
    {"MissingMesh", "data\\objects\\tor00.o3d", nullptr, Use::Mesh,
     "cannot open the mesh file: No such file or directory"},
    {"MeshOfRandomBytes", "data\\objects\\tor01.o3d", [] { return Bytes(37, 0xA5); }, Use::Mesh,
     "not a valid .o3d mesh, left empty"},
    {"FolderForAPicture", "data\\textures\\light2.jpg", nullptr, Use::Texture,
     "cannot be opened: a folder, not a file", Plant::Folder},
    {"FolderForAScene", "data\\scenes\\ov.3ds", nullptr, Use::TitleScene,
     "cannot open the scene file: a folder, not a file", Plant::Folder},
    {"FolderForAMesh", "data\\objects\\tor00.o3d", nullptr, Use::Mesh,
     "cannot open the mesh file: a folder, not a file", Plant::Folder},
    {"FolderForTheSync", "data\\sync\\sync.dat", nullptr, Use::Sync,
     "cannot be opened: a folder, not a file; the show runs without its sync accents",
     Plant::Folder},
    {"LinkLoopForAPicture", "data\\textures\\light2.jpg", nullptr, Use::Texture,
     "cannot be opened: Too many levels of symbolic links", Plant::LinkLoop},
    {"LinkLoopForAMesh", "data\\objects\\tor00.o3d", nullptr, Use::Mesh,
     "cannot open the mesh file: Too many levels of symbolic links", Plant::LinkLoop},
    {"LinkLoopForTheSync", "data\\sync\\sync.dat", nullptr, Use::Sync,
     "cannot be opened: Too many levels of symbolic links; the show runs without its sync "
     "accents",
     Plant::LinkLoop},
    {"EmptyMesh", "data\\objects\\tor00.o3d", [] { return Bytes{}; }, Use::Mesh,
     "empty (0 bytes); the mesh is left empty"},
    {"EmptyScene", "data\\scenes\\ov.3ds", [] { return Bytes{}; }, Use::TitleScene,
     "scene load stopped: the file is empty (0 bytes)"},
    // A pipe would hold the show until something wrote into it.
    {"PipeForTheSync", "data\\sync\\sync.dat", nullptr, Use::Sync,
     "cannot be opened: a pipe, not a file; the show runs without its sync accents", Plant::Pipe},
    {"PipeForAMesh", "data\\objects\\tor00.o3d", nullptr, Use::Mesh,
     "cannot open the mesh file: a pipe, not a file", Plant::Pipe},
    // Root reads a file whatever its mode says, so these run only for other users.
    {"PictureInAnUnreadableFolder", "data\\textures\\light2.jpg", [] { return OneColour(2, 2); },
     Use::Texture, "cannot be opened: Permission denied", Plant::UnreadableFolder},
    {"SceneInAnUnreadableFolder", "data\\scenes\\ov.3ds",
     [] { return SceneWithCamera("Camera01"); }, Use::TitleScene,
     "cannot open the scene file: Permission denied", Plant::UnreadableFolder},
    {"UnreadableSync", "data\\sync\\sync.dat",
     [] {
         // The contents are several lines of numbers, so that the permissions are what the load
         // fails on.
         std::string text = "1000 0\n2000 1\n0 0\n";
         return Bytes(text.begin(), text.end());
     },
     Use::Sync, "cannot be opened: Permission denied; the show runs without its sync accents",
     Plant::Unreadable},
};

// Loads the file once in the way its kind is used and checks the result the show would get. It is
// called twice per test, so it must leave nothing behind that changes the second load, apart from
// what the loaders themselves remember.
void UseFile(const FailureCase& c, IDirect3DDevice7* device) {
    switch (c.use) {
        case Use::Texture:
            // A line that starts with "warning:" belongs to a picture that still loads. The first
            // letter decides it, so no fatal message of a texture row may begin with w.
            EXPECT_EQ(LoadTexture(c.file, device, 0x38), c.line[0] == 'w' ? S_OK : E_FAIL);
            break;
        case Use::AlphaOnly: {
            IDirectDrawSurface7* surface = nullptr;
            // On failure the surface must stay null, so that a caller cannot draw with a half-made
            // one.
            EXPECT_EQ(LoadAlphaMap(c.file, &surface, device, 0x78), E_FAIL);
            EXPECT_EQ(surface, nullptr);
            break;
        }
        case Use::TitleScene: {
            Scene scene;
            // Load returns 0 on success. The result is passed on to RequireCamera, which must
            // refuse the scene either way: after a failed load without adding a second line about
            // the camera, and after a good load because the camera is missing.
            const bool loaded = scene.Load(c.file) == 0;
            EXPECT_FALSE(RequireCamera(&scene, c.file, loaded, "Camera01"));
            break;
        }
        case Use::Sync: {
            SyncEvent* events = nullptr;
            ReadSyncFile(&events, c.file);
            // Null events are what lets the show run on without its sync accents.
            EXPECT_EQ(events, nullptr);
            break;
        }
        case Use::Mesh: {
            O3DMesh mesh;
            EXPECT_EQ(LoadO3D(c.file, &mesh), E_FAIL);
            // The mesh is freed after the failed load too, as a caller would do.
            FreeMesh(&mesh);
            break;
        }
    }
}

// Releases the textures after each test. Rows share file names and the row with the warning does
// load a texture, so nothing is carried over into the next row.
class FailureLines : public testing::TestWithParam<FailureCase> {
  protected:
    void TearDown() override { ReleaseTextures(); }
};

// Puts the obstacle in place of the file, or on the file already written. For the two permission
// cases the file must exist beforehand: a folder without permissions could not be written into.
void PlantAt(const fs::path& file, Plant plant) {
    switch (plant) {
        case Plant::Bytes:
            break;
        case Plant::Folder:
            fs::create_directories(file);
            break;
        case Plant::LinkLoop:
            // The link's target is its own name, resolved in its own folder, so opening it goes
            // round in circles until the system gives up.
            fs::create_symlink(file.filename(), file);
            break;
        case Plant::Pipe:
            // A pipe with no writer would block a plain open for reading, so the loaders have to
            // recognise it first. The assertion needs a function that returns void, and on failure
            // it leaves just this helper.
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            break;
        case Plant::Unreadable:
            fs::permissions(file, fs::perms::none);
            break;
        case Plant::UnreadableFolder:
            fs::permissions(file.parent_path(), fs::perms::none);
            break;
    }
}

TEST_P(FailureLines, OneLineNamingTheResolvedPath) {
    const FailureCase& c = GetParam();
    const bool unreadable = c.plant == Plant::Unreadable || c.plant == Plant::UnreadableFolder;
    // This has to come before anything is planted, because for root the load would succeed and the
    // expected line would not appear.
    if (unreadable && geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its permissions";
    TemporaryFolder folder;
    const fs::path data = fs::path(folder.path()) / "data";
    fs::create_directories(data);
    // Drops the five characters of "data\" and turns the remaining backslashes round:
    // data\textures\cut.jpg becomes textures/cut.jpg below the temporary data folder.
    std::string relative = std::string(c.file).substr(5);
    for (char& ch : relative)
        if (ch == '\\')
            ch = '/';
    const fs::path file = data / relative;
    fs::create_directories(file.parent_path());
    if (c.bytes)
        writers::WriteFileBytes(file, c.bytes());
    PlantAt(file, c.plant);
    // The data folder is a setting of the whole process, so the old value is kept and put back
    // after the loads.
    const std::string savedFolder = platform::DataFolder();
    platform::SetDataFolder(data.string());

    test_support::RealDevice d;
    ASSERT_TRUE(d.ok()) << d.failure();
    // The capture begins once the device exists, so that what its creation may print is not
    // counted as part of the file's line.
    testing::internal::CaptureStderr();
    UseFile(c, d.device);
    UseFile(c, d.device);  // a second part, or the load after a rebuild
    const std::string err = testing::internal::GetCapturedStderr();
    platform::SetDataFolder(savedFolder);
    if (c.plant == Plant::UnreadableFolder)
        fs::permissions(file.parent_path(), fs::perms::owner_all);  // so that it can be removed
    // The whole output is compared, not searched. That checks the resolved path with forward
    // slashes, and also that the second load stayed silent, since a repeated line would make the
    // texts differ.
    EXPECT_EQ(err, "lockstep: " + file.string() + ": " + c.line + "\n");
}

// Uses the row's name as the test's suffix in place of a number, so a failing row can be run by
// name.
INSTANTIATE_TEST_SUITE_P(Table, FailureLines, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
