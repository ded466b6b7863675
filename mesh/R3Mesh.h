// Triangle mesh with full adjacency: every vertex knows its edges, every edge its
// two endpoints and up to one face on each side, every face its three corners and
// three edges. Derived values (edge length, face area, plane and box, vertex normal
// and curvature) are cached in the records and recomputed lazily when their flag
// says the cached value is stale.
#ifndef SIGMESH_MESH_R3MESH_H
#define SIGMESH_MESH_R3MESH_H

#include <cstdio>

#include "foundation/RNBasics.h"
#include "geometry/R3Shapes.h"

class R3MeshEdge;
class R3MeshFace;

// Flag bits of the records.
#define R3_MESH_VERTEX_OWNED_FLAG 0x1
#define R3_MESH_VERTEX_NORMAL_FLAG 0x2
#define R3_MESH_VERTEX_CURVATURE_FLAG 0x4
#define R3_MESH_EDGE_OWNED_FLAG 0x1
#define R3_MESH_EDGE_LENGTH_FLAG 0x2
#define R3_MESH_FACE_OWNED_FLAG 0x1
#define R3_MESH_FACE_AREA_FLAG 0x2
#define R3_MESH_FACE_PLANE_FLAG 0x4
#define R3_MESH_FACE_BBOX_FLAG 0x8

// Traversal counter shared by all meshes: a traversal increments it and treats a
// record whose mark equals it as visited, so marks never need clearing.
extern int R3mesh_mark;

// The records are plain data; the mesh keeps their adjacency consistent.
class R3MeshVertex {
 public:
  R3MeshVertex();

  RNArray<R3MeshEdge*> edges;  // incident edges, in creation order
  R3Point position;
  R3Vector normal;
  double curvature;
  int id;  // position in the mesh's vertex list; -1 while not in a mesh
  RNFlags flags;
  double value;
  int mark;
  void* data;
};

class R3MeshEdge {
 public:
  R3MeshEdge();

  // The edge runs from vertex[0] to vertex[1]. face[0] traverses it in that
  // direction, face[1] in the opposite one; null where there is none.
  R3MeshVertex* vertex[2];
  R3MeshFace* face[2];
  double length;
  int id;
  RNFlags flags;
  double value;
  int mark;
  void* data;
};

class R3MeshFace {
 public:
  R3MeshFace();

  R3MeshVertex* vertex[3];  // corners in winding order
  R3MeshEdge* edge[3];      // edge[i] joins vertex[i] and vertex[(i+1) % 3]
  R3Plane plane;            // normal follows the winding (right-hand rule)
  R3Box bbox;
  double area;  // undefined until first computed
  int material;
  int segment;
  int id;
  RNFlags flags;
  double value;
  int mark;
  void* data;
};

class R3Mesh {
 public:
  R3Mesh();
  virtual ~R3Mesh();
  // The records point at each other; a copy would share them.
  R3Mesh(const R3Mesh&) = delete;
  R3Mesh& operator=(const R3Mesh&) = delete;

  // Deletes every record (faces, then edges, then vertices) and frees the record
  // blocks. The name and the bounding box are kept.
  virtual void Empty();

  // Counts and list entries (no bounds check).
  int NVertices() const { return vertices.NEntries(); }
  int NEdges() const { return edges.NEntries(); }
  int NFaces() const { return faces.NEntries(); }
  R3MeshVertex* Vertex(int k) const { return vertices[k]; }
  R3MeshEdge* Edge(int k) const { return edges[k]; }
  R3MeshFace* Face(int k) const { return faces[k]; }

  const R3Box& BBox() const { return bbox; }
  const char* Name() const { return name; }

  // Vertex properties.
  const R3Point& VertexPosition(const R3MeshVertex* vertex) const { return vertex->position; }
  const R3Vector& VertexNormal(const R3MeshVertex* vertex) const;
  double VertexCurvature(const R3MeshVertex* vertex) const;
  int VertexID(const R3MeshVertex* vertex) const { return vertex->id; }
  int VertexDegree(const R3MeshVertex* vertex) const { return vertex->edges.NEntries(); }
  R3MeshEdge* EdgeOnVertex(const R3MeshVertex* vertex, int k) const { return vertex->edges[k]; }
  double VertexValue(const R3MeshVertex* vertex) const { return vertex->value; }
  int VertexMark(const R3MeshVertex* vertex) const { return vertex->mark; }
  void* VertexData(const R3MeshVertex* vertex) const { return vertex->data; }
  void SetVertexValue(R3MeshVertex* vertex, double value) { vertex->value = value; }
  void SetVertexMark(R3MeshVertex* vertex, int mark) { vertex->mark = mark; }
  void SetVertexData(R3MeshVertex* vertex, void* data) { vertex->data = data; }
  // Moves a vertex: invalidates the normal of the vertex, the lengths of its edges
  // and the planes and boxes of the faces around it; grows the mesh box.
  void SetVertexPosition(R3MeshVertex* vertex, const R3Point& position);
  // Angle deficit at the vertex times 3 over the area of its faces, negative where
  // the neighbours lie above the tangent plane; 0 on a boundary.
  double VertexGaussCurvature(const R3MeshVertex* vertex) const;

  // Edge properties.
  R3MeshVertex* VertexOnEdge(const R3MeshEdge* edge, int k) const { return edge->vertex[k]; }
  R3MeshFace* FaceOnEdge(const R3MeshEdge* edge, int k) const { return edge->face[k]; }
  double EdgeLength(const R3MeshEdge* edge) const;
  int EdgeID(const R3MeshEdge* edge) const { return edge->id; }
  double EdgeValue(const R3MeshEdge* edge) const { return edge->value; }
  int EdgeMark(const R3MeshEdge* edge) const { return edge->mark; }
  void* EdgeData(const R3MeshEdge* edge) const { return edge->data; }
  void SetEdgeValue(R3MeshEdge* edge, double value) { edge->value = value; }
  void SetEdgeMark(R3MeshEdge* edge, int mark) { edge->mark = mark; }
  void SetEdgeData(R3MeshEdge* edge, void* data) { edge->data = data; }

  // Face properties.
  R3MeshVertex* VertexOnFace(const R3MeshFace* face, int k) const { return face->vertex[k]; }
  R3MeshEdge* EdgeOnFace(const R3MeshFace* face, int k) const { return face->edge[k]; }
  double FaceArea(const R3MeshFace* face) const;
  const R3Plane& FacePlane(const R3MeshFace* face) const;
  const R3Vector& FaceNormal(const R3MeshFace* face) const { return FacePlane(face).Normal(); }
  const R3Box& FaceBBox(const R3MeshFace* face) const;
  // Mean of the three corners, computed afresh on every call.
  R3Point FaceCentroid(const R3MeshFace* face) const {
    const R3Point& p0 = face->vertex[0]->position;
    const R3Point& p1 = face->vertex[1]->position;
    const R3Point& p2 = face->vertex[2]->position;
    return R3Point((p0.X() + p1.X() + p2.X()) / 3.0, (p0.Y() + p1.Y() + p2.Y()) / 3.0,
                   (p0.Z() + p1.Z() + p2.Z()) / 3.0);
  }
  int FaceID(const R3MeshFace* face) const { return face->id; }
  int FaceMaterial(const R3MeshFace* face) const { return face->material; }
  int FaceSegment(const R3MeshFace* face) const { return face->segment; }
  double FaceValue(const R3MeshFace* face) const { return face->value; }
  int FaceMark(const R3MeshFace* face) const { return face->mark; }
  void* FaceData(const R3MeshFace* face) const { return face->data; }
  void SetFaceMaterial(R3MeshFace* face, int material) { face->material = material; }
  void SetFaceSegment(R3MeshFace* face, int segment) { face->segment = segment; }
  void SetFaceValue(R3MeshFace* face, double value) { face->value = value; }
  void SetFaceMark(R3MeshFace* face, int mark) { face->mark = mark; }
  void SetFaceData(R3MeshFace* face, void* data) { face->data = data; }

  // Whole-mesh measures: the total face area and the area-weighted mean of the
  // face centroids (the origin when the total area is 0).
  double Area() const;
  R3Point Centroid() const;

  // Adjacency queries; each answers null when the records are not related as asked.
  // direction 0: the edge of the face that leaves the vertex; nonzero: the one that
  // arrives at it.
  R3MeshEdge* EdgeOnVertex(const R3MeshVertex* vertex, const R3MeshFace* face, int direction) const;
  R3MeshEdge* EdgeAcrossVertex(const R3MeshVertex* vertex, const R3MeshEdge* edge,
                               const R3MeshFace* face) const;
  R3MeshEdge* EdgeBetweenVertices(const R3MeshVertex* va, const R3MeshVertex* vb) const;
  R3MeshVertex* VertexBetweenEdges(const R3MeshEdge* e1, const R3MeshEdge* e2) const;
  R3MeshFace* FaceBetweenEdges(const R3MeshEdge* e1, const R3MeshEdge* e2) const;
  R3MeshEdge* EdgeBetweenFaces(const R3MeshFace* f1, const R3MeshFace* f2) const;
  R3MeshVertex* VertexBetweenFaces(const R3MeshFace* f1, const R3MeshFace* f2,
                                   int direction = 0) const;
  // Not available: stops the program.
  R3MeshFace* FaceBetweenVertices(const R3MeshVertex* va, const R3MeshVertex* vb,
                                  int direction = 0) const;
  // Appends every face reachable from seed across shared edges, each once.
  void FindConnectedFaces(R3MeshFace* seed, RNArray<R3MeshFace*>& result);

  // Creation. A null record argument makes the mesh allocate (and later free) the
  // record; a supplied record is filled in and linked but never freed by the mesh.
  // When the storage for a record or for its place in a list cannot be had, the
  // operation reports "Unable to allocate mesh ...", sets AllocationFailed() and
  // returns null, the mesh as it was but for the edges a face made before the failure.
  virtual R3MeshVertex* CreateVertex(const R3Point& position, R3MeshVertex* vertex = nullptr);
  // Stores the normal unchanged and marks it current.
  virtual R3MeshVertex* CreateVertex(const R3Point& position, const R3Vector& normal,
                                     R3MeshVertex* vertex = nullptr);
  // The edge runs from va to vb; no test for an existing edge is made.
  virtual R3MeshEdge* CreateEdge(R3MeshVertex* va, R3MeshVertex* vb, R3MeshEdge* edge = nullptr);
  // The face winds va, vb, vc (three distinct vertices); missing edges are created.
  // Returns null when an edge side it needs is already taken (AllocationFailed()
  // stays as it was: that refusal is no failure of the mesh).
  virtual R3MeshFace* CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc,
                                 R3MeshFace* face = nullptr);
  // The edges must form a triangle, e1 sharing a vertex with e2, e2 with e3, e3 with e1.
  virtual R3MeshFace* CreateFace(R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3,
                                 R3MeshFace* face = nullptr);
  // e1 joins va and vb, e2 joins vb and vc, e3 joins vc and va.
  virtual R3MeshFace* CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc,
                                 R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3,
                                 R3MeshFace* face = nullptr);

  // Deletion. A face leaves its edges and vertices; an edge takes its faces with it;
  // a vertex takes its edges (and so its faces).
  virtual void DeleteVertex(R3MeshVertex* vertex);
  virtual void DeleteEdge(R3MeshEdge* edge);
  virtual void DeleteFace(R3MeshFace* face);

  // Whether a creation operation failed for want of memory since the mesh was made,
  // emptied or last began reading a file. Readers check it to tell a failed
  // allocation from a refused face.
  bool AllocationFailed() const { return allocation_failed; }

  // Not available: stops the program.
  virtual void MergeVertex(R3MeshVertex* vertex1, R3MeshVertex* vertex2);

  // Editing operations.
  virtual void MergeCoincidentVertices(double epsilon = -1);
  virtual R3MeshVertex* CollapseEdge(R3MeshEdge* edge, const R3Point& point);
  virtual R3MeshVertex* CollapseFace(R3MeshFace* face, const R3Point& point);
  virtual R3MeshVertex* CollapseEdge(R3MeshEdge* edge);
  virtual R3MeshVertex* CollapseFace(R3MeshFace* face);
  virtual R3MeshVertex* SplitEdge(R3MeshEdge* edge, const R3Point& point, R3MeshEdge** e0 = nullptr,
                                  R3MeshEdge** e1 = nullptr);
  virtual R3MeshVertex* SplitEdge(R3MeshEdge* edge, const R3Plane& plane);
  virtual R3MeshVertex* SubdivideEdge(R3MeshEdge* edge);
  virtual int SwapEdge(R3MeshEdge* edge);
  virtual void FlipEdge(R3MeshEdge* edge);
  virtual void FlipFace(R3MeshFace* face);
  virtual R3MeshVertex* SplitFace(R3MeshFace* face, const R3Point& point, R3MeshFace** f0 = nullptr,
                                  R3MeshFace** f1 = nullptr, R3MeshFace** f2 = nullptr);
  virtual void SubdivideFace(R3MeshFace* face);
  virtual void Smooth();
  virtual void Sharpen();
  virtual void AddRandomNoise(double magnitude);
  virtual void Inflate(double offset);
  virtual void Transform(const R3Transformation& transformation);

  // Drawing.
  virtual void Draw() const;
  virtual void DrawVertices() const;
  virtual void DrawEdges() const;
  virtual void DrawFaces() const;
  virtual void DrawVertexIDs() const;
  virtual void DrawEdgeIDs() const;
  virtual void DrawFaceIDs() const;
  virtual void DrawVertex(R3MeshVertex* vertex) const;
  virtual void DrawEdge(R3MeshEdge* edge) const;
  virtual void DrawFace(R3MeshFace* face) const;

  // Reads a mesh whose format is chosen by the file name's extension, adding to the
  // current contents. Returns the number of faces read (nonzero), 0 on failure (the
  // reason has been reported). Every reader refuses a path that is no regular file (a
  // directory, a device, a pipe) and fails when memory runs out, never passing part
  // of the file for the whole.
  virtual int ReadFile(const char* filename);
  virtual int ReadObjFile(const char* filename);
  virtual int ReadOffFile(const char* filename);
  virtual int ReadRayFile(const char* filename);
  virtual int ReadPlyFile(const char* filename);
  virtual int ReadCattFile(const char* filename);
  virtual int ReadIfsFile(const char* filename);
  virtual int ReadSTLFile(const char* filename);
  virtual int ReadVRMLFile(const char* filename);

  // Writes the mesh in the format chosen by the extension. Returns the number of
  // faces written, 0 on failure.
  virtual int WriteFile(const char* filename);
  virtual int WriteRayFile(const char* filename);
  // Returns -1 when the file cannot be created.
  virtual int WritePlyFile(const char* filename);
  virtual int WriteObjFile(const char* filename);
  virtual int WriteOffFile(const char* filename);
  virtual int WriteCattFile(const char* filename);
  virtual int WriteIfsFile(const char* filename);
  virtual int WriteSTLFile(const char* filename);

  // Always true: the operations trust their arguments.
  virtual int IsValid() const;
  virtual int IsValid(R3MeshVertex* vertex) const;
  virtual int IsValid(R3MeshEdge* edge) const;
  virtual int IsValid(R3MeshFace* face) const;

  // Remove the record from its list (the last record takes its place and id) and
  // free it when the mesh owns it. Adjacency is not touched.
  virtual void DeallocateVertex(R3MeshVertex* vertex);
  virtual void DeallocateEdge(R3MeshEdge* edge);
  virtual void DeallocateFace(R3MeshFace* face);

  // Recompute one cached value and mark it current.
  virtual void UpdateVertexNormal(R3MeshVertex* vertex) const;
  virtual void UpdateVertexCurvature(R3MeshVertex* vertex) const;
  virtual void UpdateEdgeLength(R3MeshEdge* edge) const;
  virtual void UpdateFaceArea(R3MeshFace* face) const;
  virtual void UpdateFacePlane(R3MeshFace* face) const;
  virtual void UpdateFaceBBox(R3MeshFace* face) const;

  // Stores the corners and edges of a face and hooks it into the edge sides.
  virtual void UpdateFaceRefs(R3MeshFace* face, R3MeshVertex* va, R3MeshVertex* vb,
                              R3MeshVertex* vc, R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3);

  // Blocks of records for readers that know their counts. The mesh owns the block
  // from the call on and frees it (array delete) in Empty, after every record has
  // been deallocated. Several blocks may be held, so a second file can be read into
  // the same mesh. Returns null, with nothing changed, when n is not positive or the
  // memory cannot be had.
  R3MeshVertex* AllocateVertexBlock(int n);
  R3MeshFace* AllocateFaceBlock(int n);

 protected:
  RNArray<R3MeshVertex*> vertices;
  RNArray<R3MeshEdge*> edges;
  RNArray<R3MeshFace*> faces;
  R3MeshVertex* vertex_block;  // the most recent block of each kind
  R3MeshFace* face_block;
  char name[128];
  R3Box bbox;
  bool allocation_failed;  // see AllocationFailed(); readers clear it as they start

 private:
  // Storage of the records the mesh allocates itself: chunks carved into records,
  // freed records kept on a free list, so building a large mesh costs few calls to
  // the allocator.
  struct RecordPool {
    void* chunks = nullptr;     // singly linked list of chunks
    void* free_list = nullptr;  // singly linked list of freed slots
    char* next = nullptr;       // unused space in the newest chunk
    char* end = nullptr;
    void* Allocate(size_t size);
    void Release(void* record) {
      *static_cast<void**>(record) = free_list;
      free_list = record;
    }
    void Clear();
  };
  RecordPool vertex_pool, edge_pool, face_pool;
  // Takes a record out of its list (the last one moves into its place and takes its id)
  // and returns it to the pool when the mesh allocated it.
  template <typename Record>
  static void RemoveRecord(RNArray<Record*>& records, Record* record, bool owned, RecordPool& pool);
  // Earlier blocks, kept until Empty when a second reader brings its own.
  RNArray<R3MeshVertex*> old_vertex_blocks;
  RNArray<R3MeshFace*> old_face_blocks;
};

// Reference records so that const accessors can call the lazy updates.
inline const R3Vector& R3Mesh::VertexNormal(const R3MeshVertex* vertex) const {
  if (!(vertex->flags & R3_MESH_VERTEX_NORMAL_FLAG))
    UpdateVertexNormal(const_cast<R3MeshVertex*>(vertex));
  return vertex->normal;
}

inline double R3Mesh::VertexCurvature(const R3MeshVertex* vertex) const {
  if (!(vertex->flags & R3_MESH_VERTEX_CURVATURE_FLAG))
    UpdateVertexCurvature(const_cast<R3MeshVertex*>(vertex));
  return vertex->curvature;
}

inline double R3Mesh::EdgeLength(const R3MeshEdge* edge) const {
  if (!(edge->flags & R3_MESH_EDGE_LENGTH_FLAG)) UpdateEdgeLength(const_cast<R3MeshEdge*>(edge));
  return edge->length;
}

inline double R3Mesh::FaceArea(const R3MeshFace* face) const {
  if (!(face->flags & R3_MESH_FACE_AREA_FLAG)) UpdateFaceArea(const_cast<R3MeshFace*>(face));
  return face->area;
}

inline const R3Plane& R3Mesh::FacePlane(const R3MeshFace* face) const {
  if (!(face->flags & R3_MESH_FACE_PLANE_FLAG)) UpdateFacePlane(const_cast<R3MeshFace*>(face));
  return face->plane;
}

// Writes one string of an IFS file: its length with the zero byte, its characters and the
// zero byte. Returns the stored length, or -1 after reporting the failed write.
int WriteIfsString(FILE* fp, const char* string);

#endif
