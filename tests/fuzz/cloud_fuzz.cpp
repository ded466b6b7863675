// Feeds arbitrary bytes to the point cloud readers, as a file of one cloud format, and takes
// the measures of what they accept.

#include <cstdint>
#include <string>

#include "mesh/R3Mesh.h"
#include "scratch_file.h"
#include "tool/DescriptorRun.h"
#include "tool/PointCloud.h"
#include "tool/Points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile(CLOUD_EXTENSION);
  if (!WriteScratchFile(path, data, size)) return 0;
  R3Mesh mesh;
  std::string error;
  if (!ReadRunInput(path.c_str(), &mesh, &error) || !IsPointCloud(mesh)) return 0;
  if (!CheckRunMesh(mesh, "cloud", &error)) return 0;
  volatile double measures = CloudCentroid(mesh).X() + WorldRadius(&mesh, 1.0);
  (void)measures;
  return 0;
}
