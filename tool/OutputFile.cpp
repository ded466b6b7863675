#include "tool/OutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const OutputKind kShdOutput = {"SHD file", "write values to", false};
const OutputKind kPointsOutput = {"points file", "write", true};

namespace {

struct FileId {
  dev_t device;
  ino_t inode;
};

// The open output of the process.
struct Output {
  FILE* fp = nullptr;
  const OutputKind* kind = &kShdOutput;
  std::string path;    // as named on the command line
  std::string target;  // the file a temporary output replaces (symbolic links resolved)
  bool temporary = false;
  long complete_bytes = 0;
  int complete_records = 0;
  std::vector<FileId> inputs;  // files a kept partial output must not replace
};
Output output;

// The temporary file's name, for the signal handler, which may only read plain memory.
char temporary_path[PATH_MAX + 64];
volatile sig_atomic_t temporary_exists = 0;

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[3];
struct sigaction previous_xfsz;
bool handlers_installed = false;

void RemoveTemporaryAndDie(int signal_number) {
  if (temporary_exists) unlink(temporary_path);
  // SA_RESETHAND has restored the default action: the process ends by the same signal
  // once the handler returns.
  raise(signal_number);
}

void InstallHandlers() {
  if (handlers_installed) return;
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = RemoveTemporaryAndDie;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 3; i++) {
    sigaction(kCleanupSignals[i], nullptr, &previous_actions[i]);
    // A signal the caller ignores (nohup) stays ignored.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    sigaction(kCleanupSignals[i], &action, nullptr);
  }
  // A file-size limit then fails the write, which is reported, instead of killing the run.
  struct sigaction ignore;
  memset(&ignore, 0, sizeof(ignore));
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous_xfsz);
  handlers_installed = true;
}

void RestoreHandlers() {
  if (!handlers_installed) return;
  for (int i = 0; i < 3; i++) sigaction(kCleanupSignals[i], &previous_actions[i], nullptr);
  sigaction(SIGXFSZ, &previous_xfsz, nullptr);
  handlers_installed = false;
}

bool SameFile(const struct stat& info, const FileId& id) {
  return (info.st_dev == id.device) && (info.st_ino == id.inode);
}

bool IsAnInput(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  for (const FileId& id : output.inputs) {
    if (SameFile(info, id)) return true;
  }
  return false;
}

// Names of streams rather than files, such as /dev/stdout redirected to a file: the file
// must be written through the stream that is open on it, not replaced.
bool IsAStream(const char* path, const struct stat& info) {
  if (!strncmp(path, "/dev/", 5) || !strncmp(path, "/proc/", 6)) return true;
  for (int fd = 1; fd <= 2; fd++) {
    struct stat open_file;
    if ((fstat(fd, &open_file) == 0) && (open_file.st_dev == info.st_dev) &&
        (open_file.st_ino == info.st_ino)) {
      return true;
    }
  }
  return false;
}

int CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return (int)mask;
}

// The extension of a file name, with its dot, or "" (none, or too long to repeat).
std::string Extension(const std::string& base) {
  size_t dot = base.find_last_of('.');
  if ((dot == std::string::npos) || (dot == 0) || (base.size() - dot > 16)) return "";
  return base.substr(dot);
}

// Creates the temporary file beside target, with the mode the target has or, for a new
// file, the mode a plain create would give it; its name ends in suffix. Returns the
// descriptor or -1 (errno set).
int CreateTemporary(const std::string& target, const struct stat* existing,
                    const std::string& suffix) {
  size_t slash = target.find_last_of('/');
  std::string dir = (slash == std::string::npos) ? "." : target.substr(0, slash + 1);
  std::string base = (slash == std::string::npos) ? target : target.substr(slash + 1);
  // Room for the suffix within the longest file name.
  if (base.size() > 200) base.resize(200);
  std::string name = dir + (dir.back() == '/' ? "" : "/") + base + ".XXXXXX" + suffix;
  if (name.size() >= sizeof(temporary_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  InstallHandlers();
  memcpy(temporary_path, name.c_str(), name.size() + 1);
  // A signal that comes while the file is created waits until the handler knows of it.
  sigset_t signals, previous;
  sigemptyset(&signals);
  for (int signal_number : kCleanupSignals) sigaddset(&signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  int fd = mkstemps(temporary_path, (int)suffix.size());
  int error = errno;
  if (fd >= 0) temporary_exists = 1;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  if (fd < 0) return -1;
  mode_t mode = existing ? (existing->st_mode & 0777) : (0666 & ~CurrentUmask());
  if (existing && (fchown(fd, existing->st_uid, existing->st_gid) != 0)) {
    // Only the owner's group or root can keep them; the file is then ours, as it would be
    // had it been created anew.
  }
  fchmod(fd, mode);
  return fd;
}

void ForgetTemporary() {
  temporary_exists = 0;
  RestoreHandlers();
}

// The reason, when the output's kind gives one: ": " and the system's text for error.
std::string Cause(int error) {
  return output.kind->with_cause ? std::string(": ") + strerror(error) : std::string();
}

FILE* OpenFailed(const char* path, int error) {
  fprintf(stderr, "Unable to open %s %s%s\n", output.kind->noun, path, Cause(error).c_str());
  return nullptr;
}

std::string WriteFailed(int error) {
  return std::string("Unable to ") + output.kind->write_verb + " " + output.kind->noun + " " +
         output.path + Cause(error) + "\n";
}

// OpenOutput with the temporary file's name ending in suffix.
FILE* Open(const char* path, const OutputKind& kind, const std::string& suffix);

}  // namespace

int CheckOutputIsNoInput(const char* output_path, const OutputKind& kind,
                         const std::vector<RunInput>& inputs) {
  output.inputs.clear();
  struct stat out;
  bool exists = (stat(output_path, &out) == 0);
  for (const RunInput& input : inputs) {
    struct stat in;
    if (!input.path || (stat(input.path, &in) != 0)) continue;
    output.inputs.push_back(FileId{in.st_dev, in.st_ino});
    if (exists && SameFile(out, output.inputs.back())) {
      fprintf(stderr, "The %s %s is the %s file %s: refusing to overwrite an input\n", kind.noun,
              output_path, input.kind, input.path);
      return 0;
    }
  }
  return 1;
}

int CheckOutputIsNoInput(const char* output_path, const char* mesh, const char* points) {
  return CheckOutputIsNoInput(output_path, kShdOutput, {{"mesh", mesh}, {"points", points}});
}

FILE* OpenOutput(const char* path, const OutputKind& kind) { return Open(path, kind, ".tmp"); }

const char* OpenNamedOutput(const char* path, const OutputKind& kind) {
  std::string target = path;
  char* resolved = realpath(path, nullptr);
  if (resolved) {
    target = resolved;
    free(resolved);
  }
  size_t slash = target.find_last_of('/');
  if (!Open(path, kind, ".tmp" + Extension(target.substr(slash + 1)))) return nullptr;
  return output.temporary ? temporary_path : path;
}

namespace {

FILE* Open(const char* path, const OutputKind& kind, const std::string& suffix) {
  if (output.fp) AbandonOutput();
  output.kind = &kind;
  output.path = path;
  output.target = path;
  output.temporary = false;
  output.complete_bytes = 0;
  output.complete_records = 0;

  // Through a symbolic link the file it names is replaced, not the link.
  struct stat link;
  if ((lstat(path, &link) == 0) && S_ISLNK(link.st_mode)) {
    char* resolved = realpath(path, nullptr);
    if (resolved) {
      output.target = resolved;
      free(resolved);
    }
  }

  struct stat info;
  bool exists = (stat(output.target.c_str(), &info) == 0);
  if (exists && S_ISDIR(info.st_mode)) return OpenFailed(path, EISDIR);
  if (exists && (!S_ISREG(info.st_mode) || IsAStream(path, info))) {
    output.fp = fopen(path, "wb");
    return output.fp ? output.fp : OpenFailed(path, errno);
  }
  // A file its owner made read-only stays as it is, as a plain open would leave it.
  if (exists && (access(output.target.c_str(), W_OK) != 0)) return OpenFailed(path, errno);

  int fd = CreateTemporary(output.target, exists ? &info : nullptr, suffix);
  if (fd < 0) {
    int error = errno;
    ForgetTemporary();
    // A writable file in a directory that is not: it can only be written in place.
    if (exists && ((error == EACCES) || (error == EPERM) || (error == EROFS))) {
      output.fp = fopen(path, "wb");
      return output.fp ? output.fp : OpenFailed(path, errno);
    }
    return OpenFailed(path, error);
  }
  output.fp = fdopen(fd, "wb");
  if (!output.fp) {
    int error = errno;
    close(fd);
    unlink(temporary_path);
    ForgetTemporary();
    return OpenFailed(path, error);
  }
  output.temporary = true;
  return output.fp;
}

}  // namespace

FILE* OutputStream(const char* path, const OutputKind& kind) {
  if (output.fp && (output.path == path)) return output.fp;
  return OpenOutput(path, kind);
}

void MarkOutputComplete(long bytes, int records) {
  output.complete_bytes = bytes;
  output.complete_records = records;
}

int OutputIsOpen() { return output.fp != nullptr; }

int CommitOutput(std::string* error) {
  if (!output.fp) return 1;
  FILE* fp = output.fp;
  int ok = (fflush(fp) == 0);
  // The data reach the disk before the name does, so a crash cannot leave an empty file.
  if (ok && output.temporary) ok = (fsync(fileno(fp)) == 0);
  if (!ok) {
    *error = WriteFailed(errno);
    return 0;
  }
  output.fp = nullptr;
  bool closed = (fclose(fp) == 0);
  if (!output.temporary) {
    if (!closed) *error = WriteFailed(errno);
    return closed;
  }
  output.temporary = false;
  if (!closed || (rename(temporary_path, output.target.c_str()) != 0)) {
    *error = std::string("Unable to replace ") + output.kind->noun + " " + output.path + ": " +
             strerror(errno) + "\n";
    unlink(temporary_path);
    ForgetTemporary();
    return 0;
  }
  ForgetTemporary();
  return 1;
}

void AbandonOutput() {
  if (!output.fp) return;
  FILE* fp = output.fp;
  output.fp = nullptr;
  if (!output.temporary) {
    fclose(fp);
    return;
  }
  fflush(fp);
  // Whatever follows the last whole record is cut off.
  if (ftruncate(fileno(fp), output.complete_bytes) != 0) output.complete_bytes = 0;
  fclose(fp);
  output.temporary = false;
  if (output.complete_bytes == 0) {
    unlink(temporary_path);
    ForgetTemporary();
    return;
  }
  std::string partial = output.target + ".partial";
  const char* kept = temporary_path;
  if (!IsAnInput(partial) && (rename(temporary_path, partial.c_str()) == 0)) kept = partial.c_str();
  const int n = output.complete_records;
  if (n == 0) {
    fprintf(stderr, "The header written before the failure is in %s\n", kept);
  } else {
    fprintf(stderr, "The %d complete record%s written before the failure %s in %s\n", n,
            (n == 1) ? "" : "s", (n == 1) ? "is" : "are", kept);
  }
  ForgetTemporary();
}

int CommitOutputOrReport() {
  std::string error;
  if (CommitOutput(&error)) return 1;
  fputs(error.c_str(), stderr);
  AbandonOutput();
  return 0;
}
