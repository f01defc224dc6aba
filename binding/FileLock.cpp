// The advisory lock of a data file: flock on the file that stands at the path once it is held.
#include "binding/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TFileLock::TFileLock(const String& Path) {
  for (int Try = 0; Try < 100; ++Try) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return;
    int Locked;
    do Locked = ::flock(Fd, LOCK_EX);
    while (Locked != 0 && errno == EINTR);
    struct stat Held, Now;
    // Another writer may have renamed its file over Path while this one waited: lock that one.
    if (Locked == 0 && ::fstat(Fd, &Held) == 0 && ::stat(Path.c_str(), &Now) == 0 &&
        Held.st_dev == Now.st_dev && Held.st_ino == Now.st_ino) {
      FFd = Fd;
      return;
    }
    ::close(Fd);
    if (Locked != 0) return;  // a file system without locks: go on without
  }
}

TFileLock::~TFileLock() {
  if (FFd >= 0) ::close(FFd);
}
