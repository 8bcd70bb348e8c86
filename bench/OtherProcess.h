#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>

// What Linux shows of another process in /proc.
namespace ProcesoAjeno {

// CPU time its threads have used so far, in seconds. The scheduler's own
// count in nanoseconds: /proc's utime and stime only count 10 ms ticks.
inline double CpuSegundos(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& hilo : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(hilo.path() / "schedstat");
        double ns = 0;
        if (schedstat >> ns) total += ns / 1e9;
    }
    return total;
}

// A line of /proc/PID/status such as "VmHWM:  4321 kB", in MiB; 0 when absent.
inline double StatusMiB(pid_t pid, const std::string& campo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string nombre;
    double kib = 0;
    while (status >> nombre) {
        if (nombre == campo + ":" && status >> kib) return kib / 1024.0;
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Peak resident memory, and resident memory now.
inline double PicoResidenteMiB(pid_t pid) { return StatusMiB(pid, "VmHWM"); }
inline double ResidenteMiB(pid_t pid) { return StatusMiB(pid, "VmRSS"); }

}  // namespace ProcesoAjeno
