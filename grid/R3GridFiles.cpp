// Choosing a grid format by file name; the library's own .grd format, OpenDX fields and PDB
// pseudo-atoms. Every reader fills a new grid and swaps it in only when the whole file has
// been read, so that a failed read leaves the grid as it was.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "grid/R3Grid.h"
#include "grid/R3GridFileIO.h"

using gridio::File;

namespace {

struct GridFormat {
  const char* extension;  // matched against the leading characters of the file's extension
  int (R3Grid::*read)(const char*);
  int (R3Grid::*write)(const char*) const;
};

// In the order the extensions are tried.
const GridFormat kFormats[] = {
    {".grd", &R3Grid::ReadGridFile, &R3Grid::WriteGridFile},
    {".phi", &R3Grid::ReadDelphiFile, nullptr},
    {".ins", &R3Grid::ReadInsightFile, nullptr},
    {".dx", &R3Grid::ReadDXFile, &R3Grid::WriteDXFile},
    {".map", &R3Grid::ReadCCP4File, &R3Grid::WriteCCP4File},
    {".ccp4", &R3Grid::ReadCCP4File, &R3Grid::WriteCCP4File},
    {".mrc", &R3Grid::ReadCCP4File, &R3Grid::WriteCCP4File},
    {".pdb", nullptr, &R3Grid::WritePDBFile},
};

// The format of a file name with a reader (reading) or a writer; null after the report.
const GridFormat* FindFormat(const char* filename, bool reading) {
  const char* extension = strrchr(filename, '.');
  if (!extension) {
    printf("Filename %s has no extension (e.g., .ply)\n", filename);
    return nullptr;
  }
  for (const GridFormat& format : kFormats) {
    if (strncmp(extension, format.extension, strlen(format.extension)) != 0) continue;
    if (reading ? format.read != nullptr : format.write != nullptr) return &format;
  }
  if (reading)
    RNFail("Unable to read file %s (unrecognized extension: %s)\n", filename, extension);
  else
    RNFail("Unable to write file %s (unrecognized extension: %s)\n", filename, extension);
  return nullptr;
}

// Parses a whole token as a number.
bool ParseDouble(const char* token, double* value) {
  char* end = nullptr;
  *value = strtod(token, &end);
  return end != token && *end == '\0';
}

// Splits a line into at most kMaxTokens white-space separated tokens, in place.
const int kMaxTokens = 16;
int Tokens(char* line, char* tokens[kMaxTokens]) {
  int n = 0;
  char* saved = nullptr;
  for (char* t = strtok_r(line, " \t\r\n", &saved); t && n < kMaxTokens;
       t = strtok_r(nullptr, " \t\r\n", &saved))
    tokens[n++] = t;
  return n;
}

// A header line of an OpenDX field: the leading words, then `count` numbers; anything after
// them is ignored.
bool MatchNumbers(const char* text, const char* const* words, int nwords, double* numbers,
                  int count) {
  char copy[1024];
  size_t length = strlen(text);
  if (length >= sizeof(copy)) length = sizeof(copy) - 1;
  memcpy(copy, text, length);
  copy[length] = '\0';
  char* tokens[kMaxTokens];
  int n = Tokens(copy, tokens);
  if (n < nwords + count) return false;
  for (int w = 0; w < nwords; w++)
    if (strcmp(tokens[w], words[w]) != 0) return false;
  for (int c = 0; c < count; c++)
    if (!ParseDouble(tokens[nwords + c], &numbers[c])) return false;
  return true;
}

// The next line that is neither empty nor a comment; false at the end of the stream.
bool NextContentLine(FILE* fp, gridio::Line* line) {
  while (line->Read(fp)) {
    const char* p = line->Text();
    while (*p == ' ' || *p == '\t') p++;
    if (*p != '\0' && *p != '#') return true;
  }
  return false;
}

}  // namespace

int R3Grid::ReadFile(const char* filename) {
  const GridFormat* format = FindFormat(filename, true);
  return format ? (this->*(format->read))(filename) : 0;
}

int R3Grid::WriteFile(const char* filename) const {
  const GridFormat* format = FindFormat(filename, false);
  return format ? (this->*(format->write))(filename) : 0;
}

int R3Grid::SetGridToWorldTransformation(const R4Matrix& g2w) {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      if (!std::isfinite(g2w[r][c])) return 0;
  if (g2w[3][0] != 0 || g2w[3][1] != 0 || g2w[3][2] != 0 || g2w[3][3] != 1) return 0;
  // Degenerate in shape, whatever the world unit: the same test the affine inverse makes.
  double det = g2w.Determinant();
  double hadamard = 1;
  for (int c = 0; c < 3; c++)
    hadamard *= std::sqrt(g2w[0][c] * g2w[0][c] + g2w[1][c] * g2w[1][c] + g2w[2][c] * g2w[2][c]);
  if (!std::isfinite(det) || !std::isfinite(hadamard) || !(std::fabs(det) > 1e-8 * hadamard))
    return 0;
  int mirrored = det < 0 ? 1 : 0;
  R3Affine g2w_affine(g2w, mirrored);
  world_to_grid = R3Affine(g2w_affine.InverseMatrix(), mirrored);
  grid_to_world = g2w_affine;
  world_to_grid_scale = world_to_grid.ScaleFactor();
  grid_to_world_scale = (world_to_grid_scale == 0) ? 1 : 1.0 / world_to_grid_scale;
  return 1;
}

void R3Grid::CopyWorldMapping(const R3Grid& grid) {
  grid_to_world = grid.grid_to_world;
  world_to_grid = grid.world_to_grid;
  world_to_grid_scale = grid.world_to_grid_scale;
  grid_to_world_scale = grid.grid_to_world_scale;
}

int R3Grid::ReadGridFile(const char* filename) {
  File fp(gridio::OpenToRead(filename, "Unable to open voxel file %s"));
  if (!fp) return 0;
  return ReadGrid(fp.get());
}

int R3Grid::WriteGridFile(const char* filename) const {
  FILE* fp = gridio::CreateFile(size, filename, "wb", "Unable to open voxel file %s");
  if (!fp) return 0;
  int written = WriteGrid(fp);
  return gridio::CloseWritten(fp, written, filename) ? written : 0;
}

int R3Grid::ReadGrid(FILE* fp) {
  if (!fp) fp = stdin;
  int res[3];
  if (fread(res, sizeof(int), 3, fp) != 3) {
    RNFail("Unable to read resolution from file");
    return 0;
  }
  if (!gridio::CheckResolution(res[0], res[1], res[2])) return 0;
  int n = res[0] * res[1] * res[2];
  float matrix[16];
  if (fread(matrix, sizeof(float), 16, fp) != 16) {
    RNFail("Unable to read transformation matrix value to file");
    return 0;
  }
  gridio::Values<float> file_values;
  if (!file_values.ReserveFromFile(fp, (size_t)n)) {
    RNFail("Unable to allocate %d grid values", n);
    return 0;
  }
  size_t count = file_values.ReadBinary(fp, (size_t)n);
  if (count < (size_t)n) {
    RNFail("Unable to read grid value %d of %d from file", (int)count, n);
    return 0;
  }
  R3Grid grid(res[0], res[1], res[2]);
  if (grid.size != n) return 0;
  const float* v = file_values.Data();
  for (int i = 0; i < n; i++) grid.values[i] = v[i];
  double m[16];
  for (int i = 0; i < 16; i++) m[i] = matrix[i];
  R4Matrix w2g(m);
  grid.SetWorldToGridTransformation(R3Affine(w2g, w2g.Determinant() < 0 ? 1 : 0));
  Swap(grid);
  return size;
}

int R3Grid::WriteGrid(FILE* fp) const {
  if (!fp) fp = stdout;
  if (fwrite(resolution, sizeof(int), 3, fp) != 3) {
    RNFail("Unable to write resolution to file");
    return 0;
  }
  const R4Matrix& m = world_to_grid.Matrix();
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      if (!gridio::WriteValue(fp, gridio::ToFloat(m[r][c]))) {
        RNFail("Unable to write transformation matrix value to file");
        return 0;
      }
    }
  }
  // In blocks: one call per value would dominate the time of a large grid.
  float block[4096];
  for (int start = 0; start < size; start += 4096) {
    int count = (size - start < 4096) ? size - start : 4096;
    for (int i = 0; i < count; i++) block[i] = gridio::ToFloat(values[start + i]);
    if (fwrite(block, sizeof(float), count, fp) != (size_t)count) {
      RNFail("Unable to write grid value to file");
      return 0;
    }
  }
  return size;
}

int R3Grid::ReadDXFile(const char* filename) {
  if (!RNIsRegularFile(filename)) return 0;
  File fp(fopen(filename, "r"));
  if (!fp) {
    fprintf(stderr, "Unable to open file %s\n", filename);
    return 0;
  }
  // Comments of any length are skipped whole: a line is always read to its end.
  gridio::Line line;
  if (!NextContentLine(fp.get(), &line)) {
    fprintf(stderr, "Error reading comments in %s\n", filename);
    return 0;
  }

  static const char* const kCounts[] = {"object", "1", "class", "gridpositions", "counts"};
  static const char* const kOrigin[] = {"origin"};
  static const char* const kDelta[] = {"delta"};
  double counts[3];
  if (!MatchNumbers(line.Text(), kCounts, 5, counts, 3)) {
    fprintf(stderr, "Unable to read dimensions in %s\n", filename);
    return 0;
  }
  long long res[3];
  for (int dim = 0; dim < 3; dim++) {
    // Counts are whole numbers; anything else is no size at all.
    if (!(counts[dim] == std::trunc(counts[dim])) || std::fabs(counts[dim]) > 1e18) {
      fprintf(stderr, "Unable to read dimensions in %s\n", filename);
      return 0;
    }
    res[dim] = (long long)counts[dim];
  }
  double origin[3];
  if (!line.Read(fp.get())) {
    fprintf(stderr, "Unable to read origin in %s\n", filename);
    return 0;
  }
  if (!MatchNumbers(line.Text(), kOrigin, 1, origin, 3)) {
    fprintf(stderr, "Unable to parse origin in %s\n", filename);
    return 0;
  }
  double delta[3][3];
  for (int d = 0; d < 3; d++) {
    if (!line.Read(fp.get())) {
      fprintf(stderr, "Unable to read delta in %s\n", filename);
      return 0;
    }
    if (!MatchNumbers(line.Text(), kDelta, 1, delta[d], 3)) {
      fprintf(stderr, "Unable to parse delta in %s\n", filename);
      return 0;
    }
  }
  // The object lines may be preceded by empty lines (the writer puts one before each).
  if (!NextContentLine(fp.get(), &line)) {
    fprintf(stderr, "Unable to read object 2 line in %s\n", filename);
    return 0;
  }
  if (!NextContentLine(fp.get(), &line)) {
    fprintf(stderr, "Unable to read object 3 line in %s\n", filename);
    return 0;
  }
  if (!gridio::CheckResolution(res[0], res[1], res[2])) return 0;
  int nx = (int)res[0], ny = (int)res[1], nz = (int)res[2];
  int n = nx * ny * nz;

  gridio::Values<double> file_values;
  for (int i = 0; i < n; i++) {
    double value;
    if (fscanf(fp.get(), "%lf", &value) != 1) {
      fprintf(stderr, "Error reading grid values from %s\n", filename);
      return 0;
    }
    if (!file_values.Append(value)) {
      RNFail("Unable to allocate %d grid values", n);
      return 0;
    }
  }
  R3Grid grid(nx, ny, nz);
  if (grid.size != n) return 0;
  // The file runs z fastest, then y, then x.
  const double* v = file_values.Data();
  for (int i = 0; i < nx; i++)
    for (int j = 0; j < ny; j++)
      for (int k = 0; k < nz; k++) grid.SetGridValue(i, j, k, *v++);
  R4Matrix g2w(delta[0][0], delta[1][0], delta[2][0], origin[0], delta[0][1], delta[1][1],
               delta[2][1], origin[1], delta[0][2], delta[1][2], delta[2][2], origin[2], 0, 0, 0,
               1);
  grid.CopyWorldMapping(*this);
  if (!grid.SetGridToWorldTransformation(g2w))
    RNWarning("Degenerate delta vectors in %s: the grid keeps its world mapping", filename);
  Swap(grid);
  return 1;
}

int R3Grid::WriteDXFile(const char* filename) const {
  FILE* fp = gridio::CreateFile(size, filename, "w", "Unable to open file %s");
  if (!fp) return 0;
  // Shortest decimals that read back to the same bits.
  R3Point origin = WorldPosition(0, 0, 0);
  const R4Matrix& m = grid_to_world.Matrix();
  bool ok = true;
  ok &= fprintf(fp, "object 1 class gridpositions counts %d %d %d\n", resolution[0], resolution[1],
                resolution[2]) > 0;
  ok &= fprintf(fp, "origin %s %s %s\n", RNDecimal(origin.X()).Text(), RNDecimal(origin.Y()).Text(),
                RNDecimal(origin.Z()).Text()) > 0;
  for (int dim = 0; dim < 3; dim++)
    ok &= fprintf(fp, "delta %s %s %s\n", RNDecimal(m[0][dim]).Text(), RNDecimal(m[1][dim]).Text(),
                  RNDecimal(m[2][dim]).Text()) > 0;
  ok &= fprintf(fp, "\nobject 2 class gridconnections counts %d %d %d\n", resolution[0],
                resolution[1], resolution[2]) > 0;
  ok &= fprintf(fp, "\nobject 3 class array type double rank 0 items %d data follows\n", size) > 0;
  for (int i = 0; ok && i < resolution[0]; i++)
    for (int j = 0; ok && j < resolution[1]; j++)
      for (int k = 0; ok && k < resolution[2]; k++)
        ok &= fprintf(fp, "%s\n", RNDecimal(GridValue(i, j, k)).Text()) > 0;
  ok &= fprintf(fp, "\nend\n") > 0;
  if (!ok) RNFail("Unable to write file %s", filename);
  return gridio::CloseWritten(fp, ok, filename) ? size : 0;
}

int R3Grid::WritePDBFile(const char* filename) const {
  FILE* fp = gridio::CreateFile(size, filename, "w", "Unable to open file %s");
  if (!fp) return 0;
  bool ok = true;
  int n = 0;
  for (int k = 0; ok && k < resolution[2]; k++) {
    for (int j = 0; ok && j < resolution[1]; j++) {
      for (int i = 0; ok && i < resolution[0]; i++) {
        double value = GridValue(i, j, k);
        if (!(value > 0)) continue;
        R3Point p = WorldPosition(i, j, k);
        // The serial and residue numbers wrap within their columns: a wider number would
        // shift every later field of the line.
        ok &= fprintf(fp, "%-6s%5d %-4s%c%3s %1s%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                      "HETATM", n % 100000, "H", ' ', "POC", "1", n % 10000, ' ', p.X(), p.Y(),
                      p.Z(), value, value, "") > 0;
        n++;
      }
    }
  }
  if (!ok) RNFail("Unable to write file %s", filename);
  return gridio::CloseWritten(fp, ok, filename) ? size : 0;
}
