// An advisory lock on a data file for a read-modify-write, shared by every program that saves books
// (kivtool's set, the bookkeeping application): two writers of the same file take turns.
#pragma once

#include "platform/rtl/SysUtils.h"

// Held for a read-modify-write: a second writer of the same file waits, then reads what the first
// one saved. Taken on the file that is at Path once the lock is held, since a writer replaces the
// file by renaming a new one over it. Nothing when the file cannot be opened (the read reports
// that) or the file system has no locks.
class TFileLock {
 public:
  explicit TFileLock(const String& Path);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  bool Held() const { return FFd >= 0; }

 private:
  int FFd = -1;
};
