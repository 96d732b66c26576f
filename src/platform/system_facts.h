// Facts about the machine for the start-up report, and file tests.
//
// The report's questions come from a PC: the operating system's version
// stands where the DOS version stood; components this machine cannot have
// (a Windows host, an expanded-memory driver, a multitasker) answer 0; file
// locking, which every Linux file system has, counts as the file-sharing
// component.
#pragma once

#include <string>

namespace galeview::platform {

struct Version {
    int major = 0;
    int minor = 0;
};

Version GetDosVersion();       // the kernel's release, e.g. 6.1
Version GetWindowsVersion();   // 0.0
int GetCpuType();              // 4: a processor of the 386 line or later (any 32/64-bit machine)
Version GetEmsVersion();       // 0.0
Version GetDesqViewVersion();  // 0.0
int ShareLoaded();             // -1: byte-range locks are available

// -1 when the file can be opened for reading, 0 otherwise (also for an empty name).
int FileExists(const std::string& name);
// 0 when the file's attributes can be read, -1 when not or the name is empty.
int FileMissing(const std::string& name);

}  // namespace galeview::platform
