// Scene::Load: the model (MDATA) and keyframer (KFDATA) sections of a 3D Studio
// file. Unhandled chunks are skipped by their length at every level. Points
// (x, y, z) of the file's right-handed z-up space become (x, z, y) in the
// renderer's left-handed y-up space.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/open_for_reading.h"
#include "platform/report.h"
#include "scene/chunk_reader.h"
#include "scene/keyframe_nodes.h"
#include "scene/scene.h"

namespace {

constexpr std::uint16_t kMain3ds = 0x4D4D;
constexpr std::uint16_t kM3dVersion = 0x0002;
constexpr std::uint16_t kMData = 0x3D3D;
constexpr std::uint16_t kNamedObject = 0x4000;
constexpr std::uint16_t kNTriObject = 0x4100;
constexpr std::uint16_t kNDirectLight = 0x4600;
constexpr std::uint16_t kNCamera = 0x4700;
constexpr std::uint16_t kMatEntry = 0xAFFF;
constexpr std::uint16_t kMatName = 0xA000;
constexpr std::uint16_t kMatTexMap = 0xA200;
constexpr std::uint16_t kMatTex2Map = 0xA33A;
constexpr std::uint16_t kMatMapName = 0xA300;
constexpr std::uint16_t kKfData = 0xB000;
constexpr std::uint16_t kObjectNodeTag = 0xB002;
constexpr std::uint16_t kCameraNodeTag = 0xB003;
constexpr std::uint16_t kTargetNodeTag = 0xB004;
constexpr std::uint16_t kLightNodeTag = 0xB005;
constexpr std::uint16_t kKfSeg = 0xB008;

// A sub-chunk that is not handled, stream right after its id.
int Skip(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    return EndChunk(file, span);
}

int ReadVersion(std::FILE* file, Scene* scene) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    scene->version = ReadU32(file);
    return EndChunk(file, span);
}

// NAMED_OBJECT: a name, then the object chunk(s) listed under that name.
int ReadNamedObject(std::FILE* file, Scene* scene) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    char name[kNameSize];
    ReadString(file, name, sizeof(name));
    while (MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        SceneObject* object = nullptr;
        switch (id) {
            case kNTriObject:
                object = new MeshObject(scene);
                break;
            case kNDirectLight:
                object = new LightObject(scene);
                break;
            case kNCamera:
                object = new CameraObject(scene);
                break;
            default:
                if (Skip(file))
                    return 1;
                continue;
        }
        if (object->Read(file)) {
            delete object;
            return 1;
        }
        scene->objects.Append(name, object);
    }
    return EndChunk(file, span);
}

// MAT_TEXMAP or MAT_TEX2MAP: the map's file name into buffer; the map's other
// settings are skipped.
int ReadMap(std::FILE* file, char* buffer) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    while (MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        if (id == kMatMapName) {
            ChunkSpan nameSpan;
            if (BeginChunk(file, &nameSpan))
                return 1;
            ReadString(file, buffer, kNameSize);
            if (EndChunk(file, nameSpan))
                return 1;
        } else if (Skip(file)) {
            return 1;
        }
    }
    return EndChunk(file, span);
}

int ReadMaterial(std::FILE* file, Scene* scene) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    Material* material = new Material(scene);
    char name[kNameSize] = {};
    int failed = 0;
    while (failed == 0 && MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span)) {
            failed = 1;
            break;
        }
        switch (id) {
            case kMatName: {
                ChunkSpan nameSpan;
                failed = BeginChunk(file, &nameSpan);
                if (failed == 0) {
                    ReadString(file, name, sizeof(name));
                    failed = EndChunk(file, nameSpan);
                }
                break;
            }
            case kMatTexMap:
                material->mapName = material->MapNameBuffer(0);
                failed = ReadMap(file, material->mapName);
                break;
            case kMatTex2Map:
                material->map2Name = material->MapNameBuffer(1);
                failed = ReadMap(file, material->map2Name);
                break;
            default:
                failed = Skip(file);
                break;
        }
    }
    if (failed != 0 || EndChunk(file, span) != 0) {
        delete material;
        return 1;
    }
    scene->materials.Append(name, material);
    return 0;
}

// The two sections are read up to the end of the file even when their lengths
// claim more (a truncated file), so that the objects before the cut are kept; the
// load still fails. Everything inside is held to the shortened span.
bool ClampToFile(ChunkSpan* span, long fileEnd) {
    if (span->end <= fileEnd)
        return false;
    span->end = fileEnd;
    return true;
}

int ReadMData(std::FILE* file, Scene* scene, long fileEnd) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    const bool cut = ClampToFile(&span, fileEnd);
    while (MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        int failed;
        if (id == kNamedObject) {
            failed = ReadNamedObject(file, scene);
        } else if (id == kMatEntry && (scene->flags & kSceneReadMaterials) != 0) {
            failed = ReadMaterial(file, scene);
        } else {
            failed = Skip(file);
        }
        if (failed)
            return 1;
    }
    return cut ? ReadFailure("the file ends inside the model section") : EndChunk(file, span);
}

int ReadKfSeg(std::FILE* file, Scene* scene) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    scene->firstFrame = ReadU32(file);
    scene->lastFrame = ReadU32(file);
    return EndChunk(file, span);
}

int ReadKfData(std::FILE* file, Scene* scene, long fileEnd) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    const bool cut = ClampToFile(&span, fileEnd);
    while (MoreInChunk(file, span)) {
        const std::uint16_t id = ReadU16(file);
        if (CheckSubChunk(file, span))
            return 1;
        KeyframeNode* node = nullptr;
        switch (id) {
            case kObjectNodeTag:
                node = new ObjectNode(scene);
                break;
            case kCameraNodeTag:
                node = new CameraNode(scene);
                break;
            case kTargetNodeTag:
                node = new TargetNode(scene);
                break;
            case kLightNodeTag:
                node = new LightNode(scene);
                break;
            case kKfSeg:
                if (ReadKfSeg(file, scene))
                    return 1;
                continue;
            default:
                if (Skip(file))
                    return 1;
                continue;
        }
        // A node that reads lists itself; one that fails is not listed.
        if (node->Read(file)) {
            delete node;
            return 1;
        }
    }
    return cut ? ReadFailure("the file ends inside the keyframer section") : EndChunk(file, span);
}

}  // namespace

int Scene::Load(const char* path) {
    const std::string subject = platform::FileSubject(path);
    platform::ReadableFile file = platform::OpenDataFileForReading(path);
    if (!file) {
        Release();
        platform::Report(subject, "cannot open the scene file: %s", file.Reason().c_str());
        return 1;
    }
    const int result = Load(file.get());
    if (result != 0 && file.Size() == 0)
        platform::Report(subject, "scene load stopped: the file is empty (0 bytes)");
    else if (result != 0 && std::ferror(file.get()) != 0)
        platform::Report(subject, "scene load stopped: read error: %s", std::strerror(errno));
    else if (result != 0)
        platform::Report(subject, "scene load stopped: %s", ReadFailureReason());
    return result;
}

int Scene::Load(std::FILE* file) {
    Release();
    ClearReadFailure();
    // The children of MAIN3DS are read to the end of the file, whatever its own
    // length says; the file's size is therefore the bound of every chunk.
    ChunkSpan whole;
    if (StreamSpan(file, &whole))
        return 1;
    const std::uint16_t magic = ReadU16(file);
    if (std::feof(file) || magic != kMain3ds)
        return ReadFailure("the file does not start with MAIN3DS (0x4D4D)");
    ChunkSpan main;
    if (BeginChunk(file, &main))
        return 1;
    const ChunkSpan top{main.start, whole.end};
    int result = 0;
    while (MoreInChunk(file, top)) {
        const std::uint16_t id = ReadU16(file);
        if (std::feof(file))
            break;
        // The sections check their own lengths against the file (see ClampToFile).
        if (id != kMData && id != kKfData && CheckSubChunk(file, top)) {
            result = 1;
            break;
        }
        int failed;
        switch (id) {
            case kM3dVersion:
                failed = ReadVersion(file, this);
                break;
            case kMData:
                failed = ReadMData(file, this, whole.end);
                break;
            case kKfData:
                failed = ReadKfData(file, this, whole.end);
                break;
            default:
                failed = Skip(file);
                break;
        }
        if (failed) {
            result = 1;
            break;
        }
    }
    // Linked also after a failure, so that what was read is consistent.
    LinkNodes(this);
    return result;
}

// ---------------------------------------------------------------- cameras, lights

int CameraObject::Read(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    if (BytesLeft(file, span) < 32)
        return ReadFailure("a camera chunk is too short for its eight floats");
    const float px = ReadFloat(file), py = ReadFloat(file), pz = ReadFloat(file);
    const float tx = ReadFloat(file), ty = ReadFloat(file), tz = ReadFloat(file);
    position = Vector3(px, pz, py);
    target = Vector3(tx, tz, ty);
    roll = ReadFloat(file);
    fov = LensToFov(ReadFloat(file));
    return EndChunk(file, span);
}

int LightObject::Read(std::FILE* file) {
    ChunkSpan span;
    if (BeginChunk(file, &span))
        return 1;
    if (BytesLeft(file, span) < 12)
        return ReadFailure("a light chunk is too short for its position");
    const float x = ReadFloat(file), y = ReadFloat(file), z = ReadFloat(file);
    position = Vector3(x, z, y);
    return EndChunk(file, span);
}
