// The demo game's small 3D model, built with the 3D classes and written
// through their ToProto: a cube of side 2 around the origin (mesh "cube",
// 24 lit vertices, four per face, each face's texture coordinates running
// 0..1) and a model "cube" with a one-bone skeleton drawing it through an
// unculled, point-filtered 3D effect that names the texture. The texture
// name is read relative to the folder of the P3D file. Any thread.
#pragma once

#include <string>

namespace VkProtoBuf {
class P3dFile;
}

void BuildCubeFile(const std::string& textureName, VkProtoBuf::P3dFile& file);
// The serialized file: the bytes of a ".p3d".
std::string CubeFileBytes(const std::string& textureName);
