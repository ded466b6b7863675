// Identity record of a class: an id and an owned copy of the name.
#ifndef SIGMESH_FOUNDATION_RNCLASSTYPE_H
#define SIGMESH_FOUNDATION_RNCLASSTYPE_H

class RNClassType {
 public:
  // Takes the next id of a process-wide counter (first gets 1); copies the name.
  explicit RNClassType(const char* name);
  // Uses the given id; the counter is not advanced.
  RNClassType(int id, const char* name);
  ~RNClassType();
  RNClassType(const RNClassType&) = delete;
  RNClassType& operator=(const RNClassType&) = delete;

  int Id() const { return id; }
  // Null when built from a null name.
  const char* Name() const { return name; }

  bool operator==(const RNClassType& o) const { return id == o.id; }
  bool operator!=(const RNClassType& o) const { return id != o.id; }

 private:
  int id;
  char* name;
};

// Id 0, empty name.
extern const RNClassType RNnull_class_type;

int RNInitClassType();
void RNStopClassType();

#endif
