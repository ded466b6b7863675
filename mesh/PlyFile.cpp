#include "mesh/PlyFile.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/RNError.h"
#include "mesh/R3MeshReader.h"

namespace {

// A growable array of plain values whose growth, unlike a standard container's, reports
// a failure instead of throwing: the kit runs inside readers that return 0 when memory
// runs out.
template <typename T>
class PlainArray {
  static_assert(std::is_trivially_copyable<T>::value, "moved by realloc");

 public:
  PlainArray() = default;
  PlainArray(const PlainArray&) = delete;
  PlainArray& operator=(const PlainArray&) = delete;
  ~PlainArray() { free(data_); }

  int Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  T* Data() const { return data_; }
  T& operator[](int i) const { return data_[i]; }
  T& Back() const { return data_[size_ - 1]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  void Clear() { size_ = 0; }
  void Pop() { size_--; }

  // Appends value; false after reporting when the array cannot grow.
  bool Append(const T& value) {
    if (size_ == capacity_) {
      int grown = capacity_ ? 2 * capacity_ : 8;
      T* bigger = nullptr;
      if (capacity_ <= INT_MAX / 2)
        bigger = static_cast<T*>(realloc(data_, static_cast<size_t>(grown) * sizeof(T)));
      if (!bigger) {
        RNFail("Unable to allocate %zu bytes for a ply file",
               static_cast<size_t>(grown) * sizeof(T));
        return false;
      }
      data_ = bigger;
      capacity_ = grown;
    }
    data_[size_++] = value;
    return true;
  }

 private:
  T* data_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
};

// A NUL-terminated copy of n bytes of s, to be released with free; null after reporting
// when it cannot be had.
char* CopyString(const char* s, size_t n) {
  char* copy = static_cast<char*>(malloc(n + 1));
  if (!copy) {
    RNFail("Unable to allocate %zu bytes for a ply file", n + 1);
    return nullptr;
  }
  memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

struct TypeName {
  const char* name;
  int type;
};

// The first name of each type is the one written.
const TypeName kTypeNames[] = {
    {"char", PLY_CHAR}, {"uchar", PLY_UCHAR}, {"short", PLY_SHORT},   {"ushort", PLY_USHORT},
    {"int", PLY_INT},   {"uint", PLY_UINT},   {"float", PLY_FLOAT},   {"double", PLY_DOUBLE},
    {"int8", PLY_CHAR}, {"uint8", PLY_UCHAR}, {"int16", PLY_SHORT},   {"uint16", PLY_USHORT},
    {"int32", PLY_INT}, {"uint32", PLY_UINT}, {"float32", PLY_FLOAT}, {"float64", PLY_DOUBLE}};

const char* kFormatNames[] = {nullptr, "ascii", "binary_big_endian", "binary_little_endian"};

int LookupType(const char* name) {
  for (const TypeName& t : kTypeNames)
    if (!strcmp(name, t.name)) return t.type;
  return 0;
}

const char* TypeString(int type) {
  for (const TypeName& t : kTypeNames)
    if (t.type == type) return t.name;
  return nullptr;
}

void ReverseBytes(unsigned char* bytes, size_t size) {
  for (size_t a = 0, b = size - 1; a < b; a++, b--) {
    unsigned char t = bytes[a];
    bytes[a] = bytes[b];
    bytes[b] = t;
  }
}

bool IsIntegerType(int type) { return type >= PLY_CHAR && type <= PLY_UINT; }

bool HostIsBigEndian() {
  const uint16_t probe = 1;
  unsigned char first;
  memcpy(&first, &probe, 1);
  return first == 0;
}

// A value on its way between the file and a record: integers stay exact in
// 64 bits, floating values in a double.
struct Value {
  bool is_float;
  long long i;
  double d;
};

// The value of type T stored at src in host order, unaligned.
template <typename T>
T Load(const unsigned char* src) {
  T x;
  memcpy(&x, src, sizeof(T));
  return x;
}

// Stores x at dst in host order, unaligned.
template <typename T>
void Store(unsigned char* dst, T x) {
  memcpy(dst, &x, sizeof(T));
}

// Converts v to type and stores it at dst. Fails only for a floating value that
// has no integer counterpart (NaN, or beyond 64 bits); narrower integers wrap.
bool StoreValue(unsigned char* dst, int type, const Value& v) {
  if (type == PLY_FLOAT || type == PLY_DOUBLE) {
    double d = v.is_float ? v.d : static_cast<double>(v.i);
    if (type == PLY_DOUBLE) {
      Store(dst, d);
    } else {
      float f;
      if (d > FLT_MAX)
        f = HUGE_VALF;
      else if (d < -FLT_MAX)
        f = -HUGE_VALF;
      else
        f = static_cast<float>(d);
      Store(dst, f);
    }
    return true;
  }
  long long i = v.i;
  if (v.is_float) {
    if (!(v.d > -9.2e18 && v.d < 9.2e18)) return false;
    i = static_cast<long long>(v.d);
  }
  uint64_t u = static_cast<uint64_t>(i);
  switch (type) {
    case PLY_CHAR:
    case PLY_UCHAR:
      Store(dst, static_cast<uint8_t>(u));
      return true;
    case PLY_SHORT:
    case PLY_USHORT:
      Store(dst, static_cast<uint16_t>(u));
      return true;
    case PLY_INT:
    case PLY_UINT:
      Store(dst, static_cast<uint32_t>(u));
      return true;
  }
  return false;
}

// Reads a value of type stored at src in host order.
Value LoadValue(const unsigned char* src, int type) {
  Value v{false, 0, 0.0};
  switch (type) {
    case PLY_CHAR:
      v.i = Load<int8_t>(src);
      break;
    case PLY_UCHAR:
      v.i = Load<uint8_t>(src);
      break;
    case PLY_SHORT:
      v.i = Load<int16_t>(src);
      break;
    case PLY_USHORT:
      v.i = Load<uint16_t>(src);
      break;
    case PLY_INT:
      v.i = Load<int32_t>(src);
      break;
    case PLY_UINT:
      v.i = Load<uint32_t>(src);
      break;
    case PLY_FLOAT:
      v.is_float = true;
      v.d = Load<float>(src);
      break;
    case PLY_DOUBLE:
      v.is_float = true;
      v.d = Load<double>(src);
      break;
  }
  return v;
}

struct Property {
  char* name = nullptr;  // owned by the element
  int type = 0;          // file type (item type of a list)
  int is_list = 0;
  int count_type = 0;  // file type of a list's count
  bool wanted = false;
  int internal_type = 0;
  int offset = 0;
  int count_internal = 0;
  int count_offset = 0;
  int size = 0;           // bytes of a value (of an item for a list) in a binary file
  int count_size = 0;     // bytes of a list count in a binary file
  int internal_size = 0;  // bytes of a value (an item) in the record
  // A list's items read with ply_get_element_transient, reused by the next instance.
  unsigned char* transient = nullptr;
  size_t transient_capacity = 0;
};

struct Element {
  Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  ~Element() {
    free(name);
    for (Property& prop : props) {
      free(prop.name);
      free(prop.transient);
    }
  }

  char* name = nullptr;
  int count = 0;
  PlainArray<Property> props;
  PlainArray<PlyProperty> descs;  // handed out by ply_get_element_description
  PlainArray<PlyProperty*> desc_ptrs;
};

// The property of a header line, added to the element; false after reporting when
// memory runs out.
bool AddProperty(Element* element, Property prop, const char* name) {
  prop.name = CopyString(name, strlen(name));
  if (!prop.name) return false;
  if (element->props.Append(prop)) return true;
  free(prop.name);
  return false;
}

const size_t kBufferSize = 1 << 16;
const size_t kMaxHeaderBytes = 1 << 20;
const size_t kMaxToken = 256;

}  // namespace

struct PlyFile {
  FILE* fp = nullptr;
  int file_type = 0;
  float version = 1.0f;
  bool writing = false;
  bool failed = false;  // a write went wrong; reported by ply_close
  bool swap = false;    // file byte order differs from the host's
  PlainArray<Element*> elements;
  PlainArray<char*> names;
  int selected = -1;
  // Callers walk the elements in header order: the one after the last described is
  // looked at first, so that a header of many elements costs no search per element.
  int next_description = 0;
  // The lists of the instance being read: arrays of the C allocator that go to the
  // caller, or with transient lists the storage each list property keeps.
  PlainArray<void*> instance_lists;
  bool transient_lists = false;

  // Reading position: the next element and instance in file order.
  int next_elem = 0;
  int next_instance = 0;

  // Input buffer over fp; file_end is the file offset of buf[len].
  unsigned char* buf = nullptr;
  size_t pos = 0, len = 0;
  long long file_size = 0;
  long long file_end = 0;

  ~PlyFile() {
    delete[] buf;
    for (Element* element : elements) delete element;
  }

  // Adds an element of the given name; null after reporting when memory runs out.
  Element* AddElement(const char* name, int count) {
    Element* element = new (std::nothrow) Element;
    if (!element) {
      RNFail("Unable to allocate an element for a ply file");
      return nullptr;
    }
    element->count = count;
    if (!(element->name = CopyString(name, strlen(name))) || !elements.Append(element)) {
      delete element;
      return nullptr;
    }
    return element;
  }
  int NElements() const { return elements.Size(); }

  long long Remaining() const { return file_size - (file_end - static_cast<long long>(len - pos)); }

  // Makes n bytes (n <= kBufferSize) available at buf + pos; false at end of file.
  bool Fill(size_t n) {
    if (len - pos >= n) return true;
    memmove(buf, buf + pos, len - pos);
    len -= pos;
    pos = 0;
    while (len < n) {
      size_t got = fread(buf + len, 1, kBufferSize - len, fp);
      if (got == 0) return false;
      len += got;
      file_end += static_cast<long long>(got);
    }
    return true;
  }

  int Find(const char* name, int from) const {
    for (int i = from; i < NElements(); i++)
      if (!strcmp(elements[i]->name, name)) return i;
    for (int i = 0; i < from && i < NElements(); i++)
      if (!strcmp(elements[i]->name, name)) return i;
    return -1;
  }

  // Elements without instances take no bytes; step over them.
  void SkipEmpty() {
    while (next_elem < NElements() && next_instance == 0 && elements[next_elem]->count == 0)
      next_elem++;
  }

  bool ReadLine(PlainArray<char>* line, size_t* header_bytes);
  bool ReadToken(char* token);
  bool ReadShortIntegerInPlace(long long* value);
  bool ReadValue(int type, Value* v);
  bool ReadCount(int type, int item_type, long long* count);
  bool SkipValue(int type);
  bool ReadInstance(Element& element, unsigned char* record);
  bool ReadBinaryInstance(Element& element, unsigned char* record);
  bool CopyBytes(unsigned char* dst, size_t n);
  bool SkipBytes(size_t n);
  bool ListItems(unsigned char* record, Property& prop, long long n, unsigned char** items);
  void ForgetLists(Element& element, unsigned char* record);

  bool WriteValue(int type, const Value& v, bool last);
};

int PlyTypeSize(int type) {
  switch (type) {
    case PLY_CHAR:
    case PLY_UCHAR:
      return 1;
    case PLY_SHORT:
    case PLY_USHORT:
      return 2;
    case PLY_INT:
    case PLY_UINT:
    case PLY_FLOAT:
      return 4;
    case PLY_DOUBLE:
      return 8;
  }
  return 0;
}

// The next header line without its line end, NUL-terminated; a NUL inside it is kept
// and ends the line for the word splitting.
bool PlyFile::ReadLine(PlainArray<char>* line, size_t* header_bytes) {
  line->Clear();
  for (;;) {
    if (!Fill(1)) return false;
    unsigned char c = buf[pos++];
    if (++*header_bytes > kMaxHeaderBytes) return false;
    if (c == '\n') break;
    if (!line->Append(static_cast<char>(c))) return false;
  }
  if (!line->Empty() && line->Back() == '\r') line->Pop();
  return line->Append('\0');
}

bool PlyFile::ReadToken(char* token) {
  for (;;) {
    if (pos == len && !Fill(1)) return false;
    if (!mesh_reader::IsSpace(static_cast<char>(buf[pos]))) break;
    pos++;
  }
  // Nearly every token ends inside the buffer: copied in one go.
  const unsigned char* first = buf + pos;
  const unsigned char* last = first;
  const unsigned char* limit = buf + std::min(len, pos + kMaxToken);
  while (last < limit && !mesh_reader::IsSpace(static_cast<char>(*last))) last++;
  if (last < buf + len) {
    const size_t n = static_cast<size_t>(last - first);
    if (n >= kMaxToken) return false;
    memcpy(token, first, n);
    token[n] = '\0';
    pos += n;
    return true;
  }
  size_t n = 0;
  for (;;) {
    if (pos == len && !Fill(1)) break;
    unsigned char c = buf[pos];
    if (mesh_reader::IsSpace(static_cast<char>(c))) break;
    if (n + 1 >= kMaxToken) return false;
    token[n++] = static_cast<char>(c);
    pos++;
  }
  token[n] = '\0';
  return true;
}

// Most integer tokens of a text file are a few digits, perhaps signed: read here at a
// fraction of strtoll's cost. Anything else (or a number long enough to overflow) is left
// to strtoll.
static bool ParseShortInteger(const char* token, long long* value) {
  const char* p = token;
  const bool negative = (*p == '-');
  if (*p == '-' || *p == '+') p++;
  if (!*p) return false;
  long long n = 0;
  for (int digits = 0; *p; p++, digits++) {
    if (*p < '0' || *p > '9' || digits == 18) return false;
    n = n * 10 + (*p - '0');
  }
  *value = negative ? -n : n;
  return true;
}

// An integer token read in place, when it is a short run of digits (perhaps signed) that
// ends inside the buffer: most tokens of a text file's faces. False, with nothing read,
// for anything else, which takes the general way.
bool PlyFile::ReadShortIntegerInPlace(long long* value) {
  size_t p = pos;
  while (p < len && mesh_reader::IsSpace(static_cast<char>(buf[p]))) p++;
  if (p == len) return false;
  const bool negative = (buf[p] == '-');
  if (buf[p] == '-' || buf[p] == '+') p++;
  const size_t first = p;
  long long n = 0;
  while (p < len && p - first < 18 && buf[p] >= '0' && buf[p] <= '9') n = n * 10 + (buf[p++] - '0');
  if (p == first || p == len || !mesh_reader::IsSpace(static_cast<char>(buf[p]))) return false;
  *value = negative ? -n : n;
  pos = p;
  return true;
}

bool PlyFile::ReadValue(int type, Value* v) {
  if (file_type == PLY_ASCII) {
    if (IsIntegerType(type)) {
      long long i;
      if (ReadShortIntegerInPlace(&i)) {
        *v = Value{false, i, 0.0};
        return true;
      }
    }
    char token[kMaxToken];
    if (!ReadToken(token)) return false;
    if (IsIntegerType(type)) {
      long long i;
      if (ParseShortInteger(token, &i)) {
        *v = Value{false, i, 0.0};
        return true;
      }
      char* end;
      int saved = errno;
      errno = 0;
      i = strtoll(token, &end, 10);
      bool in_range = errno == 0;
      errno = saved;  // a value out of range is the file's, not a system failure
      if (end != token && *end == '\0' && in_range) {
        *v = Value{false, i, 0.0};
        return true;
      }
    }
    const char* end;
    double d = mesh_reader::ParseDouble(token, &end);
    if (end == token || *end != '\0') return false;
    *v = Value{true, 0, d};
    // A float property holds the float nearest the text, as in a binary file.
    if (type == PLY_FLOAT) {
      unsigned char bytes[4];
      StoreValue(bytes, PLY_FLOAT, *v);
      *v = LoadValue(bytes, PLY_FLOAT);
    }
    return true;
  }
  size_t size = static_cast<size_t>(PlyTypeSize(type));
  if (len - pos < size && !Fill(size)) return false;
  unsigned char bytes[8];
  memcpy(bytes, buf + pos, size);
  pos += size;
  if (swap) ReverseBytes(bytes, size);
  *v = LoadValue(bytes, type);
  return true;
}

// A list length must be a whole number that the rest of the file can hold.
bool PlyFile::ReadCount(int type, int item_type, long long* count) {
  Value v;
  if (!ReadValue(type, &v)) return false;
  long long n = v.i;
  if (v.is_float) {
    if (!(v.d >= 0 && v.d <= INT_MAX) || v.d != std::floor(v.d)) return false;
    n = static_cast<long long>(v.d);
  }
  if (n < 0 || n > INT_MAX) return false;
  long long item_bytes = file_type == PLY_ASCII ? 1 : PlyTypeSize(item_type);
  if (n * item_bytes > Remaining()) return false;
  *count = n;
  return true;
}

bool PlyFile::SkipValue(int type) {
  if (file_type == PLY_ASCII) {
    char token[kMaxToken];
    return ReadToken(token);
  }
  size_t size = static_cast<size_t>(PlyTypeSize(type));
  if (len - pos < size && !Fill(size)) return false;
  pos += size;
  return true;
}

bool PlyFile::CopyBytes(unsigned char* dst, size_t n) {
  while (n > 0) {
    if (pos == len && !Fill(1)) return false;
    size_t chunk = len - pos < n ? len - pos : n;
    memcpy(dst, buf + pos, chunk);
    pos += chunk;
    dst += chunk;
    n -= chunk;
  }
  return true;
}

bool PlyFile::SkipBytes(size_t n) {
  while (n > 0) {
    if (pos == len && !Fill(1)) return false;
    size_t chunk = len - pos < n ? len - pos : n;
    pos += chunk;
    n -= chunk;
  }
  return true;
}

// Room for the n items of a wanted list of the record, whose pointer field is set to it;
// items receives its address (null for an empty list). False after reporting when the
// memory cannot be had.
bool PlyFile::ListItems(unsigned char* record, Property& prop, long long n, unsigned char** items) {
  size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(prop.internal_size);
  *items = nullptr;
  if (n > 0 && transient_lists) {
    if (bytes > prop.transient_capacity) {
      size_t capacity = prop.transient_capacity ? prop.transient_capacity : 64;
      while (capacity < bytes) capacity *= 2;
      unsigned char* grown = static_cast<unsigned char*>(realloc(prop.transient, capacity));
      if (!grown) {
        RNFail("Unable to allocate a list of %lld items in a ply file", n);
        return false;
      }
      prop.transient = grown;
      prop.transient_capacity = capacity;
    }
    *items = prop.transient;
  } else if (n > 0) {
    *items = static_cast<unsigned char*>(malloc(bytes));
    if (!*items) {
      RNFail("Unable to allocate a list of %lld items in a ply file", n);
      return false;
    }
    if (!instance_lists.Append(*items)) {
      free(*items);
      *items = nullptr;
      return false;
    }
  }
  memcpy(record + prop.offset, items, sizeof(*items));
  return true;
}

// Frees the lists of a failed instance and leaves no pointer to them behind.
void PlyFile::ForgetLists(Element& element, unsigned char* record) {
  for (void* items : instance_lists) free(items);
  instance_lists.Clear();
  if (!record) return;
  for (Property& prop : element.props) {
    if (prop.is_list && prop.wanted) {
      void* null_items = nullptr;
      memcpy(record + prop.offset, &null_items, sizeof(null_items));
      StoreValue(record + prop.count_offset, prop.count_internal, Value{false, 0, 0.0});
    }
  }
}

// Binary data: values whose file type is the record type are copied as bytes
// (and turned round for the other byte order); the rest go through Value.
bool PlyFile::ReadBinaryInstance(Element& element, unsigned char* record) {
  instance_lists.Clear();
  auto fail = [&] {
    ForgetLists(element, record);
    return false;
  };
  for (Property& prop : element.props) {
    size_t size = static_cast<size_t>(prop.size);
    bool store = record && prop.wanted;
    if (!prop.is_list) {
      if (len - pos < size && !Fill(size)) return fail();
      if (store) {
        if (prop.type == prop.internal_type) {
          unsigned char* dst = record + prop.offset;
          // Copies of a known size compile to a single move.
          if (size == 4)
            memcpy(dst, buf + pos, 4);
          else
            memcpy(dst, buf + pos, size);
          if (swap) ReverseBytes(dst, size);
        } else {
          unsigned char bytes[8];
          memcpy(bytes, buf + pos, size);
          if (swap) ReverseBytes(bytes, size);
          if (!StoreValue(record + prop.offset, prop.internal_type, LoadValue(bytes, prop.type)))
            return fail();
        }
      }
      pos += size;
      continue;
    }
    // The count, read in place when it is a small unsigned type as it usually is.
    long long n;
    if (prop.count_type == PLY_UCHAR && len > pos) {
      n = buf[pos++];
      if (n * prop.size > Remaining()) return fail();
    } else if (!ReadCount(prop.count_type, prop.type, &n)) {
      return fail();
    }
    if (!store) {
      if (!SkipBytes(static_cast<size_t>(n) * size)) return fail();
      continue;
    }
    size_t item_size = static_cast<size_t>(prop.internal_size);
    unsigned char* items;
    if (!ListItems(record, prop, n, &items)) return fail();
    if (prop.type == prop.internal_type) {
      size_t bytes = static_cast<size_t>(n) * size;
      if (bytes > 0 && len - pos >= bytes) {
        memcpy(items, buf + pos, bytes);
        pos += bytes;
      } else if (bytes > 0 && !CopyBytes(items, bytes)) {
        return fail();
      }
      if (swap)
        for (long long k = 0; k < n; k++) ReverseBytes(items + k * size, size);
    } else {
      for (long long k = 0; k < n; k++) {
        Value v;
        if (!ReadValue(prop.type, &v) || !StoreValue(items + k * item_size, prop.internal_type, v))
          return fail();
      }
    }
    StoreValue(record + prop.count_offset, prop.count_internal, Value{false, n, 0.0});
  }
  return true;
}

bool PlyFile::ReadInstance(Element& element, unsigned char* record) {
  if (file_type != PLY_ASCII) return ReadBinaryInstance(element, record);
  // Lists allocated for this instance, freed again if a later value fails.
  instance_lists.Clear();
  bool ok = true;
  for (Property& prop : element.props) {
    if (!prop.is_list) {
      if (record && prop.wanted) {
        Value v;
        if (!ReadValue(prop.type, &v) || !StoreValue(record + prop.offset, prop.internal_type, v)) {
          ok = false;
          break;
        }
      } else if (!SkipValue(prop.type)) {
        ok = false;
        break;
      }
      continue;
    }
    long long n;
    if (!ReadCount(prop.count_type, prop.type, &n)) {
      ok = false;
      break;
    }
    if (!record || !prop.wanted) {
      for (long long k = 0; k < n; k++)
        if (!SkipValue(prop.type)) {
          ok = false;
          break;
        }
      if (!ok) break;
      continue;
    }
    int item_size = prop.internal_size;
    unsigned char* items;
    if (!ListItems(record, prop, n, &items)) {
      ok = false;
      break;
    }
    for (long long k = 0; k < n; k++) {
      Value v;
      if (!ReadValue(prop.type, &v) || !StoreValue(items + k * item_size, prop.internal_type, v)) {
        ok = false;
        break;
      }
    }
    if (!ok) break;
    StoreValue(record + prop.count_offset, prop.count_internal, Value{false, n, 0.0});
  }
  if (!ok) ForgetLists(element, record);
  return ok;
}

namespace {

const int kMaxWords = 6;  // more than any header line but a comment has

// Splits a line at white space in place; words gets the first kMaxWords. Returns the
// number of words on the line.
int SplitWords(char* line, char** words) {
  int n = 0;
  char* p = line;
  for (;;) {
    p = mesh_reader::SkipSpace(p);
    if (!*p) break;
    char* start = p;
    p = mesh_reader::SkipWord(p);
    if (*p) *p++ = '\0';
    if (n < kMaxWords) words[n] = start;
    n++;
  }
  return n;
}

bool ParseCount(const char* word, int* count) {
  char* end;
  int saved = errno;
  errno = 0;
  long long n = strtoll(word, &end, 10);
  bool in_range = errno == 0;
  errno = saved;  // a count out of range is the file's fault, not the system's
  if (end == word || *end != '\0' || !in_range || n < 0 || n > INT_MAX) return false;
  *count = static_cast<int>(n);
  return true;
}

// Parses the header lines; false on anything that is not well-formed, or when memory
// runs out (which has been reported).
bool ParseHeader(PlyFile* ply) {
  PlainArray<char> line;
  char* words[kMaxWords];
  size_t header_bytes = 0;
  if (!ply->ReadLine(&line, &header_bytes)) return false;
  int nwords = SplitWords(line.Data(), words);
  // Only a comment may hold a NUL byte: anywhere else it would cut a word short.
  bool has_nul = strlen(line.Data()) + 1 != static_cast<size_t>(line.Size());
  if (has_nul || nwords != 1 || strcmp(words[0], "ply")) return false;
  bool have_format = false;
  for (;;) {
    if (!ply->ReadLine(&line, &header_bytes)) return false;
    has_nul = strlen(line.Data()) + 1 != static_cast<size_t>(line.Size());
    nwords = SplitWords(line.Data(), words);
    if (nwords == 0 && !has_nul) continue;
    const char* key = nwords > 0 ? words[0] : "";
    if (!strcmp(key, "comment") || !strcmp(key, "obj_info")) continue;
    if (has_nul) return false;
    if (!strcmp(key, "end_header")) break;
    if (!strcmp(key, "format")) {
      if (have_format || nwords != 3) return false;
      int type = 0;
      for (int t = PLY_ASCII; t <= PLY_BINARY_LE; t++)
        if (!strcmp(words[1], kFormatNames[t])) type = t;
      if (!type) return false;
      char* end;
      double version = strtod(words[2], &end);
      if (*end != '\0' || end == words[2]) return false;
      ply->file_type = type;
      ply->version = static_cast<float>(version);
      have_format = true;
    } else if (!strcmp(key, "element")) {
      int count;
      if (!have_format || nwords != 3 || !ParseCount(words[2], &count)) return false;
      if (!ply->AddElement(words[1], count)) return false;
    } else if (!strcmp(key, "property")) {
      if (ply->elements.Empty()) return false;
      Property prop;
      const char* name;
      if (nwords == 5 && !strcmp(words[1], "list")) {
        prop.is_list = 1;
        prop.count_type = LookupType(words[2]);
        prop.type = LookupType(words[3]);
        name = words[4];
        if (!IsIntegerType(prop.count_type) || !prop.type) return false;
      } else if (nwords == 3) {
        prop.type = LookupType(words[1]);
        name = words[2];
        if (!prop.type) return false;
      } else {
        return false;
      }
      prop.size = PlyTypeSize(prop.type);
      prop.count_size = PlyTypeSize(prop.count_type);
      if (!AddProperty(ply->elements.Back(), prop, name)) return false;
    }
    // Other lines are skipped, as by common readers: exporters write free text (a
    // "Created by ..." line, say) into headers without a comment keyword.
  }
  if (!have_format) return false;

  // Every instance takes some bytes: a count that the rest of the file cannot
  // hold is a broken (or hostile) header, caught before anyone allocates for it.
  long long remaining = ply->Remaining();
  long long needed = 0;
  for (const Element* element : ply->elements) {
    if (element->count == 0) continue;
    if (element->props.Empty()) return false;
    long long per_instance = 0;
    for (const Property& prop : element->props) {
      if (ply->file_type == PLY_ASCII)
        per_instance += 2;
      else
        per_instance += PlyTypeSize(prop.is_list ? prop.count_type : prop.type);
    }
    needed += per_instance * element->count;
    if (ply->file_type == PLY_ASCII && needed - 1 > remaining) return false;
    if (ply->file_type != PLY_ASCII && needed > remaining) return false;
  }
  return true;
}

// The descriptions ply_get_element_description hands out, and the element names.
bool DescribeElements(PlyFile* ply) {
  for (Element* element : ply->elements) {
    if (!ply->names.Append(element->name)) return false;
    for (const Property& prop : element->props) {
      if (!element->descs.Append(PlyProperty{prop.name, prop.type, prop.type, 0, prop.is_list,
                                             prop.count_type, prop.count_type, 0}))
        return false;
    }
    // Only now is the storage of the descriptions final.
    for (PlyProperty& desc : element->descs)
      if (!element->desc_ptrs.Append(&desc)) return false;
  }
  return true;
}

}  // namespace

PlyFile* ply_read(FILE* fp, int* nelems, char*** elem_names) {
  if (!fp) return nullptr;
  long start = ftell(fp);
  if (start < 0 || fseek(fp, 0, SEEK_END) != 0) return nullptr;
  long size = ftell(fp);
  if (size < 0 || fseek(fp, start, SEEK_SET) != 0) return nullptr;

  PlyFile* ply = new (std::nothrow) PlyFile;
  if (ply) ply->buf = new (std::nothrow) unsigned char[kBufferSize];
  if (!ply || !ply->buf) {
    RNFail("Unable to allocate a ply file reader");
    delete ply;
    return nullptr;
  }
  ply->fp = fp;
  ply->file_size = size;
  ply->file_end = start;
  if (!ParseHeader(ply) || !DescribeElements(ply)) {
    delete ply;
    return nullptr;
  }
  ply->swap = ply->file_type != PLY_ASCII && (ply->file_type == PLY_BINARY_BE) != HostIsBigEndian();
  if (nelems) *nelems = ply->NElements();
  if (elem_names) *elem_names = ply->names.Data();
  return ply;
}

void ply_get_info(PlyFile* ply, float* version, int* file_type) {
  if (!ply) return;
  if (version) *version = ply->version;
  if (file_type) *file_type = ply->file_type;
}

PlyProperty** ply_get_element_description(PlyFile* ply, const char* elem_name, int* nelems,
                                          int* nprops) {
  if (!ply || !elem_name) return nullptr;
  ply->SkipEmpty();
  int index = ply->next_description;
  if (index >= ply->NElements() || strcmp(ply->elements[index]->name, elem_name))
    index = ply->Find(elem_name, ply->next_elem);
  if (index < 0) return nullptr;
  ply->selected = index;
  ply->next_description = index + 1;
  Element& element = *ply->elements[index];
  if (nelems) *nelems = element.count;
  if (nprops) *nprops = element.props.Size();
  return element.desc_ptrs.Data();
}

int ply_get_property(PlyFile* ply, const char* elem_name, const PlyProperty* prop) {
  if (!ply || !elem_name || !prop || !prop->name) return 0;
  int index = ply->Find(elem_name, ply->selected >= 0 ? ply->selected : 0);
  if (index < 0) return 0;
  if (!PlyTypeSize(prop->internal_type)) return 0;
  if (prop->is_list && !IsIntegerType(prop->count_internal)) return 0;
  for (Property& p : ply->elements[index]->props) {
    // A list cannot be stored into a scalar field or the other way round.
    if (strcmp(p.name, prop->name) || p.is_list != (prop->is_list ? 1 : 0)) continue;
    p.wanted = true;
    p.internal_type = prop->internal_type;
    p.internal_size = PlyTypeSize(prop->internal_type);
    p.offset = prop->offset;
    p.count_internal = prop->count_internal;
    p.count_offset = prop->count_offset;
    return 1;
  }
  return 0;
}

int ply_get_element_transient(PlyFile* ply, void* record) {
  if (!ply) return 0;
  ply->transient_lists = true;
  int result = ply_get_element(ply, record);
  ply->transient_lists = false;
  return result;
}

int ply_get_element(PlyFile* ply, void* record) {
  if (!ply || ply->writing || !record) return 0;
  ply->SkipEmpty();
  if (ply->selected != ply->next_elem || ply->selected >= ply->NElements()) return 0;
  Element& element = *ply->elements[ply->selected];
  if (!ply->ReadInstance(element, static_cast<unsigned char*>(record))) return 0;
  if (++ply->next_instance == element.count) {
    ply->next_elem++;
    ply->next_instance = 0;
  }
  return 1;
}

int ply_get_other_element(PlyFile* ply, const char* elem_name, int nelems) {
  if (!ply || ply->writing || !elem_name) return 0;
  ply->SkipEmpty();
  int index = ply->selected;
  if (index < 0 || strcmp(ply->elements[index]->name, elem_name))
    index = ply->Find(elem_name, ply->next_elem);
  if (index < 0) return 0;
  Element& element = *ply->elements[index];
  if (nelems != element.count) return 0;
  // An element without instances holds no bytes and has been stepped over already.
  if (element.count == 0) return 1;
  if (index != ply->next_elem) return 0;
  while (ply->next_elem == index) {
    if (!ply->ReadInstance(element, nullptr)) return 0;
    if (++ply->next_instance == element.count) {
      ply->next_elem++;
      ply->next_instance = 0;
    }
  }
  return 1;
}

PlyFile* ply_open_for_writing(const char* filename, int nelems, const char** elem_names,
                              int file_type, float* version) {
  if (!filename || nelems < 0 || (nelems > 0 && !elem_names)) return nullptr;
  if (file_type < PLY_ASCII || file_type > PLY_BINARY_LE) return nullptr;
  size_t n = strlen(filename);
  // "mesh.PLY" is as much a PLY name as "mesh.ply" and is created as given.
  bool suffixed = n >= 4 && mesh_reader::StartsWithAnyCase(filename + n - 4, ".ply", 4);
  char* name = CopyString(filename, n + (suffixed ? 0 : 4));
  if (!name) return nullptr;
  if (!suffixed) memcpy(name + n, ".ply", 5);
  PlyFile* ply = new (std::nothrow) PlyFile;
  if (ply) ply->fp = fopen(name, "wb");
  free(name);
  if (!ply || !ply->fp) {
    delete ply;
    return nullptr;
  }
  ply->writing = true;
  ply->file_type = file_type;
  ply->swap = file_type != PLY_ASCII && (file_type == PLY_BINARY_BE) != HostIsBigEndian();
  for (int i = 0; i < nelems; i++) {
    if (!ply->AddElement(elem_names[i] ? elem_names[i] : "", 0)) {
      fclose(ply->fp);
      delete ply;
      return nullptr;
    }
  }
  if (version) *version = ply->version;
  return ply;
}

int ply_element_count(PlyFile* ply, const char* elem_name, int nelems) {
  if (!ply || !ply->writing || !elem_name || nelems < 0) return 0;
  int index = ply->Find(elem_name, 0);
  if (index < 0) return 0;
  ply->elements[index]->count = nelems;
  return 1;
}

int ply_describe_property(PlyFile* ply, const char* elem_name, const PlyProperty* prop) {
  if (!ply || !ply->writing || !elem_name || !prop || !prop->name) return 0;
  int index = ply->Find(elem_name, 0);
  if (index < 0) return 0;
  if (!PlyTypeSize(prop->external_type) || !PlyTypeSize(prop->internal_type)) return 0;
  if (prop->is_list &&
      (!IsIntegerType(prop->count_external) || !IsIntegerType(prop->count_internal)))
    return 0;
  Property p;
  p.type = prop->external_type;
  p.is_list = prop->is_list ? 1 : 0;
  p.count_type = prop->count_external;
  p.wanted = true;
  p.internal_type = prop->internal_type;
  p.internal_size = PlyTypeSize(prop->internal_type);
  p.offset = prop->offset;
  p.count_internal = prop->count_internal;
  p.count_offset = prop->count_offset;
  return AddProperty(ply->elements[index], p, prop->name) ? 1 : 0;
}

int ply_header_complete(PlyFile* ply) {
  if (!ply || !ply->writing) return 0;
  FILE* fp = ply->fp;
  bool ok = fprintf(fp, "ply\nformat %s 1.0\n", kFormatNames[ply->file_type]) >= 0;
  for (const Element* element : ply->elements) {
    ok = ok && fprintf(fp, "element %s %d\n", element->name, element->count) >= 0;
    for (const Property& p : element->props) {
      if (p.is_list)
        ok = ok && fprintf(fp, "property list %s %s %s\n", TypeString(p.count_type),
                           TypeString(p.type), p.name) >= 0;
      else
        ok = ok && fprintf(fp, "property %s %s\n", TypeString(p.type), p.name) >= 0;
    }
  }
  ok = ok && fprintf(fp, "end_header\n") >= 0;
  if (!ok) ply->failed = true;
  return ok ? 1 : 0;
}

int ply_put_element_setup(PlyFile* ply, const char* elem_name) {
  if (!ply || !ply->writing || !elem_name) return 0;
  int index = ply->Find(elem_name, 0);
  if (index < 0) return 0;
  ply->selected = index;
  return 1;
}

bool PlyFile::WriteValue(int type, const Value& v, bool last) {
  if (file_type == PLY_ASCII) {
    int result;
    if (type == PLY_FLOAT || type == PLY_DOUBLE) {
      double d = v.is_float ? v.d : static_cast<double>(v.i);
      if (type == PLY_FLOAT) {
        unsigned char bytes[4];
        StoreValue(bytes, PLY_FLOAT, Value{true, 0, d});
        d = LoadValue(bytes, PLY_FLOAT).d;
      }
      // The float's own double: the text reads back to it as a float and as a double.
      result = fputs(RNDecimal(d).Text(), fp);
    } else {
      unsigned char bytes[4];
      if (!StoreValue(bytes, type, v)) return false;
      result = fprintf(fp, "%lld", LoadValue(bytes, type).i);
    }
    if (result < 0) return false;
    return fputc(last ? '\n' : ' ', fp) != EOF;
  }
  unsigned char bytes[8];
  int size = PlyTypeSize(type);
  if (!StoreValue(bytes, type, v)) return false;
  if (swap) ReverseBytes(bytes, static_cast<size_t>(size));
  return fwrite(bytes, 1, static_cast<size_t>(size), fp) == static_cast<size_t>(size);
}

int ply_put_element(PlyFile* ply, const void* record) {
  if (!ply || !ply->writing || !record || ply->selected < 0) return 0;
  const unsigned char* data = static_cast<const unsigned char*>(record);
  const Element& element = *ply->elements[ply->selected];
  bool ok = true;
  for (int k = 0; k < element.props.Size() && ok; k++) {
    const Property& p = element.props[k];
    bool last_prop = k + 1 == element.props.Size();
    if (!p.is_list) {
      ok = ply->WriteValue(p.type, LoadValue(data + p.offset, p.internal_type), last_prop);
      continue;
    }
    Value count = LoadValue(data + p.count_offset, p.count_internal);
    const unsigned char* items;
    memcpy(&items, data + p.offset, sizeof(items));
    if (count.i < 0 || (count.i > 0 && !items)) {
      ok = false;
      break;
    }
    ok = ply->WriteValue(p.count_type, count, last_prop && count.i == 0);
    int item_size = PlyTypeSize(p.internal_type);
    for (long long i = 0; i < count.i && ok; i++)
      ok = ply->WriteValue(p.type, LoadValue(items + i * item_size, p.internal_type),
                           last_prop && i + 1 == count.i);
  }
  if (!ok) ply->failed = true;
  return ok ? 1 : 0;
}

int ply_close(PlyFile* ply) {
  if (!ply) return 0;
  bool ok = !ply->failed;
  if (ply->fp && fclose(ply->fp) != 0) ok = false;
  delete ply;
  return ok ? 1 : 0;
}
