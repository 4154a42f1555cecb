// The COLLADA reader against a plain TinyXML parse of the same bytes, in one
// run: a generated document of about 10 MiB holding six flat-shaded skinned
// meshes of 10,000 triangles each (30,000 vertices apiece, under the 16-bit
// limit),
// two weights per vertex over 20 joints, and a 100-key matrix animation of
// every joint.
//
// load/TinyXML parses the bytes with TiXmlDocument::Parse alone;
// load/TDaeFile runs the whole reader (the checked parse, then meshes, skin
// meshes, the skeleton, the model and the animation). After the table it
// prints both rates in MB/s and the reader's time over the parse's.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/common/BenchAssets.h"
#include "bench/common/MedianRecorder.h"
#include "core/model3d/TDaeFile.h"
#include "core/render/TAssetManager.h"

namespace {

using namespace VK50;

constexpr int kMeshes = 6;
// Each quad is split into two triangles, so the mesh holds 2 x 50 x 100 triangles, and one normal
// for each of their 30,000 corners.
constexpr int kGrid = 50;  // 50 x 100 quads: 10,000 triangles, 51 x 101 vertices
constexpr int kJoints = 20;
constexpr int kKeys = 100;
constexpr int kRepetitions = 5;

// Every value ends with a space, so appended calls form the space-separated lists that COLLADA
// float arrays hold. Seven decimals keep the byte count of each value nearly fixed.
void AppendFloat(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f ", value);
  out += text;
}

// The float_array count is count x stride, while the accessor keeps count and stride apart. For
// example, 5,151 positions with stride 3 give an array count of 15,453.
std::string FloatSource(const std::string& id, const std::string& values, int count, int stride,
                        const char* params) {
  return "<source id=\"" + id + "\"><float_array id=\"" + id + "-a\" count=\"" + std::to_string(count * stride) +
         "\">" + values + "</float_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" +
         std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">" + params +
         "</accessor></technique_common></source>\n";
}

// Writes a row-major 4x4 matrix that translates by (x, y, 0), with the offsets in elements 3 and
// 7. It is the identity only when both offsets are zero.
std::string Identity(double x, double y) {
  std::string out;
  const double m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
  for (double v : m) AppendFloat(out, v);
  return out;
}

const std::string& Document() {
  // The document is built once, on the first call, by this immediately invoked lambda. Every later
  // call returns the same bytes, so neither benchmark times the build.
  static const std::string bytes = [] {
    const int columns = kGrid + 1;
    const int rows = 2 * kGrid + 1;
    const int vertices = columns * rows;
    std::string geometries;
    std::string controllers;
    std::string instances;
    std::string jointNames;
    // The names J0 through J19 match the sid of each joint node written below.
    for (int j = 0; j < kJoints; ++j) {
      jointNames += 'J';
      jointNames += std::to_string(j);
      jointNames += ' ';
    }
    for (int m = 0; m < kMeshes; ++m) {
      const std::string id = "mesh" + std::to_string(m);
      std::string positions, normals, uvs, p;
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
          // Each mesh is shifted by its index along x, so the six meshes do not overlap.
          AppendFloat(positions, x * 1.013 + m);
          AppendFloat(positions, y * 0.987);
          AppendFloat(positions, (x * y % 7) * 0.031);
          AppendFloat(uvs, static_cast<double>(x) / kGrid);
          AppendFloat(uvs, static_cast<double>(y) / (2 * kGrid));
        }
      }
      // Flat shading, as exporters write it: one normal per corner.
      int corners = 0;
      for (int y = 0; y + 1 < rows; ++y) {
        for (int x = 0; x + 1 < columns; ++x) {
          // For the quad at x = 0 and y = 0, the corners are a = 0, b = 1, c = 51 and d = 52. The
          // two triangles are then (0, 1, 52) and (0, 52, 51).
          const int a = y * columns + x, b = a + 1, c = a + columns, d = c + 1;
          for (int corner : {a, b, d, a, d, c}) {
            const std::string index = std::to_string(corner) + " ";
            // Each corner writes three indices, matching the offsets 0, 1 and 2 of the inputs. The
            // position and texcoord share the vertex index, while corners++ gives every corner its
            // own normal.
            p += index + std::to_string(corners++) + " " + index;
            AppendFloat(normals, 0.0123 * x);
            AppendFloat(normals, 0.0456 * y);
            AppendFloat(normals, 0.998);
          }
        }
      }
      const std::string vertexParams =
          "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>";
      // The normal source is sized by corners (30,000), not by vertices (5,151).
      geometries += "<geometry id=\"" + id + "\"><mesh>\n" + FloatSource(id + "-p", positions, vertices, 3, vertexParams.c_str()) +
                    FloatSource(id + "-n", normals, corners, 3, vertexParams.c_str()) +
                    FloatSource(id + "-t", uvs, vertices, 2,
                                "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>") +
                    "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
                    "-p\"/></vertices><triangles count=\"" + std::to_string(2 * kGrid * 2 * kGrid) +
                    "\"><input semantic=\"VERTEX\" source=\"#" + id + "-v\" offset=\"0\"/>"
                    "<input semantic=\"NORMAL\" source=\"#" + id + "-n\" offset=\"1\"/>"
                    "<input semantic=\"TEXCOORD\" source=\"#" + id + "-t\" offset=\"2\" set=\"0\"/><p>" + p +
                    "</p></triangles></mesh></geometry>\n";

      std::string binds, weights, vcount, v;
      // Joint j sits at world y = j through the nested +1 offsets of its parents, so its inverse
      // bind matrix translates by -j.
      for (int j = 0; j < kJoints; ++j) binds += Identity(0, -j);
      // There are only two distinct weights. Each vertex points at index 0 (0.75) for its main
      // joint and index 1 (0.25) for the next joint.
      AppendFloat(weights, 0.75);
      AppendFloat(weights, 0.25);
      for (int i = 0; i < vertices; ++i) {
        vcount += "2 ";
        // The row index is scaled into 0..19. For example, vertex 2600 is in row 50, 50 x 20 / 101
        // = 9, so it gets joints 9 and 10. Row 100 maps to joint 19, and the next joint wraps to
        // J0.
        const int joint = (i / columns) * kJoints / rows;
        v += std::to_string(joint) + " 0 " + std::to_string((joint + 1) % kJoints) + " 1 ";
      }
      const std::string skin = id + "-skin";
      controllers += "<controller id=\"" + skin + "\"><skin source=\"#" + id + "\">"
                     "<source id=\"" + skin + "-j\"><Name_array id=\"" + skin + "-ja\" count=\"" +
                     std::to_string(kJoints) + "\">" + jointNames + "</Name_array><technique_common><accessor source=\"#" +
                     skin + "-ja\" count=\"" + std::to_string(kJoints) +
                     "\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>" +
                     FloatSource(skin + "-b", binds, kJoints, 16, "<param name=\"T\" type=\"float4x4\"/>") +
                     FloatSource(skin + "-w", weights, 2, 1, "<param name=\"WEIGHT\" type=\"float\"/>") +
                     "<joints><input semantic=\"JOINT\" source=\"#" + skin + "-j\"/><input semantic=\"INV_BIND_MATRIX\" "
                     "source=\"#" + skin + "-b\"/></joints><vertex_weights count=\"" + std::to_string(vertices) +
                     "\"><input semantic=\"JOINT\" source=\"#" + skin + "-j\" offset=\"0\"/><input semantic=\"WEIGHT\" "
                     "source=\"#" + skin + "-w\" offset=\"1\"/><vcount>" + vcount + "</vcount><v>" + v +
                     "</v></vertex_weights></skin></controller>\n";
      // Every skinned instance names N0 as its skeleton root.
      instances += "<node id=\"body" + std::to_string(m) + "\"><instance_controller url=\"#" + skin +
                   "\"><skeleton>#N0</skeleton></instance_controller></node>";
    }
    std::string nodes;
    // The loop opens all 20 nodes before the next loop closes any, so they form one chain, N0 > N1
    // > ... > N19. Each child is offset by +1 in y from its parent.
    for (int j = 0; j < kJoints; ++j)
      nodes += "<node id=\"N" + std::to_string(j) + "\" sid=\"J" + std::to_string(j) + "\"><matrix>" +
               Identity(0, j == 0 ? 0 : 1) + "</matrix>";
    for (int j = 0; j < kJoints; ++j) nodes += "</node>";
    std::string animations;
    std::string times;
    // The 100 keys run from 0 s to 99/30 = 3.3 s.
    for (int k = 0; k < kKeys; ++k) AppendFloat(times, k / 30.0);
    for (int j = 0; j < kJoints; ++j) {
      std::string id = "a";
      id += std::to_string(j);
      std::string matrices;
      // Each key moves the joint 0.01 further along x while keeping the same y offset as its rest
      // matrix.
      for (int k = 0; k < kKeys; ++k) matrices += Identity(0.01 * k, j == 0 ? 0 : 1);
      animations += "<animation id=\"" + id + "\">" +
                    FloatSource(id + "-t", times, kKeys, 1, "<param name=\"TIME\" type=\"float\"/>") +
                    FloatSource(id + "-m", matrices, kKeys, 16, "<param name=\"T\" type=\"float4x4\"/>") +
                    "<sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
                    "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-m\"/></sampler><channel source=\"#" + id +
                    "-s\" target=\"N" + std::to_string(j) + "/transform\"/></animation>\n";
    }
    // The libraries come first, then the scene, whose visual_scene holds the joint chain followed
    // by the six skinned instances.
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset><unit meter=\"0.01\"/></asset>\n"
           "<library_geometries>" + geometries + "</library_geometries>\n<library_controllers>" + controllers +
           "</library_controllers>\n<library_animations>" + animations +
           "</library_animations>\n<library_visual_scenes><visual_scene id=\"s\">" + nodes + instances +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
  }();
  return bytes;
}

void ParseOnly(benchmark::State& state) {
  const std::string& bytes = Document();
  for (auto _ : state) {
    // A new document on every iteration means each parse starts from an empty tree. Reading the
    // root keeps the parse from being optimised away.
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.RootElement());
  }
  // Iterations times bytes per iteration lets the table report a bytes-per-second rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void LoadDocument(benchmark::State& state) {
  const std::string& bytes = Document();
  // This installs the process asset manager before the first load. Later calls return the same
  // manager.
  BenchAssets();
  for (auto _ : state) {
    // The container is made and destroyed inside the loop, so both costs are part of each timed
    // iteration.
    auto container = std::make_shared<TDaeFile>("models/bench.dae");
    // A failed load marks the run as errored. MedianRecorder skips errored runs, so the summary
    // line at the end is not printed.
    if (!container->LoadFromBytes(bytes.data(), bytes.size())) state.SkipWithError("the document did not load");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  using Body = void (*)(benchmark::State&);
  // These names are the keys looked up in the recorder's map after the run.
  const std::pair<const char*, Body> entries[] = {{"load/TinyXML", ParseOnly}, {"load/TDaeFile", LoadDocument}};
  for (const auto& [name, body] : entries)
    benchmark::RegisterBenchmark(name, body)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly()
        ->UseRealTime();
  // If command-line flags filter out either entry, its name is missing from the map, and the
  // summary below is skipped.
  benchmark::Initialize(&argc, argv);
  // This builds the document here, if it is not built yet, so its size is printed before the
  // table. The size uses decimal megabytes.
  const double megabytes = Document().size() / 1e6;
  std::printf("COLLADA document: %.2f MB\n", megabytes);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  // The map holds the median seconds per iteration of each entry, taken from its repetitions.
  const auto& t = recorder.Seconds();
  // The rate is megabytes over seconds per iteration. For example, 10 MB parsed in 0.05 s gives
  // 200 MB/s. If the reader then takes 0.2 s, it runs at 50 MB/s and is reported as 4.00x the
  // parse.
  if (t.count("load/TinyXML") && t.count("load/TDaeFile"))
    std::printf("\nTinyXML parse %.1f MB/s, COLLADA reader %.1f MB/s: the reader takes %.2fx the parse\n",
                megabytes / t.at("load/TinyXML"), megabytes / t.at("load/TDaeFile"),
                t.at("load/TDaeFile") / t.at("load/TinyXML"));
  return 0;
}
