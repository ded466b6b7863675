// sigmesh._core: the compiled part of the sigmesh package. Meshes, surface samples and
// vertex points as numpy arrays, over the library the sigmesh program is built on.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/RNError.h"
#include "python/DescribeOptions.h"
#include "python/PythonAlignment.h"
#include "python/PythonCloud.h"
#include "python/PythonMesh.h"
#include "tool/DescriptorRun.h"
#include "tool/Descriptors.h"
#include "tool/DistanceGrid.h"
#include "tool/Messages.h"
#include "tool/PointCloud.h"
#include "tool/SurfacePoints.h"

namespace py = pybind11;

namespace {

using DoubleTriples = py::array_t<double, py::array::c_style | py::array::forcecast>;
using IndexTriples = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

// The mesh file readers and writers share state of the library (the PLY writer's record,
// the error stream), so one file is read or written at a time.
std::mutex mesh_file_mutex;

// A file name from str, bytes or os.PathLike, encoded for the file system.
std::string FileSystemPath(py::handle path) {
  // os.fsencode does the type check, raising TypeError for anything but str, bytes or a path
  // object. The cast keeps embedded null bytes, which the next line needs: handed on through
  // c_str(), "a\0b" would name the file "a".
  std::string encoded = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
  if (encoded.find('\0') != std::string::npos) throw py::value_error("path contains a null byte");
  return encoded;
}

// The type's name as Python holds it, such as "int" for 3, for use in error messages.
std::string TypeName(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

// The object of a sigmesh.Mesh or sigmesh.Cloud argument. One made by __new__ alone has no
// C++ object yet, and pybind11 would hand the functions uninitialized memory for it.
template <typename Held>
const Held& HeldArgument(py::handle value, const char* kind) {
  // The cast reads the object's memory in pybind11's own instance layout, so the value must
  // already be an instance of the class bound to Held.
  auto* instance = reinterpret_cast<py::detail::instance*>(value.ptr());
  py::detail::value_and_holder held =
      instance->get_value_and_holder(py::detail::get_type_info(typeid(Held)));
  // pybind11 marks the holder as constructed once __init__ has stored the C++ object, so this is
  // the test for an object that __new__ alone made.
  if (!held.holder_constructed())
    throw py::value_error(std::string("the ") + kind + " was never initialized");
  return value.cast<const Held&>();
}

const PythonMesh& MeshArgument(py::handle value, const char* name = "mesh") {
  // Comes before HeldArgument, which relies on the type. The reference returned points into the
  // Python object and lasts only as long as that object does.
  if (!py::isinstance<PythonMesh>(value))
    throw py::type_error(std::string(name) + " must be a sigmesh.Mesh, not " + TypeName(value));
  return HeldArgument<PythonMesh>(value, "Mesh");
}

// What a run describes: the mesh of a sigmesh.Mesh, or the points of a sigmesh.Cloud.
const R3Mesh& SurfaceArgument(py::handle value, const char* name = "mesh") {
  // Clouds are tried first because MeshArgument refuses them. Both branches end in the same R3Mesh
  // type, so the functions that take either need no second version.
  if (py::isinstance<PythonCloud>(value)) return HeldArgument<PythonCloud>(value, "Cloud").Mesh();
  if (!py::isinstance<PythonMesh>(value)) {
    throw py::type_error(std::string(name) + " must be a sigmesh.Mesh or sigmesh.Cloud, not " +
                         TypeName(value));
  }
  return MeshArgument(value, name).Mesh();
}

// operator.index of the value; TypeError for what is not an integer, ValueError out of range.
long long IntegerArgument(py::handle value, const char* name, long long low, long long high) {
  // Takes Python and numpy integers and whatever else defines __index__, but not 2.0. The call
  // returns a new reference, hence the steal.
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    // The pending TypeError is dropped so that the one thrown here, which names the argument,
    // takes its place.
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be an integer, not " + TypeName(value));
  }
  int overflow = 0;
  // For a value beyond long long this returns -1 and sets overflow without raising, so the result
  // alone can't be trusted to show it. The message prints the Python integer itself: 2**70 appears
  // as given, not as -1.
  long long result = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow || (result < low) || (result > high)) {
    throw py::value_error(std::string(name) + " must be " + std::to_string(low) + " to " +
                          std::to_string(high) + ", not " + py::str(index).cast<std::string>());
  }
  return result;
}

// Kept apart from IntegerArgument because seeds run over the whole unsigned 64-bit range, of which
// long long holds only the lower half.
uint64_t SeedArgument(py::handle value) {
  py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    PyErr_Clear();
    throw py::type_error("seed must be an integer, not " + TypeName(value));
  }
  unsigned long long seed = PyLong_AsUnsignedLongLong(index.ptr());
  // A failed conversion returns the largest unsigned value, which is also the valid seed 2**64 -
  // 1. Only the pending exception tells the two apart; it is set for negative and for too large
  // values.
  if (PyErr_Occurred()) {
    PyErr_Clear();
    throw py::value_error("seed must be 0 to 2**64 - 1, not " + py::str(index).cast<std::string>());
  }
  return seed;
}

// An array of shape (n, 3) whose dtype kind is one of `kinds`; ValueError otherwise.
py::array TriplesArgument(py::handle value, const char* name, const char* kinds, const char* what) {
  // Lists and tuples become arrays here, while a value that is already an array is not copied.
  py::array array = py::module_::import("numpy").attr("asarray")(value);
  const char kind = array.dtype().kind();
  // The kind is numpy's one-letter class of dtype: "iuf" lets signed, unsigned and floating types
  // through and refuses bool ("b"), complex ("c") and object ("O"). None becomes an object array
  // and so ends here too.
  if (!strchr(kinds, kind)) {
    throw py::value_error(std::string(name) + " must hold " + what + ", not " +
                          py::str(array.dtype()).cast<std::string>());
  }
  // An empty list has shape (0,) and is refused, but an array of shape (0, 3) passes, so callers
  // must be ready for zero rows.
  if ((array.ndim() != 2) || (array.shape(1) != 3)) {
    throw py::value_error(std::string(name) + " must have shape (n, 3), not " +
                          py::str(array.attr("shape")).cast<std::string>());
  }
  return array;
}

// Face indices as int64. Floating-point indices (np.loadtxt gives them) are taken when they
// are whole numbers that convert exactly.
IndexTriples FaceIndices(py::handle value) {
  py::array array = TriplesArgument(value, "faces", "iuf", "integer vertex indices");
  // Only 8-byte unsigned values can exceed int64; narrower unsigned types fit and need no look.
  if ((array.dtype().kind() == 'u') && (array.dtype().itemsize() == 8)) {
    // Beyond int64 the conversion would wrap (2**64 - 1 to -1): name the value given.
    py::array_t<uint64_t, py::array::c_style | py::array::forcecast> unsigned_indices(array);
    const uint64_t* in = unsigned_indices.data();
    for (py::ssize_t i = 0; i < 3 * unsigned_indices.shape(0); i++) {
      // The entries lie flat, three to a face, so entry 7 belongs to face 7 / 3 = 2.
      if (in[i] > (uint64_t)INT64_MAX) {
        throw py::value_error("Face " + std::to_string(i / 3) + " names vertex " +
                              std::to_string(in[i]) + ", beyond every vertex");
      }
    }
  }
  // Integers need no further test here: negative or too large indices are left to
  // PythonMesh::FromArrays, which knows the number of vertices.
  if (array.dtype().kind() != 'f') return IndexTriples(array);
  DoubleTriples values(array);
  IndexTriples indices({values.shape(0), (py::ssize_t)3});
  const double* in = values.data();
  int64_t* out = indices.mutable_data();
  for (py::ssize_t i = 0; i < 3 * values.shape(0); i++) {
    // Written as a negated <= so that NaN, which fails every comparison, is refused along with
    // infinity. Up to 2**53 a double holds each whole number exactly; beyond it an index may
    // already have been rounded. 3.0 passes and 2.5 does not, while -1.0 passes and is refused
    // later as out of range.
    if (!(std::fabs(in[i]) <= 0x1.0p53) || (std::floor(in[i]) != in[i])) {
      throw py::value_error("Face " + std::to_string(i / 3) + " names vertex " +
                            py::str(py::float_(in[i])).cast<std::string>() +
                            ", which is no whole number");
    }
    out[i] = (int64_t)in[i];
  }
  return indices;
}

// The exception of a mesh that could not be made: MemoryError, or `kind` with the reason.
[[noreturn]] void RaiseMeshError(const MeshError& error, PyObject* kind) {
  // Sets Python's error first; error_already_set then picks up the pending exception and carries
  // it through the C++ frames to pybind11. The GIL must be held.
  PyErr_SetString(error.out_of_memory ? PyExc_MemoryError : kind, error.message.c_str());
  throw py::error_already_set();
}

// A file that could not be read: the OSError (FileNotFoundError, PermissionError,
// IsADirectoryError ...) that open() would raise, else a RuntimeError with the reason.
[[noreturn]] void RaiseReadError(const MeshError& error, py::handle path) {
  if (error.system_error) {
    errno = error.system_error;
    // The path as the caller gave it, str or bytes, rather than the encoded name, becomes the
    // exception's filename.
    py::object original = py::module_::import("os").attr("fspath")(path);
    // Reads the number from errno, and Python picks the subclass from it: ENOENT becomes
    // FileNotFoundError, EISDIR IsADirectoryError.
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, original.ptr());
    throw py::error_already_set();
  }
  RaiseMeshError(error, PyExc_RuntimeError);
}

std::unique_ptr<PythonMesh> BuildMesh(py::handle vertices, py::handle faces,
                                      bool drop_invalid_faces) {
  // The vertices are checked before the faces, so their error is the one raised when both are
  // wrong. These two locals hold the converted arrays, and with them the buffers that the build
  // reads after the GIL is released.
  DoubleTriples xyz(TriplesArgument(vertices, "vertices", "iuf", "real numbers"));
  IndexTriples indices = FaceIndices(faces);
  std::unique_ptr<PythonMesh> mesh;
  MeshError error;
  {
    py::gil_scoped_release release;
    mesh = PythonMesh::FromArrays(xyz.data(), xyz.shape(0), indices.data(), indices.shape(0),
                                  drop_invalid_faces, &error);
  }
  // Raised outside the block above, once the GIL is held again. Trouble with the arrays' contents
  // is a ValueError, a failed allocation a MemoryError.
  if (!mesh) RaiseMeshError(error, PyExc_ValueError);
  return mesh;
}

// A new array that says it is a copy by refusing writes: the mesh does not change after it
// is made (threads share it), so writing into its arrays could change nothing.
template <typename T>
py::array_t<T> ReadOnly(py::array_t<T> array) {
  // The parameter is another handle on the same numpy array, so the flag also holds for the array
  // the caller filled. It has to be set after the filling, because mutable_data refuses a
  // read-only array.
  array.attr("flags").attr("writeable") = false;
  return array;
}

// An (n, 3) float64 array of value(k) for k < n.
template <typename VectorOf>
py::array_t<double> Triples(int n, VectorOf value) {
  // value(k) may return a point or a vector, as long as it can be indexed from 0 to 2. It is
  // called with the GIL held, in the order of the rows.
  py::array_t<double> result({(py::ssize_t)n, (py::ssize_t)3});
  double* out = result.mutable_data();
  for (int k = 0; k < n; k++) {
    const auto v = value(k);
    for (int d = 0; d < 3; d++) out[3 * k + d] = v[d];
  }
  return ReadOnly(result);
}

py::array_t<double> Vertices(py::handle self) {
  const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
  // Row k is vertex k, the numbering that Faces uses for its entries.
  return Triples(mesh.NVertices(), [&](int k) { return mesh.VertexPosition(mesh.Vertex(k)); });
}

py::array_t<double> FaceNormals(py::handle self) {
  const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
  return Triples(mesh.NFaces(), [&](int k) { return mesh.FaceNormal(mesh.Face(k)); });
}

py::array_t<double> VertexNormals(py::handle self) {
  const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
  return Triples(mesh.NVertices(), [&](int k) { return mesh.VertexNormal(mesh.Vertex(k)); });
}

py::array_t<double> FaceAreas(py::handle self) {
  const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
  py::array_t<double> result((py::ssize_t)mesh.NFaces());
  for (int k = 0; k < mesh.NFaces(); k++) result.mutable_data()[k] = mesh.FaceArea(mesh.Face(k));
  return ReadOnly(result);
}

py::array_t<double> BoundingBox(py::handle self) {
  const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
  const R3Box& box = mesh.BBox();
  // Row 0 is the low corner and row 1 the high one.
  return Triples(2, [&](int k) { return k ? box.Max() : box.Min(); });
}

py::array_t<int32_t> Faces(py::handle self) {
  const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
  py::array_t<int32_t> result({(py::ssize_t)mesh.NFaces(), (py::ssize_t)3});
  int32_t* out = result.mutable_data();
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    // The corners keep their order within the face, so the winding survives when the array is
    // passed back to Mesh.
    for (int k = 0; k < 3; k++) out[3 * i + k] = mesh.VertexID(mesh.VertexOnFace(face, k));
  }
  return ReadOnly(result);
}

std::unique_ptr<PythonMesh> ReadMesh(py::handle path, bool weld, bool verbose) {
  std::string name = FileSystemPath(path);
  std::unique_ptr<PythonMesh> mesh;
  MeshError error;
  MeshReadOptions options;
  options.weld = weld;
  options.verbose = verbose;
  {
    // The GIL is given up before the lock is awaited. A thread that waited for the mutex with the
    // GIL in hand would block the holder of the mutex as soon as that one needed the GIL back. On
    // leaving, the lock goes first and the GIL is taken again after it.
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mesh_file_mutex);
    mesh = PythonMesh::Read(name.c_str(), options, &error);
  }
  // The lock is already released here, and the GIL held, as raising a Python exception requires.
  if (!mesh) RaiseReadError(error, path);
  return mesh;
}

void WriteMesh(py::handle self, py::handle path) {
  // Both arguments are checked and the name encoded while the GIL is held; after that the write
  // uses C++ values alone.
  const PythonMesh& python_mesh = MeshArgument(self, "self");
  std::string name = FileSystemPath(path);
  int written = 0;
  std::string reports;
  if (strrchr(name.c_str(), '.')) {
    py::gil_scoped_release release;
    // Taken before the capture starts, because the capture is one setting for the whole library:
    // two writers at once would redirect each other's reports. ReadMesh and ReadCloud take the
    // same mutex for the same reason.
    std::lock_guard<std::mutex> lock(mesh_file_mutex);
    RNCaptureReports(&reports);
    // Writers take a non-const mesh; they only read it (its cached values are current).
    written = const_cast<R3Mesh&>(python_mesh.Mesh()).WriteFile(name.c_str());
    // Ends the capture while the lock is still held and before reports goes out of scope.
    RNCaptureReports(nullptr);
  } else {
    reports = "Filename " + name + " has no extension (e.g., .ply)";
  }
  while (!reports.empty() && reports.back() == '\n') reports.pop_back();
  // Also catches a name without an extension, for which written is still 0 and reports holds the
  // reason. Closing newlines are gone by now, so the reason fits between the parentheses.
  if (written <= 0) {
    throw std::runtime_error("Unable to write mesh file: " + name +
                             (reports.empty() ? "" : " (" + reports + ")"));
  }
}

// Two (n, 3) float32 arrays filled by point(k), computed without the GIL.
template <typename PointOf>
py::tuple PointArrays(py::ssize_t count, PointOf point) {
  // Both arrays are made, and their buffers taken, while the GIL is held; the loop then needs
  // nothing but the two pointers.
  py::array_t<float> positions({count, (py::ssize_t)3});
  py::array_t<float> normals({count, (py::ssize_t)3});
  float* p = positions.mutable_data();
  float* n = normals.mutable_data();
  {
    py::gil_scoped_release release;
    for (py::ssize_t k = 0; k < count; k++) {
      // Called once for each k, in rising order and on this thread alone. SampleSurface depends on
      // that, since its sampler moves on with each call. The callable runs without the GIL and
      // must not touch Python objects.
      Point q = point(k);
      for (int d = 0; d < 3; d++) {
        // Points are narrowed from double to float here, so positions can differ from the mesh's
        // own in the last digits.
        p[3 * k + d] = (float)q.position[d];
        n[3 * k + d] = (float)q.normal[d];
      }
    }
  }
  return py::make_tuple(positions, normals);
}

py::tuple SampleSurface(py::handle mesh, py::handle count_value, py::handle seed_value) {
  const PythonMesh& python_mesh = MeshArgument(mesh);
  // Zero is allowed and gives two arrays of shape (0, 3).
  long long count = IntegerArgument(count_value, "count", 0, INT_MAX);
  SurfaceSampler sampler(python_mesh.Mesh(), SeedArgument(seed_value));
  // Asked before anything is drawn, and for a count of 0 as well, so a mesh without area is
  // refused whatever the count.
  if (!sampler.CanSample()) throw py::value_error("Mesh has no surface area");
  // The index is ignored: each call draws the next point of the sequence that the seed started.
  return PointArrays(count, [&](py::ssize_t) { return sampler.Next(); });
}

py::tuple MeshVertexPoints(py::handle python_mesh) {
  const R3Mesh& mesh = SurfaceArgument(python_mesh);
  return PointArrays(mesh.NVertices(), [&](py::ssize_t k) { return VertexPoint(mesh, (int)k); });
}

// Copies each point's values into its row of a (P, N) float32 array allocated up front.
class ArraySink : public DescriptorSink {
 public:
  // The sink borrows the rows and frees nothing, so the array behind them must outlive the run.
  ArraySink(float* rows, py::ssize_t nrows, int nvalues)
      : rows_(rows), nrows_(nrows), nvalues_(nvalues) {}

  // Compares the shape the run announces with that of the array. A mismatch is refused here,
  // before a row is written, rather than in the middle of the run.
  int Begin(const RunInfo& info, std::string* error) override {
    if ((info.nvalues == nvalues_) && (info.points->NEntries() == nrows_)) return 1;
    *error = Format("The run computes %d values for %d points, not %d for %lld\n", info.nvalues,
                    info.points->NEntries(), nvalues_, (long long)nrows_);
    return 0;
  }

  int Write(int index, const float* values, int count, std::string* error) override {
    // Guards the copy below: a wrong count or an index outside the array would write beyond the
    // row or the buffer.
    if ((count != nvalues_) || (index < 0) || (index >= nrows_)) {
      *error = Format("Point %d has %d values, not %d\n", index, count, nvalues_);
      return 0;
    }
    // The index picks the row, so points may come in any order. With 64 values a point, point 3
    // starts at float 192. The product is taken in size_t because int would overflow for large
    // runs: 100000 points of 50000 values make 5 billion.
    memcpy(rows_ + (size_t)index * (size_t)nvalues_, values, sizeof(float) * (size_t)count);
    return 1;
  }

 private:
  float* rows_;
  py::ssize_t nrows_;
  int nvalues_;
};

DescriptorOptions RunOptions(const DescribeOptions& given) {
  DescriptorOptions options;
  // The numbers become enum values as they come, here and on the next line; no range is tested in
  // this function. Describe passes the result to CheckDescriptorOptions before it uses it.
  options.descriptor_type = (DescriptorType)given.descriptor;
  options.normalization = (NormalizationType)given.normalize;
  options.nshells = given.nshells;
  options.bandwidth = given.bandwidth;
  options.sigma = given.sigma;
  options.radius_scale = given.scale;
  options.radius = given.radius;
  options.mesh_grid = given.mesh_grid;
  options.max_resolution = given.max_resolution;
  options.has_center = given.has_center;
  // Copied whether or not has_center is set; callers look at has_center before they use it.
  options.center = R3Point(given.center[0], given.center[1], given.center[2]);
  options.threads = given.threads;
  options.verbose = given.verbose;
  return options;
}

// The query points of (P, 3) positions and normals; the points are owned by the array.
std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> QueryPoints(const double* positions,
                                                                         const double* normals,
                                                                         py::ssize_t count) {
  // The array holds bare pointers, so it travels with DeletePoints as its deleter in place of a
  // plain delete.
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(new RNArray<Point*>,
                                                                      DeletePoints);
  // Point i comes from row i, which lets the sink's index serve as the row of the result. The
  // values are copied, so the numpy arrays may go once this returns.
  for (py::ssize_t i = 0; i < count; i++) {
    Point* point = new Point;
    point->position = R3Point(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
    point->normal = R3Vector(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
    points->Insert(point);
  }
  return points;
}

// The message of a run without its closing newline.
std::string RunMessage(std::string message) {
  while (!message.empty() && (message.back() == '\n')) message.pop_back();
  // A run that failed without giving a reason still gets a message.
  return message.empty() ? std::string("The descriptor run failed") : message;
}

// describe(mesh, positions, normals, options, grid_box): positions and normals are checked
// (P, 3) arrays or None; grid_box is None or the (2, 3) low and high corners of the box of
// the whole point set whose grid the points are computed on.
py::array_t<float> Describe(py::handle mesh_value, py::handle positions_value,
                            py::handle normals_value, const DescribeOptions& given,
                            py::handle box_value, const std::string& name) {
  const R3Mesh& mesh = SurfaceArgument(mesh_value);
  const DescriptorOptions options = RunOptions(given);
  std::string error;
  // Options are refused first, as a ValueError, before any points are made.
  if (!CheckDescriptorOptions(options, &error)) throw py::value_error(RunMessage(error));

  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(nullptr, DeletePoints);
  if (positions_value.is_none()) {
    // Without points the run describes the default one, placed with the given centre if there is
    // one. A null result is taken as lack of memory.
    points.reset(DefaultPoints(&mesh, options.has_center ? &options.center : nullptr));
    if (!points) throw std::bad_alloc();
  } else {
    DoubleTriples positions(TriplesArgument(positions_value, "points", "iuf", "real numbers"));
    // Normals are required once positions are given: None would become an object array, which
    // TriplesArgument refuses.
    DoubleTriples normals(TriplesArgument(normals_value, "normals", "iuf", "real numbers"));
    if (normals.shape(0) != positions.shape(0))
      throw py::value_error("normals do not match points");
    // The point array and the sink count with int.
    if (positions.shape(0) > INT_MAX) throw py::value_error("too many points");
    points = QueryPoints(positions.data(), normals.data(), positions.shape(0));
  }
  // By default the box is that of the points passed in. A caller that computes a large set in
  // parts passes the box of the whole set instead; otherwise each part would get a box, and so a
  // grid, of its own.
  R3Box box = PointsBox(*points);
  if (!box_value.is_none()) {
    DoubleTriples corners(TriplesArgument(box_value, "grid_box", "iuf", "real numbers"));
    if (corners.shape(0) != 2) throw py::value_error("grid_box must be two corners, low and high");
    const double* c = corners.data();
    // Row 0 fills the first three arguments, the low corner, and row 1 the last three, the high
    // one.
    box = R3Box(c[0], c[1], c[2], c[3], c[4], c[5]);
  }

  // The program's checks of the points against the mesh, before the grid is built.
  std::string warning;
  double radius = 0.0;
  // The order matters: RunRadius fills the radius that CheckRunPoints reads, and the first check
  // that fails stops the chain with its message in error. CheckRunPoints may also succeed and
  // leave a warning, which is kept until the run is over.
  if (!CheckRunMesh(mesh, name.c_str(), &error) ||
      !RunRadius(mesh, options, name.c_str(), &radius, &error) ||
      !CheckRunPoints(mesh, *points, radius, options, nullptr, &warning, &error)) {
    throw std::runtime_error(RunMessage(error));
  }
  // The length of a row. For a type with B values per shell, 8 shells at bandwidth 16 give 8 * 16
  // = 128 floats a point. ArraySink::Begin compares this with the number the run itself reports.
  const int nvalues =
      (int)(options.nshells * DescriptorValuesPerShell(options.descriptor_type, options.bandwidth));
  const py::ssize_t npoints = points->NEntries();
  py::array_t<float> values({npoints, (py::ssize_t)nvalues});
  // The sink writes into this array's memory from code without the GIL, so the array is allocated
  // first and stays referenced by values until the return.
  ArraySink sink(values.mutable_data(), npoints, nvalues);
  // Starts as a failure, so only a status returned by the run can turn it into success.
  int status = RUN_FAILED;
  std::string coarse;
  {
    py::gil_scoped_release release;
    // Declared inside the block, so the run is also destroyed before the GIL is taken back.
    DescriptorRun run(options);
    status = run.Prepare(mesh, box, &error, name.c_str());
    if (status == RUN_SUCCEEDED) {
      // The grid is there to ask about only after Prepare has succeeded. The text is just stored
      // here, because issuing a Python warning needs the GIL.
      coarse = CoarseGridWarning(run.Grid(), options);
      status = run.Compute(*points, sink, &error);
    }
  }
  // Prepare can still find the options unfit for this mesh; that stays a ValueError, as in the
  // earlier check, and other failures are RuntimeErrors.
  if (status == RUN_INVALID_OPTIONS) throw py::value_error(RunMessage(error));
  if (status != RUN_SUCCEEDED) throw std::runtime_error(RunMessage(error));
  // The program's warnings, in its order: far points, then a capped grid.
  for (const std::string& text : {warning, coarse}) {
    if (text.empty()) continue;
    // Returns a negative value when the user's filters turn the warning into an exception. That
    // exception must then be passed on, and the computed values are given up with it.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, RunMessage(text).c_str(), 1) < 0) {
      throw py::error_already_set();
    }
  }
  return values;
}

// The world radius of a run with these options on the mesh named `name`.
double Radius(py::handle mesh_value, const DescribeOptions& given, const std::string& name) {
  const R3Mesh& mesh = SurfaceArgument(mesh_value);
  std::string error;
  double radius = 0.0;
  // The same two checks, in the same order, as in Describe, so that both give the same radius and
  // the same errors for a mesh and its options.
  if (!CheckRunMesh(mesh, name.c_str(), &error) ||
      !RunRadius(mesh, RunOptions(given), name.c_str(), &radius, &error)) {
    throw std::runtime_error(RunMessage(error));
  }
  return radius;
}

// The program's refusal of a points file most of whose points are no points of this mesh
// (a million mesh sizes away), for a caller that computes the file's points in parts: each
// part alone would be judged by its own points, not by the file's.
void CheckWholePointsFile(py::handle mesh_value, py::handle positions_value,
                          const DescribeOptions& given, const std::string& points_name,
                          const std::string& name) {
  const R3Mesh& mesh = SurfaceArgument(mesh_value);
  DoubleTriples positions(TriplesArgument(positions_value, "points", "iuf", "real numbers"));
  if (positions.shape(0) > INT_MAX) throw py::value_error("too many points");
  // QueryPoints reads a normal for each point and this caller has none, so they are all zero. The
  // size is computed in size_t, since three times a large point count passes the range of int.
  const std::vector<double> normals(3 * (size_t)positions.shape(0), 0.0);
  auto points = QueryPoints(positions.data(), normals.data(), positions.shape(0));
  // Goes through Radius, which raises by itself when the mesh or the radius is refused.
  const double radius = Radius(mesh_value, given, name);
  std::string warning, error;
  // Unlike Describe, this passes the points file's name. A warning may be filled in, but it is not
  // issued: only a refusal counts here.
  if (!CheckRunPoints(mesh, *points, radius, RunOptions(given), points_name.c_str(), &warning,
                      &error))
    throw std::runtime_error(RunMessage(error));
}

// The mesh smoothed `steps` times, as a new Mesh.
std::unique_ptr<PythonMesh> SmoothedMesh(py::handle self, py::handle steps_value) {
  const PythonMesh& mesh = MeshArgument(self, "self");
  // Zero is allowed and returns an unsmoothed copy.
  const int steps = (int)IntegerArgument(steps_value, "steps", 0, 1000);
  MeshError error;
  std::unique_ptr<PythonMesh> smoothed;
  {
    py::gil_scoped_release release;
    smoothed = mesh.Smoothed(steps, &error);
  }
  // Smoothed returns null only when an allocation fails, so the message in error is not needed.
  if (!smoothed) throw std::bad_alloc();
  return smoothed;
}

// The (1, 3) position of the one point of a run without points.
py::array_t<double> DefaultPosition(py::handle mesh_value, const DescribeOptions& given) {
  const R3Mesh& mesh = SurfaceArgument(mesh_value);
  const DescriptorOptions options = RunOptions(given);
  // The same call that Describe makes when it gets no points, so the position returned is the one
  // such a run uses.
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(
      DefaultPoints(&mesh, options.has_center ? &options.center : nullptr), DeletePoints);
  if (!points) throw std::bad_alloc();
  py::array_t<double> position({(py::ssize_t)1, (py::ssize_t)3});
  for (int d = 0; d < 3; d++) position.mutable_data()[d] = (*points)[0]->position[d];
  return position;
}

// A points file read by the program's reader: (positions, normals) as (P, 3) float64. Its
// messages go to standard error; RuntimeError when it fails.
py::tuple ReadPointsFile(py::handle path) {
  // Encoded before the GIL is released, because it calls into Python.
  std::string name = FileSystemPath(path);
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(nullptr, DeletePoints);
  {
    py::gil_scoped_release release;
    points.reset(ReadPoints(name.c_str()));
  }
  // A null array means the read failed. The unique_ptr frees the points in the other case, after
  // they have been copied out.
  if (!points) throw std::runtime_error("Unable to read points file: " + name);
  const py::ssize_t count = points->NEntries();
  py::array_t<double> positions({count, (py::ssize_t)3});
  py::array_t<double> normals({count, (py::ssize_t)3});
  for (py::ssize_t i = 0; i < count; i++) {
    for (int d = 0; d < 3; d++) {
      // Positions and normals stay double here, unlike the float32 pairs that PointArrays gives.
      positions.mutable_data()[3 * i + d] = (*points)[(int)i]->position[d];
      normals.mutable_data()[3 * i + d] = (*points)[(int)i]->normal[d];
    }
  }
  return py::make_tuple(positions, normals);
}

// A cloud of (N, 3) positions and, when given, as many normals.
std::unique_ptr<PythonCloud> BuildCloud(py::handle points, py::handle normals) {
  DoubleTriples xyz(TriplesArgument(points, "points", "iuf", "real numbers"));
  DoubleTriples directions;
  if (!normals.is_none()) {
    directions = DoubleTriples(TriplesArgument(normals, "normals", "iuf", "real numbers"));
    // Checked here because FromArrays gets one count for both arrays and would read past the end
    // of a shorter set of normals.
    if (directions.shape(0) != xyz.shape(0)) {
      throw py::value_error(std::to_string(directions.shape(0)) + " normals for " +
                            std::to_string(xyz.shape(0)) + " points");
    }
  }
  std::unique_ptr<PythonCloud> cloud;
  std::string error;
  {
    py::gil_scoped_release release;
    // An absent set of normals is passed as null, which FromArrays takes as points without
    // normals; the empty default array is not asked for its data.
    cloud = PythonCloud::FromArrays(xyz.data(), normals.is_none() ? nullptr : directions.data(),
                                    xyz.shape(0), &error);
  }
  // FromArrays gives a plain string and no out-of-memory flag, so each of its failures is raised
  // as a ValueError.
  if (!cloud) throw py::value_error(RunMessage(error));
  return cloud;
}

std::unique_ptr<PythonCloud> ReadCloud(py::handle path, bool verbose) {
  std::string name = FileSystemPath(path);
  std::unique_ptr<PythonCloud> cloud;
  MeshError error;
  {
    py::gil_scoped_release release;
    // Clouds share the mutex with meshes, because their files go through the library's readers and
    // report capture too.
    std::lock_guard<std::mutex> lock(mesh_file_mutex);
    cloud = PythonCloud::Read(name.c_str(), verbose, &error);
  }
  if (!cloud) RaiseReadError(error, path);
  return cloud;
}

// The cloud's positions, or its normals (zero where the cloud gave none), as (N, 3) float64.
py::array_t<double> CloudTriples(py::handle self, bool normals) {
  // Made for the methods of Cloud, whose self is an instance already; what is left to test is
  // whether __init__ ran.
  const R3Mesh& mesh = HeldArgument<PythonCloud>(self, "Cloud").Mesh();
  py::array_t<double> result({(py::ssize_t)mesh.NVertices(), (py::ssize_t)3});
  double* out = result.mutable_data();
  for (int i = 0; i < mesh.NVertices(); i++) {
    const R3MeshVertex* vertex = mesh.Vertex(i);
    for (int d = 0; d < 3; d++) {
      // Asking for a normal only reads here, because the PythonCloud constructor has already had
      // each one computed.
      out[3 * i + d] = normals ? mesh.VertexNormal(vertex)[d] : mesh.VertexPosition(vertex)[d];
    }
  }
  return result;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled part of sigmesh: meshes and query points as numpy arrays.";
  // The arguments are checked by hand, for messages that name them; the signatures are
  // written at the head of the docstrings, where help() and inspect.signature() find them.
  py::options options;
  options.disable_function_signatures();

  // The factories return a unique_ptr, which becomes the holder of the Python object: Python owns
  // the C++ mesh and frees it with the object. Most members take self as a plain handle, so
  // MeshArgument can refuse an object whose __init__ never ran.
  py::class_<PythonMesh>(m, "Mesh", R"(Mesh(vertices, faces, drop_invalid_faces=False)

A triangle mesh, built from arrays: vertices of shape (V, 3) of real numbers
(stored as float64), faces of shape (F, 3) of 0-based vertex indices, each face wound
counterclockwise seen from outside. A ValueError says what is wrong when an array has
another shape or dtype, a coordinate is not finite, an index is out of range or repeated
within a face, two faces traverse an edge in the same direction, or there are no vertices
or no faces. With drop_invalid_faces=True the faces the mesh cannot hold (a repeated corner,
an edge traversed in the same direction as by an earlier face) are left out, as the file
readers leave them out; dropped_faces counts them. read_mesh() reads one from a file.

The arrays are copied in; the mesh does not change after it is made, so threads may share it.
The arrays it gives are new copies every time, marked read-only to say so.)")
      .def(py::init(&BuildMesh), py::arg("vertices"), py::arg("faces"),
           py::arg("drop_invalid_faces") = false)
      .def_property_readonly("vertices", &Vertices,
                             "The vertex positions, a new read-only (V, 3) float64 array.")
      .def_property_readonly("faces", &Faces,
                             "The faces' vertex indices, a new read-only (F, 3) int32 array.")
      .def_property_readonly(
          "dropped_faces",
          [](py::handle self) { return MeshArgument(self, "self").DroppedFaces(); },
          "How many faces of the arrays Mesh(..., drop_invalid_faces=True) left out.")
      .def_property_readonly("face_normals", &FaceNormals,
                             "The unit normals of the faces, a read-only (F, 3) float64 array.")
      .def_property_readonly(
          "vertex_normals", &VertexNormals,
          "The unit normals of the vertices (the normalized sum of the unit normals of their\n"
          "faces, or the file's normals), a read-only (V, 3) float64 array.")
      .def_property_readonly("face_areas", &FaceAreas,
                             "The areas of the faces, a read-only (F,) float64 array.")
      .def_property_readonly(
          "area", [](py::handle self) { return MeshArgument(self, "self").Mesh().Area(); },
          "The total area of the faces.")
      .def_property_readonly(
          "bounding_box", &BoundingBox,
          "The low and high corners of the box of the vertices, a read-only (2, 3) array.")
      .def("write", &WriteMesh, py::arg("path"),
           R"(write($self, path)
--

Writes the mesh in the format its extension names: .off, .ply (ASCII), .obj,
.ray, .stl (ASCII), .cat (CATT) or .ifs. The text formats write every coordinate as the
shortest decimal that reads back to the same double; PLY declares float properties when they
hold every coordinate exactly and double ones otherwise; IFS holds floats only.
Raises RuntimeError, with the library's reason, when the file cannot be written or the
extension is not one of these.)")
      .def("smoothed", &SmoothedMesh, py::arg("steps") = 1,
           R"(smoothed($self, steps=1)
--

A new mesh with the same faces whose vertices are smoothed `steps` times (0 to 1000): each
step moves every vertex to the mean of itself and its neighbours, each neighbour weighted by
exp(-(l/m)**2 / 2) for an edge of length l and the vertex's mean edge length m. Noise on the
vertices then changes the descriptors less. This mesh stays as it is.)")
      .def("__repr__",
           [](py::handle self) {
             const R3Mesh& mesh = MeshArgument(self, "self").Mesh();
             return "<sigmesh.Mesh: " + std::to_string(mesh.NVertices()) + " vertices, " +
                    std::to_string(mesh.NFaces()) + " faces>";
           })
      .def(py::pickle([](py::handle self) { return py::make_tuple(Vertices(self), Faces(self)); },
                      [](const py::tuple& state) {
                        // The state is the vertices and the faces, nothing else. BuildMesh checks
                        // them again and computes the derived values afresh, so normals that came
                        // from a file are not kept and dropped_faces is 0 after loading.
                        if (state.size() != 2) throw py::value_error("Invalid Mesh state");
                        // Nothing is dropped here: the faces already stood together in one mesh,
                        // so a conflict means a damaged state and should raise.
                        return BuildMesh(state[0], state[1], false);
                      }));

  py::class_<PythonCloud>(m, "Cloud", R"(Cloud(points, normals=None)
--

A point cloud: (N, 3) positions of real numbers and, optionally, as many normals. describe()
takes it wherever it takes a Mesh: the points seed the distance grid where triangles would.
Raises ValueError without points or for a coordinate that is not finite (the first named).)")
      .def(py::init(&BuildCloud), py::arg("points"), py::arg("normals") = py::none())
      .def_property_readonly(
          "points", [](py::handle self) { return CloudTriples(self, false); },
          "The (N, 3) float64 positions.")
      .def_property_readonly(
          "normals", [](py::handle self) { return CloudTriples(self, true); },
          "The (N, 3) float64 normals; zero where the cloud gave none.")
      .def("__len__",
           [](py::handle self) {
             return HeldArgument<PythonCloud>(self, "Cloud").Mesh().NVertices();
           })
      .def("__repr__",
           [](py::handle self) {
             return "<sigmesh.Cloud: " +
                    std::to_string(HeldArgument<PythonCloud>(self, "Cloud").Mesh().NVertices()) +
                    " points>";
           })
      .def(py::pickle(
          [](py::handle self) {
            // Normals are stored even for a cloud that was given none, as zeros, so the state has
            // two entries in either case.
            return py::make_tuple(CloudTriples(self, false), CloudTriples(self, true));
          },
          [](const py::tuple& state) {
            if (state.size() != 2) throw py::value_error("Invalid Cloud state");
            // Rebuilding goes through the same checks as Cloud(points, normals), including the one
            // for equal lengths.
            return BuildCloud(state[0], state[1]);
          }));
  m.def("read_cloud", &ReadCloud, py::arg("path"), py::arg("verbose") = false,
        R"(read_cloud(path, verbose=False)
--

Reads a point cloud as the sigmesh program reads one: .xyz or .pts text (x y z, or x y z nx
ny nz, per line), or an OFF, PLY or OBJ file of vertices without faces. Raises OSError when
the file cannot be opened and RuntimeError, with the reader's reason, when it holds no cloud
or is not a regular file; nothing is printed unless verbose.)");

  m.def("read_mesh", &ReadMesh, py::arg("path"), py::arg("weld") = false,
        py::arg("verbose") = false,
        R"(read_mesh(path, weld=False, verbose=False)
--

Reads a mesh file, in the format its extension names: .off, .ply, .obj, .ray, .stl
(ASCII or binary), .wrl (VRML), .cat (CATT) or .ifs. The vertices are the file's, in its
order (an STL file gives every facet corners of its own); weld=True merges the vertices of
exactly equal positions, which gives STL meshes their adjacency. Raises OSError when the
file cannot be opened (before anything is opened: a pipe or a device is a RuntimeError "Not
a regular file") and RuntimeError with the reader's message when it cannot be read as a mesh
or holds no faces. The reader's messages go to standard error only with verbose=True.)");

  m.def("sample_surface", &SampleSurface, py::arg("mesh"), py::arg("count"), py::arg("seed") = 0,
        R"(sample_surface(mesh, count, seed=0)
--

Draws `count` points independently and uniformly by area from the mesh's surface.

Returns (positions, normals), two (count, 3) float32 arrays; each normal is the unit normal
of the face the point lies on. The same seed (0 to 2**64 - 1) gives the same points on every
platform. Raises ValueError when the mesh has no surface area. The arrays can be written as
a points file for the sigmesh program with write_points().)");

  m.def("vertex_points", &MeshVertexPoints, py::arg("mesh"),
        R"(vertex_points(mesh)
--

The mesh's vertices (or a Cloud's points) as query points.

Returns (positions, normals), two (V, 3) float32 arrays in vertex order; each normal is the
normalized sum of the unit normals of the vertex's faces (zero for a vertex without faces),
or the normal the mesh or cloud file gave the vertex.)");

  // The library's answer is an int; the comparison turns it into a Python bool.
  m.def(
      "is_supported_bandwidth", [](int bandwidth) { return IsSupportedBandwidth(bandwidth) != 0; },
      py::arg("bandwidth"),
      "is_supported_bandwidth(bandwidth)\n--\n\n"
      "Whether the spherical transform computes this bandwidth.");
  m.def("descriptor_values_per_shell", &DescriptorValuesPerShell, py::arg("descriptor"),
        py::arg("bandwidth"),
        "descriptor_values_per_shell(descriptor, bandwidth)\n--\n\n"
        "Values per shell of a descriptor type: 1, B, B**2 or 2 B**2.");

  m.def("describe", &Describe, py::arg("mesh"), py::arg("points"), py::arg("normals"),
        py::arg("options"), py::arg("grid_box"), py::arg("name") = "mesh",
        "describe(mesh, points, normals, options, grid_box, name='mesh')\n--\n\n"
        "The run under sigmesh.describe, which checks the arguments; use that.");
  m.def("run_radius", &Radius, py::arg("mesh"), py::arg("options"), py::arg("name") = "mesh",
        "run_radius(mesh, options, name='mesh')\n--\n\n"
        "The world radius of a run with these DescribeOptions on the mesh.");
  m.def("check_points_file", &CheckWholePointsFile, py::arg("mesh"), py::arg("points"),
        py::arg("options"), py::arg("points_name"), py::arg("name") = "mesh",
        "check_points_file(mesh, points, options, points_name, name='mesh')\n--\n\n"
        "Raises RuntimeError, with the program's message, for a points file whose points the\n"
        "program refuses as a whole (most of them beyond 1e6 times the mesh's size).");
  m.def("default_position", &DefaultPosition, py::arg("mesh"), py::arg("options"),
        "default_position(mesh, options)\n--\n\n"
        "The (1, 3) position of the one point of a run without points.");
  m.def("read_points_file", &ReadPointsFile, py::arg("path"),
        "read_points_file(path)\n--\n\n"
        "A points file read as the program reads it: (positions, normals), (P, 3) float64.\n"
        "The reader prints its reason on standard error; RuntimeError when it fails.");
  // Adds align_sets to this same module, so it appears beside the functions above.
  DefineAlignment(m);

  // Registered after functions that take it, which works because pybind11 looks the type up when a
  // call is made. The centre is converted by value: reading it gives a new list, so Python code
  // has to assign all three numbers at once, as changing one entry of that list leaves the options
  // as they were.
  py::class_<DescribeOptions>(m, "DescribeOptions",
                              "The options of sigmesh.describe as they reach the compiled part.")
      .def(py::init<>())
      .def_readwrite("descriptor", &DescribeOptions::descriptor)
      .def_readwrite("nshells", &DescribeOptions::nshells)
      .def_readwrite("bandwidth", &DescribeOptions::bandwidth)
      .def_readwrite("scale", &DescribeOptions::scale)
      .def_readwrite("radius", &DescribeOptions::radius)
      .def_readwrite("mesh_grid", &DescribeOptions::mesh_grid)
      .def_readwrite("sigma", &DescribeOptions::sigma)
      .def_readwrite("max_resolution", &DescribeOptions::max_resolution)
      .def_readwrite("normalize", &DescribeOptions::normalize)
      .def_readwrite("has_center", &DescribeOptions::has_center)
      .def_readwrite("center", &DescribeOptions::center)
      .def_readwrite("threads", &DescribeOptions::threads)
      .def_readwrite("verbose", &DescribeOptions::verbose);
}
