// Programs as shipped, run by tests: the built binary started with its arguments in a folder,
// what it writes to stdout and stderr kept, and its exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFiles.h"

extern char** environ;

namespace spawn {
struct TRun {
  int Code = -1;  // 128 + the signal when it was killed
  std::string Out, Err;
};

// Runs Program with Args in Dir (its working folder), stdout and stderr through files. Env: variables to set
// ("NAME=value") or to take away ("NAME"), over this process's own. A program still running after Seconds is
// killed (status 128 + 9), so that a hang fails the test with what the program said so far.
inline TRun Spawn(const std::string& Program, const std::vector<std::string>& Args, const std::string& Dir,
                  const std::vector<std::string>& Env = {}, int Seconds = 0) {
  std::string OutPath = Dir + "/.stdout", ErrPath = Dir + "/.stderr";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The program starts in Dir, so that the relative names it is given are Dir's.
  posix_spawn_file_actions_addchdir_np(&Actions, Dir.c_str());
  std::vector<std::string> Vars;
  for (char** E = environ; *E; ++E) {
    std::string V = *E, Name = V.substr(0, V.find('='));
    bool Replaced = false;
    for (const std::string& X : Env) Replaced |= X.substr(0, X.find('=')) == Name;
    if (!Replaced) Vars.push_back(V);
  }
  for (const std::string& X : Env)
    if (X.find('=') != std::string::npos) Vars.push_back(X);
  std::vector<char*> Envp, Argv;
  for (std::string& V : Vars) Envp.push_back(V.data());
  Envp.push_back(nullptr);
  std::string P = Program;
  std::vector<std::string> Copy = Args;
  Argv.push_back(P.data());
  for (std::string& A : Copy) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  TRun R;
  pid_t Pid = 0;
  if (posix_spawn(&Pid, P.c_str(), &Actions, nullptr, Argv.data(), Envp.data()) == 0) {
    int Status = 0;
    if (Seconds <= 0) {
      waitpid(Pid, &Status, 0);
    } else {
      for (long Waited = 0;; Waited += 20) {
        if (waitpid(Pid, &Status, WNOHANG) == Pid) break;
        if (Waited >= Seconds * 1000L) {
          kill(Pid, SIGKILL);
          waitpid(Pid, &Status, 0);
          break;
        }
        timespec Pause{0, 20 * 1000 * 1000};
        nanosleep(&Pause, nullptr);
      }
    }
    R.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  posix_spawn_file_actions_destroy(&Actions);
  R.Out = scratch::Slurp(OutPath);
  R.Err = scratch::Slurp(ErrPath);
  std::filesystem::remove(OutPath);
  std::filesystem::remove(ErrPath);
  return R;
}

// What a program says on stderr, without the toolkit's own notes about its runtime folder.
inline std::string Said(const std::string& Err) {
  std::string Out;
  size_t Pos = 0;
  while (Pos < Err.size()) {
    size_t End = Err.find('\n', Pos);
    if (End == std::string::npos) End = Err.size();
    std::string L = Err.substr(Pos, End - Pos);
    if (L.rfind("QStandardPaths:", 0) != 0) Out += L + "\n";
    Pos = End + 1;
  }
  return Out;
}
}  // namespace spawn
