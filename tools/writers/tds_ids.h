// Chunk ids of the 3D Studio (.3ds) file format, under their published names.
#pragma once

#include <cstdint>

namespace writers::tds::id {

constexpr std::uint16_t COLOR_F = 0x0010;
constexpr std::uint16_t COLOR_24 = 0x0011;
constexpr std::uint16_t INT_PERCENTAGE = 0x0030;
constexpr std::uint16_t M3D_VERSION = 0x0002;
constexpr std::uint16_t MASTER_SCALE = 0x0100;
constexpr std::uint16_t MAIN3DS = 0x4D4D;
constexpr std::uint16_t MDATA = 0x3D3D;
constexpr std::uint16_t MESH_VERSION = 0x3D3E;
constexpr std::uint16_t NAMED_OBJECT = 0x4000;
constexpr std::uint16_t N_TRI_OBJECT = 0x4100;
constexpr std::uint16_t POINT_ARRAY = 0x4110;
constexpr std::uint16_t FACE_ARRAY = 0x4120;
constexpr std::uint16_t MSH_MAT_GROUP = 0x4130;
constexpr std::uint16_t TEX_VERTS = 0x4140;
constexpr std::uint16_t SMOOTH_GROUP = 0x4150;
constexpr std::uint16_t MESH_MATRIX = 0x4160;
constexpr std::uint16_t N_DIRECT_LIGHT = 0x4600;
constexpr std::uint16_t DL_SPOTLIGHT = 0x4610;
constexpr std::uint16_t N_CAMERA = 0x4700;
constexpr std::uint16_t MAT_ENTRY = 0xAFFF;
constexpr std::uint16_t MAT_NAME = 0xA000;
constexpr std::uint16_t MAT_DIFFUSE = 0xA020;
constexpr std::uint16_t MAT_TEXMAP = 0xA200;
constexpr std::uint16_t MAT_MAPNAME = 0xA300;
constexpr std::uint16_t MAT_TEX2MAP = 0xA33A;
constexpr std::uint16_t KFDATA = 0xB000;
constexpr std::uint16_t OBJECT_NODE_TAG = 0xB002;
constexpr std::uint16_t CAMERA_NODE_TAG = 0xB003;
constexpr std::uint16_t TARGET_NODE_TAG = 0xB004;
constexpr std::uint16_t LIGHT_NODE_TAG = 0xB005;
constexpr std::uint16_t KFSEG = 0xB008;
constexpr std::uint16_t KFCURTIME = 0xB009;
constexpr std::uint16_t KFHDR = 0xB00A;
constexpr std::uint16_t NODE_HDR = 0xB010;
constexpr std::uint16_t INSTANCE_NAME = 0xB011;
constexpr std::uint16_t PIVOT = 0xB013;
constexpr std::uint16_t POS_TRACK_TAG = 0xB020;
constexpr std::uint16_t ROT_TRACK_TAG = 0xB021;
constexpr std::uint16_t SCL_TRACK_TAG = 0xB022;
constexpr std::uint16_t FOV_TRACK_TAG = 0xB023;
constexpr std::uint16_t ROLL_TRACK_TAG = 0xB024;
constexpr std::uint16_t MORPH_TRACK_TAG = 0xB026;
constexpr std::uint16_t HIDE_TRACK_TAG = 0xB029;
constexpr std::uint16_t NODE_ID = 0xB030;

}  // namespace writers::tds::id
