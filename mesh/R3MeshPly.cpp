// PLY mesh files: vertices with optional normals, polygon faces with material and
// segment ids.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "mesh/PlyFile.h"
#include "mesh/R3Mesh.h"
#include "mesh/R3MeshReader.h"

namespace {

// Doubles, so that double coordinates of a file keep every bit; float ones convert exactly.
struct PlyVertexRecord {
  double x, y, z, nx, ny, nz;
};

// nverts must stay 8 bits wide to match the PLY_UCHAR count in face_props, which caps a polygon at
// 255 corners. verts points at the corner list and does not own it.
struct PlyFaceRecord {
  unsigned char nverts;
  int* verts;
  int material;
  int segment;
};

const PlyProperty vert_props[] = {
    {"x", PLY_FLOAT, PLY_DOUBLE, offsetof(PlyVertexRecord, x), 0, 0, 0, 0},
    {"y", PLY_FLOAT, PLY_DOUBLE, offsetof(PlyVertexRecord, y), 0, 0, 0, 0},
    {"z", PLY_FLOAT, PLY_DOUBLE, offsetof(PlyVertexRecord, z), 0, 0, 0, 0},
    {"nx", PLY_FLOAT, PLY_DOUBLE, offsetof(PlyVertexRecord, nx), 0, 0, 0, 0},
    {"ny", PLY_FLOAT, PLY_DOUBLE, offsetof(PlyVertexRecord, ny), 0, 0, 0, 0},
    {"nz", PLY_FLOAT, PLY_DOUBLE, offsetof(PlyVertexRecord, nz), 0, 0, 0, 0},
};

const PlyProperty face_props[] = {
    {"vertex_indices", PLY_INT, PLY_INT, offsetof(PlyFaceRecord, verts), 1, PLY_UCHAR, PLY_UCHAR,
     offsetof(PlyFaceRecord, nverts)},
    {"material_id", PLY_INT, PLY_INT, offsetof(PlyFaceRecord, material), 0, 0, 0, 0},
    {"segment_id", PLY_INT, PLY_INT, offsetof(PlyFaceRecord, segment), 0, 0, 0, 0},
};

const int kNVertProps = sizeof(vert_props) / sizeof(vert_props[0]);
const int kNFaceProps = sizeof(face_props) / sizeof(face_props[0]);

// The writer's face record, shared by all meshes.
PlyFaceRecord write_face;
int write_corners[3];

// Whether every coordinate of the mesh is a float exactly, so that float properties keep
// them; otherwise the file gets double properties, which every PLY reader takes too.
bool PositionsAreFloats(const R3Mesh& mesh) {
  for (int i = 0; i < mesh.NVertices(); i++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
    for (int d = 0; d < 3; d++) {
      if (static_cast<double>(static_cast<float>(p[d])) != p[d]) return false;
    }
  }
  return true;
}

bool HasProperty(PlyProperty** plist, int nprops, const char* name) {
  for (int j = 0; j < nprops; j++) {
    if (!strcmp(plist[j]->name, name)) return true;
  }
  return false;
}

// Requests every property of the table that the element has; returns a bit per
// table entry requested.
int RequestProperties(PlyFile* ply, const char* elem_name, PlyProperty** plist, int nprops,
                      const PlyProperty* table, int ntable) {
  // A file with x, y, z and nx, all granted, gives 1 + 2 + 4 + 8 = 15.
  int requested = 0;
  for (int j = 0; j < nprops; j++) {
    for (int k = 0; k < ntable; k++) {
      if (strcmp(plist[j]->name, table[k].name)) continue;
      // A name that appears twice is requested once: after a success its bit is set and later
      // matches are skipped.
      if (!(requested & (1 << k)) && ply_get_property(ply, elem_name, &table[k]))
        requested |= 1 << k;
    }
  }
  return requested;
}

}  // namespace

int R3Mesh::ReadPlyFile(const char* filename) {
  allocation_failed = false;
  if (!RNIsRegularFile(filename)) return 0;
  FILE* fp = fopen(filename, "rb");
  if (!fp) {
    RNFail("Unable to open file: %s", filename);
    return 0;
  }
  // Room made ahead takes memory at once: never more than a file of this size can fill,
  // at 12 bytes a vertex and 8 a triangle, whatever its counts say.
  struct stat file_info;
  const long long head_start = (fstat(fileno(fp), &file_info) == 0) ? file_info.st_size : 0;
  errno = 0;  // what the reader reports next is no system failure
  int nelems = 0;
  char** elem_list = nullptr;
  PlyFile* ply = ply_read(fp, &nelems, &elem_list);
  if (!ply) {
    RNFail("Unable to read ply file: %s", filename);
    fclose(fp);
    return 0;
  }
  float version;
  int file_type;
  ply_get_info(ply, &version, &file_type);
  R3MeshVertex* corners[UCHAR_MAX];  // of one face: the record holds its count in 8 bits

  for (int e = 0; e < nelems; e++) {
    const char* elem_name = elem_list[e];
    int count = 0, nprops = 0;
    PlyProperty** plist = ply_get_element_description(ply, elem_name, &count, &nprops);
    if (!plist && nprops > 0) {
      RNFail("Unable to read element %s in ply file %s", elem_name, filename);
      ply_close(ply);
      return 0;
    }

    if (!strcmp(elem_name, "vertex")) {
      // The kit has checked count against the bytes the file holds.
      R3MeshVertex* block = nullptr;
      if (count > 0) {
        if (count > INT_MAX - NVertices() || !(block = AllocateVertexBlock(count))) {
          RNFail("Unable to allocate %d vertices for ply file %s", count, filename);
          ply_close(ply);
          return 0;
        }
        vertices.Reserve(NVertices() + count);
        ExpectVertices((int)std::min<long long>(count, head_start / 12));
      }
      int requested = RequestProperties(ply, elem_name, plist, nprops, vert_props, kNVertProps);
      bool normals = (requested & (1 << 3)) != 0;
      PlyVertexRecord record = {0, 0, 0, 0, 0, 0};
      for (int i = 0; i < count; i++) {
        if (!ply_get_element(ply, &record)) {
          RNFail("Unable to read vertex %d in ply file %s", i, filename);
          ply_close(ply);
          return 0;
        }
        if (!std::isfinite(record.x) || !std::isfinite(record.y) || !std::isfinite(record.z)) {
          RNFail("Bad coordinates for vertex %d in ply file %s", i, filename);
          ply_close(ply);
          return 0;
        }
        const R3Point position(record.x, record.y, record.z);
        R3MeshVertex* vertex =
            normals ? CreateVertex(position, R3Vector(record.nx, record.ny, record.nz), &block[i])
                    : CreateVertex(position, &block[i]);
        if (!vertex) {
          RNFail("Unable to create vertex %d in ply file %s", i, filename);
          ply_close(ply);
          return 0;
        }
      }
    } else if (!strcmp(elem_name, "face")) {
      if (count > 0 && count <= INT_MAX - NFaces()) {
        faces.Reserve(NFaces() + count);
        ExpectFaces((int)std::min<long long>(count, head_start / 8));
      }
      // Many exporters name the corner list vertex_index; it is taken when vertex_indices
      // is missing.
      PlyProperty props[kNFaceProps];
      std::copy(face_props, face_props + kNFaceProps, props);
      if (!HasProperty(plist, nprops, "vertex_indices") &&
          HasProperty(plist, nprops, "vertex_index"))
        props[0].name = "vertex_index";
      RequestProperties(ply, elem_name, plist, nprops, props, kNFaceProps);
      for (int i = 0; i < count; i++) {
        // The corner list stays the kit's, reused from face to face.
        PlyFaceRecord record = {0, nullptr, -1, 0};
        if (!ply_get_element_transient(ply, &record)) {
          RNFail("Unable to read face %d in ply file %s", i, filename);
          ply_close(ply);
          return 0;
        }
        int n = record.nverts;
        // Faces of fewer than three corners make nothing, so their corners are
        // never looked up. Otherwise every corner is checked before any triangle
        // of the face is made.
        if (n < 3) continue;
        for (int k = 0; k < n; k++) {
          if (record.verts[k] < 0 || record.verts[k] >= NVertices()) {
            RNFail("Bad vertex index %d in face %d of ply file %s", record.verts[k], i, filename);
            ply_close(ply);
            return 0;
          }
        }
        for (int k = 0; k < n; k++) corners[k] = vertices[record.verts[k]];
        if (mesh_reader::AddFan(this, corners, n, record.material, record.segment) < 0) {
          RNFail("Unable to create face %d in ply file %s", i, filename);
          ply_close(ply);
          return 0;
        }
      }
    } else if (!ply_get_other_element(ply, elem_name, count)) {
      RNFail("Unable to read element %s in ply file %s", elem_name, filename);
      ply_close(ply);
      return 0;
    }
  }

  ply_close(ply);
  return NFaces();
}

int R3Mesh::WritePlyFile(const char* filename) {
  const char* elem_names[] = {"vertex", "face"};
  float version;
  PlyFile* ply = ply_open_for_writing(filename, 2, elem_names, PLY_ASCII, &version);
  if (!ply) return -1;

  // Every step is checked; a full disk must not pass for a written file.
  int ok = ply_element_count(ply, "vertex", NVertices());
  const int file_type = PositionsAreFloats(*this) ? PLY_FLOAT : PLY_DOUBLE;
  for (int k = 0; k < 3; k++) {
    PlyProperty coordinate = vert_props[k];
    coordinate.external_type = file_type;
    ok = ok && ply_describe_property(ply, "vertex", &coordinate);
  }
  ok = ok && ply_element_count(ply, "face", NFaces());
  for (int k = 0; k < kNFaceProps; k++)
    ok = ok && ply_describe_property(ply, "face", &face_props[k]);
  ok = ok && ply_header_complete(ply);

  ok = ok && ply_put_element_setup(ply, "vertex");
  for (int i = 0; ok && i < NVertices(); i++) {
    const R3Point& p = vertices[i]->position;
    PlyVertexRecord record = {p.X(), p.Y(), p.Z(), 0, 0, 0};
    ok = ply_put_element(ply, &record);
  }
  ok = ok && ply_put_element_setup(ply, "face");
  for (int i = 0; ok && i < NFaces(); i++) {
    const R3MeshFace* face = faces[i];
    write_face.nverts = 3;
    write_face.verts = write_corners;
    for (int k = 0; k < 3; k++) write_corners[k] = face->vertex[k]->id;
    write_face.material = FaceMaterial(face);
    write_face.segment = FaceSegment(face);
    ok = ply_put_element(ply, &write_face);
  }
  if (!ply_close(ply)) ok = 0;
  if (!ok) {
    RNFail("Unable to write file %s", filename);
    return 0;
  }
  return NFaces();
}
