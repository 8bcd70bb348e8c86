#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// The host's side of the pseudo-terminal: requests and their replies, timed,
// and a flood. `fd` is the pty master.
namespace Anfitrion {

// Sends "$\r" `veces` times, each after a random pause of up to `pausaMaxima`
// (none when zero), and times each from the write to the last byte of its
// reply, in milliseconds. Stops early if a reply doesn't come within a second.
std::vector<double> Vueltas(int fd, std::size_t veces, std::chrono::milliseconds pausaMaxima);

// Reads and drops whatever waits on `fd`.
void Vaciar(int fd);

// Writes random bytes (all of 0-255, CR, zero bytes, "$" now and then) as
// fast as `fd` takes them, and reads the replies, until `parar`.
void Inundar(int fd, const std::atomic<bool>& parar, std::atomic<long>& bytesRespuesta);

}  // namespace Anfitrion
