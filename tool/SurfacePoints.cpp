#include "tool/SurfacePoints.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "mesh/R3Mesh.h"
#include "tool/OutputFile.h"

SurfaceSampler::SurfaceSampler(const R3Mesh& mesh, uint64_t seed) : mesh_(mesh), random_(seed) {
  cumulative_.resize(mesh.NFaces());
  double sum = 0.0;
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    double area = mesh.FaceArea(face);
    mesh.FacePlane(face);  // cached now, so that Next() only reads the mesh
    if (area > 0.0) last_face_ = i;
    sum += area;
    cumulative_[i] = FaceSum{sum, face};
  }
  if (!CanSample()) return;
  // About one face per bucket: a draw then searches a face or two instead of all of them.
  const size_t nbuckets = std::max<size_t>(1, cumulative_.size());
  bucket_scale_ = (double)nbuckets / Area();
  // A total too small for the scale to be finite puts every sum in the first bucket.
  if (!std::isfinite(bucket_scale_)) bucket_scale_ = 0;
  bucket_first_.assign(nbuckets + 1, (int)cumulative_.size());
  size_t next = 0;
  for (size_t i = 0; i < cumulative_.size() && next < nbuckets; i++) {
    for (const size_t b = BucketOf(cumulative_[i].sum); next <= b; next++) {
      bucket_first_[next] = (int)i;
    }
  }
}

// A sum below the target has a bucket no later than the target's, and a sum above it one no
// earlier, because BucketOf never decreases: so every face before bucket_first_[b] has a sum
// at most the target and the face at bucket_first_[b + 1] (if any) one above it.
int SurfaceSampler::FaceAt(double target, size_t b) const {
  const FaceSum* first = cumulative_.data() + bucket_first_[b];
  const FaceSum* last = cumulative_.data() + bucket_first_[b + 1];
  auto below = [](double t, const FaceSum& f) { return t < f.sum; };
  return (int)(std::upper_bound(first, last, target, below) - cumulative_.data());
}

int SurfaceSampler::CanSample() const {
  return (last_face_ >= 0) && std::isfinite(Area()) && (Area() > 0.0);
}

namespace {

// Asks for every cache line of a record or field, which the next stage reads.
template <typename Record>
void PrefetchRecord(const Record* record) {
  const char* bytes = reinterpret_cast<const char*>(record);
  for (size_t at = 0; at < sizeof(Record); at += 64) __builtin_prefetch(bytes + at);
  __builtin_prefetch(bytes + sizeof(Record) - 1);
}

}  // namespace

void SurfaceSampler::DrawBatch() {
  constexpr int kBatch = 64;
  struct Draw {
    double target;
    size_t bucket;
    double a, b, c;
  } draws[kBatch];
  // The square root makes the barycentric coordinates uniform over the triangle.
  for (Draw& d : draws) {
    d.target = Uniform() * Area();
    d.bucket = BucketOf(d.target);
    __builtin_prefetch(&bucket_first_[d.bucket]);
    const double s = std::sqrt(Uniform());
    const double t = Uniform();
    d.a = 1.0 - s;
    d.b = s * (1.0 - t);
    d.c = s * t;
  }
  for (const Draw& d : draws) __builtin_prefetch(&cumulative_[bucket_first_[d.bucket]]);
  // The first face whose running sum exceeds the draw: faces of zero area are never chosen,
  // and a draw that rounds up to the total falls on the last face with area.
  int face_ids[kBatch];
  for (int i = 0; i < kBatch; i++) {
    face_ids[i] = std::min(FaceAt(draws[i].target, draws[i].bucket), last_face_);
  }
  const R3MeshFace* faces[kBatch];
  for (int i = 0; i < kBatch; i++) {
    faces[i] = cumulative_[face_ids[i]].face;
    PrefetchRecord(faces[i]);
  }
  for (int i = 0; i < kBatch; i++) {
    for (int k = 0; k < 3; k++)
      PrefetchRecord(&mesh_.VertexPosition(mesh_.VertexOnFace(faces[i], k)));
  }
  batch_.resize(kBatch);
  for (int i = 0; i < kBatch; i++) {
    const Draw& d = draws[i];
    const R3Point& p0 = mesh_.VertexPosition(mesh_.VertexOnFace(faces[i], 0));
    const R3Point& p1 = mesh_.VertexPosition(mesh_.VertexOnFace(faces[i], 1));
    const R3Point& p2 = mesh_.VertexPosition(mesh_.VertexOnFace(faces[i], 2));
    batch_[i] = Point{R3Point(d.a * p0.X() + d.b * p1.X() + d.c * p2.X(),
                              d.a * p0.Y() + d.b * p1.Y() + d.c * p2.Y(),
                              d.a * p0.Z() + d.b * p1.Z() + d.c * p2.Z()),
                      mesh_.FaceNormal(faces[i])};
  }
  batch_next_ = 0;
}

Point VertexPoint(const R3Mesh& mesh, int k) {
  const R3MeshVertex* vertex = mesh.Vertex(k);
  return Point{mesh.VertexPosition(vertex), mesh.VertexNormal(vertex)};
}

int WritePointRecord(FILE* fp, const Point& point) {
  const float record[6] = {(float)point.position.X(), (float)point.position.Y(),
                           (float)point.position.Z(), (float)point.normal.X(),
                           (float)point.normal.Y(),   (float)point.normal.Z()};
  return fwrite(record, sizeof(float), 6, fp) == 6;
}

int WritePointsFile(const char* path, int count, const std::function<Point(int)>& point) {
  FILE* fp = OutputStream(path, kPointsOutput);
  if (!fp) return 0;
  for (int k = 0; k < count; k++) {
    if (!WritePointRecord(fp, point(k))) {
      fprintf(stderr, "Unable to write points file %s: %s\n", path, strerror(errno));
      AbandonOutput();
      return 0;
    }
  }
  return CommitOutputOrReport();
}
