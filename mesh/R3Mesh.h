// Triangle mesh with full adjacency: every vertex knows its edges, every edge its
// two endpoints and up to one face on each side, every face its three corners and
// three edges. Derived values (edge length, face area, plane and box, vertex normal
// and curvature) are cached beside the records and recomputed lazily when their flag
// says the cached value is stale.
#ifndef SIGMESH_MESH_R3MESH_H
#define SIGMESH_MESH_R3MESH_H

#include <cstdint>
#include <cstdio>

#include "foundation/RNBasics.h"
#include "geometry/R3Shapes.h"
#include "mesh/R3MeshSideValues.h"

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

// Flag word of the records. The records use four bits; a 32-bit word lets the flags,
// the id and the pointers of a record pack without padding.
class R3MeshFlags {
 public:
  constexpr R3MeshFlags() : flags(0) {}
  constexpr R3MeshFlags(uint32_t word) : flags(word) {}

  constexpr operator uint32_t() const { return flags; }
  uint32_t Flags() const { return flags; }
  bool IsSet(uint32_t mask) const { return (flags & mask) != 0; }
  bool AreSet(uint32_t mask) const { return (flags & mask) == mask; }
  void Set(uint32_t value) { flags = value; }
  void Add(uint32_t mask) { flags |= mask; }
  void Remove(uint32_t mask) { flags &= ~mask; }
  void Reset(uint32_t value = 0) { flags = value; }

 private:
  uint32_t flags;
};

// The records are plain data; the mesh keeps their adjacency consistent. A mesh holds
// one face, about one and a half edges and half a vertex per triangle, so a record keeps
// only its adjacency, position, flags and id (vertex 48 bytes, edge 40, face 56). The
// cached values (normal, curvature, length, area, plane, box), the face's material and
// segment ids and the general-purpose value, data and mark are kept by the mesh beside the
// records, by id, in storage made the first time a record of the kind needs one: a large
// mesh that is only read and measured pays for none of them but the areas.
class R3MeshVertex {
 public:
  R3MeshVertex();

  RNArray<R3MeshEdge*> edges;  // incident edges, in creation order
  R3Point position;
  R3MeshFlags flags;
  int id;  // position in the mesh's vertex list; -1 while not in a mesh
};

class R3MeshEdge {
 public:
  R3MeshEdge();

  // The edge runs from vertex[0] to vertex[1]. face[0] traverses it in that
  // direction, face[1] in the opposite one; null where there is none.
  R3MeshVertex* vertex[2];
  R3MeshFace* face[2];
  R3MeshFlags flags;
  int id;
};

class R3MeshFace {
 public:
  R3MeshFace();

  R3MeshVertex* vertex[3];  // corners in winding order
  R3MeshEdge* edge[3];      // edge[i] joins vertex[i] and vertex[(i+1) % 3]
  R3MeshFlags flags;
  int id;
};

// Result of a ray or closest-point query: what was met, where, and how far along.
class R3MeshIntersection {
 public:
  int type;              // one of the R3_MESH_*_TYPE values below
  R3MeshVertex* vertex;  // type vertex: the vertex met, else null
  R3MeshEdge* edge;      // type edge: the edge met; type vertex: the face edge leaving it
  R3MeshFace* face;      // the face met, else null
  R3Point point;
  double t;  // ray parameter, or distance for a closest point; RN_INFINITY when nothing met
};

#define R3_MESH_NULL_TYPE 0
#define R3_MESH_VERTEX_TYPE 1
#define R3_MESH_EDGE_TYPE 2
#define R3_MESH_FACE_TYPE 3

// One record per vertex during a geodesic search; record k belongs to the vertex with id k.
struct DijkstraData {
  R3MeshVertex* vertex;
  R3MeshEdge* edge;          // last edge of the best path so far; null at sources and unreached
  DijkstraData** heap_slot;  // kept current by the search heap
  double distance;           // 3.4028234663852886e38 (the largest float) while unreached
};

// Heap key of a geodesic search record: its distance.
double DijkstraDataValue(DijkstraData* data, void* unused);

// Heap key of the length-driven edits: the edge length, brought up to date through the
// R3Mesh passed as data.
double EdgeLengthCallback(R3MeshEdge* edge, void* mesh);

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
  double VertexValue(const R3MeshVertex* vertex) const { return vertex_values.Value(vertex->id); }
  int VertexMark(const R3MeshVertex* vertex) const { return vertex_marks.Value(vertex->id); }
  void* VertexData(const R3MeshVertex* vertex) const { return vertex_data.Value(vertex->id); }
  // The setters of values kept beside the records report a failure to find room, set
  // AllocationFailed() and drop the value.
  void SetVertexValue(R3MeshVertex* vertex, double value) {
    StoreSide(vertex_values, vertex->id, value);
  }
  void SetVertexMark(R3MeshVertex* vertex, int mark) { StoreSide(vertex_marks, vertex->id, mark); }
  void SetVertexData(R3MeshVertex* vertex, void* data) { StoreSide(vertex_data, vertex->id, data); }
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
  double EdgeValue(const R3MeshEdge* edge) const { return edge_values.Value(edge->id); }
  int EdgeMark(const R3MeshEdge* edge) const { return edge_marks.Value(edge->id); }
  void* EdgeData(const R3MeshEdge* edge) const { return edge_data.Value(edge->id); }
  void SetEdgeValue(R3MeshEdge* edge, double value) { StoreSide(edge_values, edge->id, value); }
  void SetEdgeMark(R3MeshEdge* edge, int mark) { StoreSide(edge_marks, edge->id, mark); }
  void SetEdgeData(R3MeshEdge* edge, void* data) { StoreSide(edge_data, edge->id, data); }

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
  // Material and segment ids: -1 and 0 until set.
  int FaceMaterial(const R3MeshFace* face) const { return face_materials.Value(face->id); }
  int FaceSegment(const R3MeshFace* face) const { return face_segments.Value(face->id); }
  double FaceValue(const R3MeshFace* face) const { return face_values.Value(face->id); }
  int FaceMark(const R3MeshFace* face) const { return face_marks.Value(face->id); }
  void* FaceData(const R3MeshFace* face) const { return face_data.Value(face->id); }
  void SetFaceMaterial(R3MeshFace* face, int material) {
    StoreSide(face_materials, face->id, material);
  }
  void SetFaceSegment(R3MeshFace* face, int segment) {
    StoreSide(face_segments, face->id, segment);
  }
  void SetFaceValue(R3MeshFace* face, double value) { StoreSide(face_values, face->id, value); }
  void SetFaceMark(R3MeshFace* face, int mark) { StoreSide(face_marks, face->id, mark); }
  void SetFaceData(R3MeshFace* face, void* data) { StoreSide(face_data, face->id, data); }

  // Whole-mesh measures, over the face areas and face centroids, in face order: the total
  // area; the area-weighted mean of the centroids (the origin when the total area is 0);
  // their area-weighted mean distance from center (the centroid when null; 0 when the
  // total area is 0).
  double Area() const;
  R3Point Centroid() const;
  double AverageRadius(const R3Point* center = nullptr) const;
  // The same three sums for one pass over a large mesh: an area found current is used, a
  // missing one is computed and not kept, which saves a double per face. A derived mesh's
  // own UpdateFaceArea is still asked, and caches as it does.
  double PassingArea() const;
  R3Point PassingCentroid() const;
  double PassingAverageRadius(const R3Point* center = nullptr) const;
  // Principal axes of the area-weighted face centroids about center (the centroid when
  // null), largest spread first; each of the first two is turned toward the side that
  // holds more vertices, the third is their cross product. variances (3 values, when not
  // null) receive the singular values. Without area: R3xyz_triad, variances untouched.
  R3Triad PrincipleAxes(const R3Point* center = nullptr, double* variances = nullptr) const;
  // Brings the mesh to the origin (translate nonzero; zero keeps it around its centroid),
  // turns its principal axes onto x, y, z (rotate nonzero) and scales it to average radius
  // 1 (scale 1) or each principal direction by 1 / its variance (scale 2, which alone
  // does not turn the mesh).
  R3Affine PCANormalizationTransformation(int translate, int rotate, int scale) const;

  // Vertex measures. The area is a third of the area of the faces around the vertex.
  // The Laplacian is the cotangent-weighted mean of the neighbours minus the vertex (zero
  // when the weights do not sum to a positive value). The mean curvature is
  // -n . sum (cot a + cot b)(u - v) / (4 area), 1/r on a sphere of radius r; 0 without area.
  double VertexArea(const R3MeshVertex* vertex) const;
  double VertexAverageEdgeLength(const R3MeshVertex* vertex) const;
  R3Vector VertexLaplacianVector(const R3MeshVertex* vertex) const;
  double VertexMeanCurvature(const R3MeshVertex* vertex) const;

  // Edge measures. The interior angle between the two faces lies in [0, 2 pi): pi for a
  // flat edge, below pi for a convex one, 0 for faces folded onto each other, 0 for an
  // edge without two faces. The aspect is the distance of the two opposite corners over
  // the length (0 without two faces, RN_INFINITY for a zero length).
  double EdgeInteriorAngle(const R3MeshEdge* edge) const;
  double EdgeAspect(const R3MeshEdge* edge) const;
  // Unit vector from vertex[0] to vertex[1]; unnormalized for a length within RN_EPSILON of 0.
  R3Vector EdgeDirection(const R3MeshEdge* edge) const;

  // Face queries. Barycentric weights (w0, w1, w2) of a point in the face's plane, (0, 0, 0)
  // for a degenerate face; the point with the given three weights; a point drawn uniformly
  // over the face with RNRandomScalar (which seeds itself on first use unless seeded).
  R3Point FaceBarycentric(const R3MeshFace* face, const R3Point& point) const;
  R3Point FacePoint(const R3MeshFace* face, const double* weights) const;
  R3Point RandomPointOnFace(const R3MeshFace* face) const;

  // Closest points of an edge, a face, and of all the faces of the mesh. The whole-mesh
  // query fills closest (when not null) with the feature the point lies on and its
  // distance as t; without faces it answers point itself with type R3_MESH_NULL_TYPE.
  R3Point ClosestPointOnEdge(const R3MeshEdge* edge, const R3Point& point) const;
  R3Point ClosestPointOnFace(const R3MeshFace* face, const R3Point& point) const;
  R3Point ClosestPoint(const R3Point& point, R3MeshIntersection* closest = nullptr) const;

  // Ray queries: the hit type with one face, or with the whole mesh, where the result
  // describes the LAST face in list order that the ray meets, not the nearest one. A
  // ray lying in a face's plane does not hit that face. hit (when not null) is reset first.
  int Intersection(const R3Ray& ray, R3MeshFace* face, R3MeshIntersection* hit = nullptr) const;
  int Intersection(const R3Ray& ray, R3MeshIntersection* hit = nullptr) const;

  // Geodesic distances along the edges (Dijkstra). Returns a new array (delete[]) of
  // NVertices() distances from the nearest source, 3.4028234663852886e38 for vertices not
  // reached. A max_distance above 0 stops the search at the first vertex settled beyond
  // it (that vertex keeps its distance). path_edges (NVertices() entries, when not null)
  // receives the last edge of each settled vertex's shortest path, null at sources.
  // Null on failure (reported). Not reentrant: the search heap is shared.
  double* DijkstraDistances(const RNArray<R3MeshVertex*>& sources, double max_distance = 0,
                            R3MeshEdge** path_edges = nullptr) const;
  double* DijkstraDistances(const R3MeshVertex* source, double max_distance = 0,
                            R3MeshEdge** path_edges = nullptr) const;
  // Distance from source to sink, RN_INFINITY when the sink is not reached; path (when not
  // null) receives the edges of a shortest path, from the sink back to the source.
  double DijkstraDistance(const R3MeshVertex* source, const R3MeshVertex* sink,
                          RNArray<R3MeshEdge*>* path = nullptr) const;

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
  // The face on the edge between va and vb in which the edge runs from va to vb
  // (direction 0) or from vb to va (nonzero); null without such an edge or face.
  R3MeshFace* FaceBetweenVertices(const R3MeshVertex* va, const R3MeshVertex* vb,
                                  int direction = 0) const;
  // Appends every face reachable from seed across shared edges, each once; nothing, after
  // a report, when there is no room for the faces' marks.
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

  // Whether a creation operation, or the setter of a value kept beside the records, failed
  // for want of memory since the mesh was made, emptied or last began reading a file.
  // Readers check it to tell a failed allocation from a refused face.
  bool AllocationFailed() const { return allocation_failed; }

  // Merges vertex2 into vertex1, which keeps its position: the faces and edges of vertex2
  // are made again on vertex1. Faces that would lose a corner, or whose edge side is
  // already taken, are dropped, and so are edges left without faces by the merge.
  virtual void MergeVertex(R3MeshVertex* vertex1, R3MeshVertex* vertex2);

  // Editing operations. None reports a message; a refused edit leaves the mesh unchanged.
  // When memory runs out in the middle of an edit, the creation that failed reports it and
  // the edit stops there, the mesh consistent but short of the faces it was remaking.
  // Merges every vertex into the first earlier vertex, among those not merged themselves,
  // whose coordinates differ from its own by at most epsilon each (RN_EPSILON when epsilon
  // is negative; 0 merges exact duplicates only). Vertices and faces are renumbered.
  virtual void MergeCoincidentVertices(double epsilon = -1);
  // Merges vertex[1] into vertex[0], which moves to point (the midpoint without it).
  // Returns vertex[0], or null when refused: when the endpoints share a neighbour besides
  // the two opposite corners, when both faces have the same opposite corner, or when a
  // face's two other edges are both on the boundary (one would be left without faces).
  virtual R3MeshVertex* CollapseEdge(R3MeshEdge* edge, const R3Point& point);
  // Collapses two edges of the face in turn (to the centroid without point). Null only
  // when the first collapse is refused; when the second is, the face is gone all the same
  // and the result is the vertex of the first collapse.
  virtual R3MeshVertex* CollapseFace(R3MeshFace* face, const R3Point& point);
  virtual R3MeshVertex* CollapseEdge(R3MeshEdge* edge);
  virtual R3MeshVertex* CollapseFace(R3MeshFace* face);
  // The new vertex at point; e0 and e1 (when not null) receive the halves from vertex[0] to
  // the new vertex and from it to vertex[1]. Each face on the edge becomes two.
  virtual R3MeshVertex* SplitEdge(R3MeshEdge* edge, const R3Point& point, R3MeshEdge** e0 = nullptr,
                                  R3MeshEdge** e1 = nullptr);
  // Splits where the plane cuts the edge; null when it does not, or within RN_EPSILON of an end.
  virtual R3MeshVertex* SplitEdge(R3MeshEdge* edge, const R3Plane& plane);
  virtual R3MeshVertex* SubdivideEdge(R3MeshEdge* edge);
  // Replaces the edge by the other diagonal of its two faces. 0 when refused: on a boundary,
  // when the diagonal exists already, or when both opposite corners are one vertex.
  virtual int SwapEdge(R3MeshEdge* edge);
  virtual void FlipEdge(R3MeshEdge* edge);
  // Reverses the winding and the cached plane. The face then lies on the wrong side of its
  // edges; after every face is flipped, exchanging the two ends of every edge (and not its
  // faces, as FlipEdge would) puts each face on its right side again.
  virtual void FlipFace(R3MeshFace* face);
  virtual R3MeshVertex* SplitFace(R3MeshFace* face, const R3Point& point, R3MeshFace** f0 = nullptr,
                                  R3MeshFace** f1 = nullptr, R3MeshFace** f2 = nullptr);
  // Replaces the face by four, splitting the neighbours across its edges.
  virtual void SubdivideFace(R3MeshFace* face);
  // Moves every vertex toward (Smooth) or away from (Sharpen) the Gaussian-weighted mean of
  // its neighbours, the weight exp(-(l/m)^2 / 2) of an edge of length l, m the vertex's mean.
  virtual void Smooth();
  virtual void Sharpen();
  // Moves every vertex by its mean edge length times magnitude times three uniform draws in
  // [0, 1) (z, y, x), or times its normal (Inflate); the bounding box is recomputed.
  virtual void AddRandomNoise(double magnitude);
  virtual void Inflate(double offset);
  // Moves every vertex; normals are only marked stale; the bounding box is recomputed.
  virtual void Transform(const R3Transformation& transformation);

  // Splits the longest edge while one is longer than max_length, which must be positive and
  // finite (otherwise nothing happens).
  void SubdivideLongEdges(double max_length);
  // Collapses the shortest edge while one is shorter than min_length, the lengths taken as
  // the collapses change them; edges whose collapse is refused stay.
  void CollapseShortEdges(double min_length);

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
  // The area UpdateFaceArea stores, computed from the corners.
  static double ComputeFaceArea(const R3MeshFace* face);
  // FaceArea's value, stored only where a derived mesh computes it.
  double PassingFaceArea(const R3MeshFace* face) const;
  virtual void UpdateFacePlane(R3MeshFace* face) const;
  virtual void UpdateFaceBBox(R3MeshFace* face) const;

  // Turns the face's cached plane over, current or not (FlipFace).
  void FlipFacePlane(R3MeshFace* face);

  // Stores the corners and edges of a face and hooks it into the edge sides.
  virtual void UpdateFaceRefs(R3MeshFace* face, R3MeshVertex* va, R3MeshVertex* vb,
                              R3MeshVertex* vc, R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3);

  // Blocks of records for readers that know their counts. The mesh owns the block from
  // the call on and frees it in Empty, after every record has been deallocated. Several
  // blocks may be held, so a second file can be read into the same mesh. Returns null,
  // with nothing changed, when n is not positive or the memory cannot be had.
  R3MeshVertex* AllocateVertexBlock(int n);
  R3MeshFace* AllocateFaceBlock(int n);
  // For readers that know how many records a file brings: room in one piece for the edge
  // lists of n vertices, or for n faces and their edges, its memory supplied at once. Only
  // a head start: nothing fails when the room cannot be had.
  void ExpectVertices(int n);
  void ExpectFaces(int n);

 protected:
  RNArray<R3MeshVertex*> vertices;
  RNArray<R3MeshEdge*> edges;
  RNArray<R3MeshFace*> faces;
  R3MeshVertex* vertex_block;  // the most recent block of each kind (AllocateVertexBlock)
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
    size_t chunk_bytes = 0;  // size of the newest chunk
    void* Allocate(size_t size);
    // Room for the next bytes of records in one chunk, touched as it is made.
    void Prepare(size_t bytes);
    void Release(void* record) {
      *static_cast<void**>(record) = free_list;
      free_list = record;
    }
    void Clear();
  };
  RecordPool vertex_pool, edge_pool, face_pool;
  // The first eight slots of every vertex's edge list, lent to the list (UseStorage) and
  // taken back when it outgrows them or its vertex leaves the mesh: one allocation fewer
  // per vertex, and no allocator overhead on most lists.
  RecordPool edge_slot_pool;
  static constexpr int kEdgeSlots = 8;
  // Room for one more edge in the vertex's list; 0 when the memory cannot be had.
  int ReserveEdgeSlot(R3MeshVertex* vertex) {
    const RNArray<R3MeshEdge*>& list = vertex->edges;
    return list.NEntries() < list.NAllocated() ? 1 : GrowEdgeSlots(vertex);
  }
  int GrowEdgeSlots(R3MeshVertex* vertex);
  // Appends edge to the vertex's list, growing it through ReserveEdgeSlot; null when there
  // is no room.
  R3MeshEdge** AddVertexEdge(R3MeshVertex* vertex, R3MeshEdge* edge) {
    return ReserveEdgeSlot(vertex) ? vertex->edges.Insert(edge) : nullptr;
  }
  // Takes a record out of its list (the last one moves into its place and takes its id)
  // and returns it to the pool when the mesh allocated it.
  template <typename Record>
  static void RemoveRecord(RNArray<Record*>& records, Record* record, bool owned, RecordPool& pool);
  // Earlier blocks, kept until Empty when a second reader brings its own.
  RNArray<R3MeshVertex*> old_vertex_blocks;
  RNArray<R3MeshFace*> old_face_blocks;

  // Values kept beside the records (R3MeshSideValues), by record id. The cached ones are
  // read only while their flag is set, and a flag is set only once its value has storage.
  mutable R3MeshSideValues<R3Vector> vertex_normals{R3Vector(0, 0, 0)};
  mutable R3MeshSideValues<double> vertex_curvatures{0.0};
  mutable R3MeshSideValues<double> edge_lengths{0.0};
  mutable R3MeshSideValues<double> face_areas{0.0};
  mutable R3MeshSideValues<R3Plane> face_planes{R3Plane(0, 0, 0, 0)};
  mutable R3MeshSideValues<R3Box> face_boxes{R3Box(1, 1, 1, -1, -1, -1)};
  R3MeshSideValues<double> vertex_values{0.0}, edge_values{0.0}, face_values{0.0};
  R3MeshSideValues<void*> vertex_data{nullptr}, edge_data{nullptr}, face_data{nullptr};
  R3MeshSideValues<int> vertex_marks{0}, edge_marks{0}, face_marks{0};
  R3MeshSideValues<int> face_materials{-1}, face_segments{0};
  // Stores a value; reports and drops it when there is no room. The initial value needs no
  // room: a mesh whose files name no materials keeps none.
  template <typename T>
  void StoreSide(R3MeshSideValues<T>& side, int id, const T& value) {
    if (side.Find(id) || !side.IsInitial(value)) StoreSideWithRoom(side, id, value);
  }
  // StoreSide's work when the value needs storage: inline, the test spares the readers a
  // call for every face whose ids are the initial ones.
  template <typename T>
  void StoreSideWithRoom(R3MeshSideValues<T>& side, int id, const T& value);
  // A record takes id k (new) or leaves id `from` for id `to` (filling a gap): its side
  // values go with it, and a new one starts from the initial values.
  void ResetVertexSide(int k);
  void ResetEdgeSide(int k);
  void ResetFaceSide(int k);
  void MoveVertexSide(int from, int to);
  void MoveEdgeSide(int from, int to);
  void MoveFaceSide(int from, int to);
};

// Reference records so that const accessors can call the lazy updates.
inline const R3Vector& R3Mesh::VertexNormal(const R3MeshVertex* vertex) const {
  if (!(vertex->flags & R3_MESH_VERTEX_NORMAL_FLAG))
    UpdateVertexNormal(const_cast<R3MeshVertex*>(vertex));
  return vertex_normals.Current(vertex->id);
}

inline double R3Mesh::VertexCurvature(const R3MeshVertex* vertex) const {
  if (!(vertex->flags & R3_MESH_VERTEX_CURVATURE_FLAG))
    UpdateVertexCurvature(const_cast<R3MeshVertex*>(vertex));
  return vertex_curvatures.Current(vertex->id);
}

inline double R3Mesh::EdgeLength(const R3MeshEdge* edge) const {
  if (!(edge->flags & R3_MESH_EDGE_LENGTH_FLAG)) UpdateEdgeLength(const_cast<R3MeshEdge*>(edge));
  return edge_lengths.Current(edge->id);
}

inline double R3Mesh::FaceArea(const R3MeshFace* face) const {
  if (!(face->flags & R3_MESH_FACE_AREA_FLAG)) UpdateFaceArea(const_cast<R3MeshFace*>(face));
  return face_areas.Current(face->id);
}

inline const R3Plane& R3Mesh::FacePlane(const R3MeshFace* face) const {
  if (!(face->flags & R3_MESH_FACE_PLANE_FLAG)) UpdateFacePlane(const_cast<R3MeshFace*>(face));
  return face_planes.Current(face->id);
}

// Writes one string of an IFS file: its length with the zero byte, its characters and the
// zero byte. Returns the stored length, or -1 after reporting the failed write.
int WriteIfsString(FILE* fp, const char* string);

#endif
