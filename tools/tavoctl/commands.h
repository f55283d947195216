// The commands of tavoctl. Each takes the open device and its arguments,
// prints its results on standard output and returns the exit status; a
// library failure is thrown as Failure, a command-line mistake as
// UsageError.
#pragma once

#include <atomic>

#include "args.h"
#include "device.h"

namespace tavoctl {

struct Command {
  const char* name;
  const char* summary;
  const char* help;  // usage and options
  int (*run)(Device&, Args&);
};

// Set by SIGINT/SIGTERM; watching and streaming commands stop when it is set.
extern std::atomic<bool> gStop;

int RunInfo(Device&, Args&);
int RunPosition(Device&, Args&);
int RunStream(Device&, Args&);
int RunLcd(Device&, Args&);
int RunKey(Device&, Args&);
int RunReset(Device&, Args&);
int RunIo(Device&, Args&);

extern const char* const kInfoHelp;
extern const char* const kPositionHelp;
extern const char* const kStreamHelp;
extern const char* const kLcdHelp;
extern const char* const kKeyHelp;
extern const char* const kResetHelp;
extern const char* const kIoHelp;

}  // namespace tavoctl
